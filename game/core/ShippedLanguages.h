// The languages the game ships, one table (languages.json at the top of the
// tree) that the game, the web build and the content checker all read.
#pragma once

#include <string_view>
#include <vector>

struct ShippedLanguage {
  std::string_view name;     // the localization's name, also i18n/<name>.json ("Polish")
  std::string_view code;     // two letters: the feed's lang, content/<code>/, the flag term ("pl")
  std::string_view native;   // the language's own name, as the picker shows it ("Polski")
  std::string_view culture;  // whose date texts the app writes in it ("pl-PL")
  std::string_view flag;     // its flag picture ("assets/flag/pl.svg")
  std::string_view browser;  // the browser's language codes that choose it, the page's first ("pl")

  // The code the page's lang attribute takes.
  std::string_view PageTag() const { return browser.substr(0, browser.find(' ')); }
};

namespace ShippedLanguages {

// In the table's order; English, the reference language, first.
const std::vector<ShippedLanguage>& All();
const ShippedLanguage* ByName(std::string_view name);
// The language a browser's tag asks for ("de-AT", "nn"); nullptr when none does.
const ShippedLanguage* ByBrowserTag(std::string_view tag);
// Every language's culture, in the table's order.
std::vector<std::string_view> Cultures();

}  // namespace ShippedLanguages
