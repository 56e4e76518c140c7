// PNG bytes of a 24-bit RGB image.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/Services.h"

class PngEncoder {
 public:
  // Empty when the image is not a whole width x height RGB picture.
  static std::vector<std::uint8_t> Encode(const tovalo::RgbImage& image);
};
