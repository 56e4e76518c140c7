// The sip range's arithmetic, apart from the screen: reading a field and the
// bounds each edit may take.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace SipRange {

inline constexpr std::int32_t Floor = 1;
inline constexpr std::int32_t Cap = 9;
inline constexpr std::int32_t DefaultMin = 1;
inline constexpr std::int32_t DefaultMax = 5;

// A whole number in 32 bits, spaces around it allowed; nullopt for anything
// else ("", "abc", "3.5", "99999999999").
std::optional<std::int32_t> ReadWhole(std::string_view text);

// The smallest amount runs from the fixed floor up to the current largest;
// the largest from the current smallest up to the fixed cap.
inline bool MinAccepted(std::int32_t v, std::int32_t max) { return v >= Floor && v <= max; }
inline bool MaxAccepted(std::int32_t v, std::int32_t min) { return v <= Cap && v >= min; }

// What a card draws its amount from, for a stored range taken as it is: the
// two ends in order, each held to Floor..Cap, so that no stored value (0, 10,
// -1, INT_MAX, INT_MIN) asks for a zero, negative or overflowing amount.
// lo included, hi excluded, as the integer random call takes them.
struct DrawBounds {
  std::int32_t lo, hi;
};
DrawBounds BoundsForDraw(std::int32_t min, std::int32_t max);

}  // namespace SipRange
