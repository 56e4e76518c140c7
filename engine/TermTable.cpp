/*
 * Parses one JSON object per language into a term map and answers lookups from whichever language
 * is current. The first language added becomes current, so lookups work before any call to
 * SetCurrentLanguage. A name that was not added is refused there and leaves the current language
 * as it was.
 */
#include "TermTable.h"

#include <nlohmann/json.hpp>

namespace tovalo {

bool TermTable::AddLanguage(const std::string& name, const std::string& jsonText, std::string* error) {
  // With exceptions off, a syntax error comes back as a discarded value, and the test below
  // returns before languages_ is touched.
  auto doc = nlohmann::json::parse(jsonText, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded() || !doc.is_object()) {
    if (error) *error = "localization '" + name + "' is not a JSON object";
    return false;
  }
  Terms terms;
  std::string skipped;
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    if (it.value().is_string()) {
      terms.emplace(it.key(), it.value().get_ref<const std::string&>());
    } else {
      skipped += skipped.empty() ? it.key() : ", " + it.key();
    }
  }
  // Written on success too: true with a non-empty *error means a partial load.
  if (error) *error = skipped.empty() ? std::string() : "localization '" + name + "': not texts: " + skipped;
  // Swaps the whole map, so terms absent from the new text do not linger from an earlier load.
  languages_.insert_or_assign(name, std::move(terms));
  if (current_.empty()) current_ = name;
  return true;
}

std::vector<std::string> TermTable::languages() const {
  std::vector<std::string> out;
  for (const auto& [name, terms] : languages_) out.push_back(name);
  return out;
}

bool TermTable::HasTerm(std::string_view term) const {
  auto lang = languages_.find(current_);
  return lang != languages_.end() && lang->second.find(term) != lang->second.end();
}

// An unknown term and a term with an empty text both give ""; HasTerm tells them apart.
std::string TermTable::Term(std::string_view term) const {
  auto lang = languages_.find(current_);
  if (lang == languages_.end()) return {};
  auto it = lang->second.find(term);
  return it == lang->second.end() ? std::string() : it->second;
}

bool TermTable::SetCurrentLanguage(std::string_view name) {
  if (languages_.find(name) == languages_.end()) return false;
  current_ = std::string(name);
  return true;
}

}  // namespace tovalo
