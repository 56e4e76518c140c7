// Localization from one JSON object per language ({"term": "text", ...}).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Services.h"

namespace tovalo {

class TermTable : public Localization {
 public:
  // Adds or replaces a language. False, with the reason in *error, when the
  // text is not a JSON object of texts; entries that are not texts are skipped
  // and named in *error while the rest load.
  bool AddLanguage(const std::string& name, const std::string& jsonText, std::string* error);
  std::vector<std::string> languages() const;

  bool HasTerm(std::string_view term) const override;
  std::string Term(std::string_view term) const override;
  std::string CurrentLanguage() const override { return current_; }
  bool SetCurrentLanguage(std::string_view name) override;
  std::vector<std::string> Languages() const override { return languages(); }

 private:
  using Terms = std::map<std::string, std::string, std::less<>>;
  std::map<std::string, Terms, std::less<>> languages_;
  std::string current_;
};

}  // namespace tovalo
