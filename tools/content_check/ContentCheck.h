// Checks the game's words and challenges the way the game itself reads them:
// the terms of every language, the offline sets, the service's seed content
// and the terms the layouts name.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace contentcheck {

struct Language {
  std::string name;  // the localization's language name, e.g. "Polish"
  std::string code;  // its two-letter code, e.g. "pl"
};

// The twelve languages the game ships.
const std::vector<Language>& ShippedLanguages();

struct DataSet {
  // language name -> text of i18n/<name>.json; absent: the file does not exist
  std::map<std::string, std::string> languageFiles;
  // code -> category -> text of content/<code>/category-<n>.json
  std::map<std::string, std::map<int, std::string>> contentFiles;
  // file name (e.g. "Gameplay.html") -> its text
  std::map<std::string, std::string> layoutFiles;
};

struct Options {
  std::vector<Language> languages = ShippedLanguages();
  std::string referenceLanguage = "English";
  int categories = 5;
  std::size_t minOfflineChallenges = 12;
  std::size_t minNormalChallenges = 30;
  std::size_t minDuelChallenges = 5;
  std::size_t minExamplesPerCategory = 2;
  bool checkStatementWithServer = true;  // ignored when built without the server
};

struct Finding {
  std::string where;  // file, then term or challenge
  std::string fault;
};

std::vector<Finding> Check(const DataSet& data, const Options& options = {});

// Reads i18n/, content/ and layout/ under root. Files that are missing are
// simply absent from the set (Check reports them).
DataSet LoadTree(const std::string& root, const Options& options = {});

// Whether the server's recogniser could be linked into this build.
bool HasServerRecogniser();

}  // namespace contentcheck
