// Saves the screen as a numbered PNG file when the key "k" goes down.
#pragma once

#include <cstdint>
#include <string>

#include "engine/Engine.h"

class Screenshot : public tovalo::Component {
 public:
  using Component::Component;

  // The number of the next file: shared by every capture of the run, not stored.
  static std::int32_t count;

  // data folder + "/../testscreen-" + number + ".png"
  static std::string PathFor(const std::string& dataFolder, std::int32_t number);

 protected:
  void Update() override;

 private:
  tovalo::Routine ScreenshotEncode();
};
