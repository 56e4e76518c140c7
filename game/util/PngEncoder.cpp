/*
 * Encodes packed RGB pixels in memory: stb hands its output to Append, which collects it in the
 * returned vector.
 */
#include "PngEncoder.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace {
void Append(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}
}  // namespace

std::vector<std::uint8_t> PngEncoder::Encode(const tovalo::RgbImage& image) {
  std::vector<std::uint8_t> out;
  if (image.width <= 0 || image.height <= 0) return out;
  // Widened before multiplying, because an int product can overflow: 40000 x 40000 x 3 is 4.8
  // billion.
  const std::size_t expected = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3;
  if (image.rgb.size() != expected) return out;
  // A zero return is a failure, reported as an empty vector.
  if (!stbi_write_png_to_func(Append, &out, image.width, image.height, 3, image.rgb.data(), image.width * 3))
    out.clear();
  return out;
}
