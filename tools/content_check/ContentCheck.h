// Checks the game's words and challenges the way the game itself reads them:
// the terms of every language, the offline sets, the service's seed content
// and the terms the layouts name.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace contentcheck {

struct Language {
  std::string name;    // the localization's language name, e.g. "Polish"
  std::string code;    // its two-letter code, e.g. "pl"
  std::string native;  // its own name, as the language picker shows it ("Polski"); empty: not checked
  std::string flag;    // its flag picture ("assets/flag/pl.svg"); empty: the flag term must be the code
};

// The languages the game ships: the table the game reads (languages.json).
const std::vector<Language>& ShippedLanguages();

struct DataSet {
  // language name -> text of i18n/<name>.json; absent: the file does not exist
  std::map<std::string, std::string> languageFiles;
  // code -> category -> text of content/<code>/category-<n>.json
  std::map<std::string, std::map<int, std::string>> contentFiles;
  // file name (e.g. "Gameplay.html") -> its text
  std::map<std::string, std::string> layoutFiles;
  // text of tools/content_check/rules.json; absent: no grammar and safety rules to apply
  std::optional<std::string> rulesFile;
};

struct Options {
  std::vector<Language> languages = ShippedLanguages();
  std::string referenceLanguage = "English";
  int categories = 5;
  std::size_t minOfflineChallenges = 30;
  std::size_t minNormalChallenges = 100;
  std::size_t minDuelChallenges = 25;
  // normal cards that a two-player evening can be dealt ("players" <= 2)
  std::size_t minTwoPlayerChallenges = 70;
  // the category played by two teams: every card must be dealt to a game of two
  int teamCategory = 3;
  std::size_t minExamplesPerCategory = 2;
  bool checkStatementWithServer = true;  // ignored when built without the server
};

struct Finding {
  std::string where;  // file, then term or challenge
  std::string fault;
};

std::vector<Finding> Check(const DataSet& data, const Options& options = {});

// A fault that a pattern catches in one language's card texts, with the reason
// a writer reads. `pattern` is an ECMAScript regular expression over the UTF-8
// text (ASCII letters match either case; other letters as written); a rule
// with `unless` catches only the texts that this second expression misses.
struct TextRule {
  std::string pattern;
  std::string reason;
  std::string fails;   // a card text the rule must catch
  std::string passes;  // a near one it must let through
  std::string unless;  // optional: a text that also matches this is not caught
};

// Reads rules.json: language name -> its rules. A rule that does not compile
// is reported in `error` and left out.
std::map<std::string, std::vector<TextRule>> ParseRules(const std::string& text, std::string* error);

// The reasons of the rules that `text` (a card template, offline %s/%a already
// turned into {Player1}/{Player2}) breaks.
std::vector<std::string> BrokenRules(const std::vector<TextRule>& rules, const std::string& text);

// Reads i18n/, content/ and layout/ under root. Files that are missing are
// simply absent from the set (Check reports them).
DataSet LoadTree(const std::string& root, const Options& options = {});

// Whether the server's recogniser could be linked into this build.
bool HasServerRecogniser();

}  // namespace contentcheck
