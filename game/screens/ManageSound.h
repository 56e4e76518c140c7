// The sound switch: its picture shows whether sound is on; a tap switches all
// sound of the app and remembers the choice under "vyk1sound".
#pragma once

#include <string>

#include "engine/Engine.h"

class ManageSound : public tovalo::Component {
 public:
  explicit ManageSound(tovalo::GameObject& owner);

  std::string spriteon;   // layout: data-spriteon
  std::string spriteoff;  // layout: data-spriteoff
  bool sound = true;

  // Bound to the switch (sic: not changesound).
  void changesoudn();
  // Shows the picture for sound_ison only; stores nothing, leaves the volume.
  void SetSprite(bool sound_ison);

 protected:
  void Awake() override;
  void Start() override;

 private:
  void RefreshIconAndAudioSource();
  void Show(const std::string& picture);
};
