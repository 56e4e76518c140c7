/*
 * Lookups walk one table, built on the first call and kept until the program ends, so the pointers
 * handed out stay valid. The first matching row wins.
 */
#include "ShippedLanguages.h"

namespace ShippedLanguages {

const std::vector<ShippedLanguage>& All() {
  static const std::vector<ShippedLanguage> table = {
#include "ShippedLanguages.inc"
  };
  return table;
}

const ShippedLanguage* ByName(std::string_view name) {
  for (const auto& l : All())
    if (l.name == name) return &l;
  return nullptr;
}

const ShippedLanguage* ByBrowserTag(std::string_view tag) {
  // "de-AT" is cut to "de"; a tag without a hyphen is taken whole.
  std::string_view primary = tag.substr(0, tag.find('-'));
  auto same = [](std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      // Only the browser's side is lowered, so the table's codes have to be in lower case.
      const char c = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
      if (c != b[i]) return false;
    }
    return true;
  };
  for (const auto& l : All()) {
    std::string_view codes = l.browser;
    while (!codes.empty()) {
      const std::size_t space = codes.find(' ');
      if (same(primary, codes.substr(0, space))) return &l;
      // After the last code the rest becomes empty, which ends the loop.
      codes = space == std::string_view::npos ? std::string_view() : codes.substr(space + 1);
    }
  }
  return nullptr;
}

std::vector<std::string_view> Cultures() {
  std::vector<std::string_view> out;
  for (const auto& l : All()) out.push_back(l.culture);
  return out;
}

}  // namespace ShippedLanguages
