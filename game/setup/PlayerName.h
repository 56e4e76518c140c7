// What a typed name becomes on the roster, and when two names are the same.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace PlayerName {

// The typed text without "=" (the roster's separator) and without the spaces at
// both ends (ASCII white space and the Unicode spaces a phone keyboard may give).
std::string Clean(std::string_view typed);

// Equal names, ASCII letters compared without case ("ann" is "Ann").
bool Same(std::string_view a, std::string_view b);

// True when name is already among names.
bool Taken(const std::vector<std::string>& names, std::string_view name);

}  // namespace PlayerName
