#include "PlayerName.h"

#include <algorithm>

namespace PlayerName {

namespace {

// The length of the space that starts text (0 when none): ASCII white space,
// U+00A0, U+1680, U+2000..U+200B, U+202F, U+205F, U+3000 and U+FEFF.
std::size_t SpaceAtStart(std::string_view s) {
  if (s.empty()) return 0;
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  if (b(0) == ' ' || (b(0) >= '\t' && b(0) <= '\r')) return 1;
  if (s.size() >= 2 && b(0) == 0xC2 && b(1) == 0xA0) return 2;
  if (s.size() >= 3) {
    const unsigned cp = (b(0) & 0x0Fu) << 12 | (b(1) & 0x3Fu) << 6 | (b(2) & 0x3Fu);
    if ((b(0) & 0xF0) == 0xE0 && (b(1) & 0xC0) == 0x80 && (b(2) & 0xC0) == 0x80 &&
        (cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200B) || cp == 0x202F || cp == 0x205F || cp == 0x3000 ||
         cp == 0xFEFF))
      return 3;
  }
  return 0;
}

// The length of the space that ends text (0 when none).
std::size_t SpaceAtEnd(std::string_view s) {
  for (std::size_t n = 1; n <= 3 && n <= s.size(); ++n) {
    // Only a whole character counts: its first byte is not a continuation byte.
    if ((static_cast<unsigned char>(s[s.size() - n]) & 0xC0) == 0x80) continue;
    return SpaceAtStart(s.substr(s.size() - n)) == n ? n : 0;
  }
  return 0;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string Clean(std::string_view typed) {
  std::string name(typed);
  std::erase(name, '=');
  std::string_view s = name;
  while (std::size_t n = SpaceAtStart(s)) s.remove_prefix(n);
  while (std::size_t n = SpaceAtEnd(s)) s.remove_suffix(n);
  return std::string(s);
}

bool Same(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

bool Taken(const std::vector<std::string>& names, std::string_view name) {
  return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return Same(n, name); });
}

}  // namespace PlayerName
