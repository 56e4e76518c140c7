#pragma once

#include <optional>
#include <string_view>

namespace tovalo {

// Channels from 0 to 1.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  friend bool operator==(const Color&, const Color&) = default;
};

// "#RRGGBB" or "#RRGGBBAA" (the "#" is optional); nullopt for anything else.
std::optional<Color> ParseHexColor(std::string_view text);

}  // namespace tovalo
