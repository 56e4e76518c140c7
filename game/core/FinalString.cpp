/*
 * Fills in the variable parts of a card text: player names, plural endings and a random letter.
 * finalStr edits InputString in place, choosing the markers by the current language and the form
 * by Value, so both fields must be set before each call. ReplaceNames is a separate pass that
 * builds a new string.
 */
#include "FinalString.h"

namespace HelperClass {

void ReplaceAllText(std::string& text, std::string_view from, std::string_view to) {
  // An empty search text would match at every position and the loop would never end.
  if (from.empty()) return;
  std::size_t at = 0;
  while ((at = text.find(from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    // Going on after the inserted text means replacing "a" with "aa" ends, as the new letters are
    // not searched.
    at += to.size();
  }
}

std::string ReplaceNames(std::string_view text, std::string_view player1, std::string_view player2) {
  static constexpr std::string_view kFirst = "{Player1}", kSecond = "{Player2}";
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t next = text.find("{Player", at);
    if (next == std::string_view::npos) break;
    out.append(text.substr(at, next - at));
    std::string_view rest = text.substr(next);
    if (rest.substr(0, kFirst.size()) == kFirst) {
      out.append(player1);
      at = next + kFirst.size();
    } else if (rest.substr(0, kSecond.size()) == kSecond) {
      out.append(player2);
      at = next + kSecond.size();
    } else {
      // For something like "{Player3}" just the brace is copied; the rest follows as ordinary
      // text, so it stays as written.
      out += text[next];
      at = next + 1;
    }
  }
  if (at < text.size()) out.append(text.substr(at));
  return out;
}

std::vector<std::string> SplitText(const std::string& text, char sep) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    std::size_t at = text.find(sep, start);
    out.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return out;
    start = at + 1;
  }
}

void FinalString::Replace(std::string_view from, std::string_view to) { ReplaceAllText(InputString, from, to); }

std::string FinalString::finalStr() {
  const std::string language = localization_->CurrentLanguage();
  const bool plural = Value >= 2;
  auto contains = [&](std::string_view word) { return language.find(word) != std::string::npos; };

  struct OneMarker {
    const char* language;
    const char* marker;
    const char* plural;
    const char* singular;
  };
  static constexpr OneMarker kSimple[] = {
      {"Italian", "i(o)", "i", "o"}, {"Swedish", "(ar)", "ar", ""}, {"Danish", "(e)", "e", ""},
      {"Dutch", "(ken)", "ken", ""}, {"Finnish", "(a)", "a", ""},
  };

  if (contains("English") || contains("French") || language == "Spanish") {
    Replace("(s)", plural ? "s" : "");
  } else if (const OneMarker* row = [&]() -> const OneMarker* {
               for (const auto& r : kSimple)
                 if (language == r.language) return &r;
               return nullptr;
             }()) {
    Replace(row->marker, plural ? row->plural : row->singular);
  } else if (language == "German") {
    Replace("Schlucke", plural ? "Schlücke" : "Schluck");
    Replace("schlucke", plural ? "Schlücke" : "schluck");
    Replace("(e)", plural ? "e" : "");
  } else if (language == "Polish") {
    // Three forms: "łyk(-ów)" becomes "łyk" for 1, "łyki" for 3 and "łyków" for 5.
    const bool many = Value >= 5;
    Replace("(-i/-ów)", many ? "ów" : plural ? "i" : "");
    Replace("łyk(-ów)", many ? "łyków" : plural ? "łyki" : "łyk");
    Replace("łyki(-ów)", many ? "łyków" : plural ? "łyki" : "łyk");
  } else if (language == "Norwegian") {
    Replace("(er)", plural ? "er" : "");
  } else if (language == "Russian") {
    Replace("раз(а)", (Value == 1 || Value >= 5) ? "раз" : "раза");
    Replace("глотков(ок/ка)", Value >= 5 ? "глотков" : plural ? "глотка" : "глоток");
  }

  // The letter is drawn only when the marker is there, so other texts use up no random number. All
  // markers in one text get the same letter.
  if (InputString.find("{AtoZ}") != std::string::npos) {
    static constexpr const char* kLetters[26] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                                 "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
    Replace("{AtoZ}", kLetters[random_->Range(0, 26) % 26]);
  }
  return InputString;
}

}  // namespace HelperClass
