// A one-shot sound: plays its object's clip when created, then removes the
// object once the clip is over.
#pragma once

#include "engine/Engine.h"

class PlaySoundOnCreate : public tovalo::Component {
 public:
  using Component::Component;

 protected:
  void Start() override;

 private:
  tovalo::Routine RemoveAfter(double seconds);
};
