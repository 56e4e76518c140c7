// The language-dependent plural forms of a card text and its random letter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Services.h"

namespace HelperClass {

class FinalString {
 public:
  FinalString(const tovalo::Localization& localization, tovalo::Random& random)
      : localization_(&localization), random_(&random) {}

  std::string InputString;
  std::int32_t Value = 0;  // the sip amount that picks singular or plural

  // Resolves the markers of the current language and "{AtoZ}"; the result is
  // also left in InputString.
  std::string finalStr();

 private:
  void Replace(std::string_view from, std::string_view to);

  const tovalo::Localization* localization_;
  tovalo::Random* random_;
};

// Every occurrence, exact comparison.
void ReplaceAllText(std::string& text, std::string_view from, std::string_view to);

// text with every "{Player1}" and "{Player2}" replaced in one pass: what the
// names hold is never read as a placeholder.
std::string ReplaceNames(std::string_view text, std::string_view player1, std::string_view player2);

// The pieces between every sep, empty ones included ("a==b" gives "a", "", "b").
std::vector<std::string> SplitText(const std::string& text, char sep);

}  // namespace HelperClass
