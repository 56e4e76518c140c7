/*
 * Checks a tree of language files, seed cards, layouts and text rules, and returns what is wrong
 * with it as a list of findings, each a place and a fault. LoadTree reads the tree into a DataSet,
 * and Check hands that to a Checker, whose Run drives the checks in turn. The Checker carries what
 * earlier steps learn, such as the loaded terms, the compiled rules and the size of the colour
 * table, so the later card checks depend on the steps before them. Card texts are finished with
 * the game's own FinalString for several sip counts and then searched for anything left
 * unresolved. A fault is recorded and the checking goes on, so one run can report many.
 */
#include "ContentCheck.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

#include "engine/Color.h"
#include "engine/SeededRandom.h"
#include "engine/TermTable.h"
#include "game/content/CardCheck.h"
#include "game/content/JsonHelper.h"
#include "game/core/FinalString.h"
#include "game/core/ShippedLanguages.h"
#include "game/screens/managelg.h"
#include "platform/native/HtmlLayout.h"
#include "protocol/WireProtocol.h"

#if TOVALO_CONTENT_CHECK_SERVER
#include "http/Statement.h"
#endif

namespace contentcheck {

namespace {

using nlohmann::json;

// Amounts that call for different plural forms: in Polish and Russian 1, 2 and 5 each take another
// form of the noun, so a text that resolves at one amount can still fail at the next.
constexpr int kSipAmounts[] = {1, 2, 5, 9};
constexpr const char* kFirstName = "Ann";
constexpr const char* kSecondName = "Bob";

// Every plural marker the game resolves, in the form it takes inside a text.
// A marker still there after finalising was not the text's own language's.
const std::vector<std::string>& AllMarkers() {
  // Matching is by bytes. The "(a)" in this row is Latin and the "(а)" in the next is Cyrillic, so
  // they are two separate markers. "chlucke" has no brackets and no first letter, so it is found
  // in both "Schlucke" and "schlucke".
  static const std::vector<std::string> markers = {"(s)",  "(o)",      "(ar)",  "(e)",     "(ken)", "(a)",
                                                   "(er)", "(-i/-ów)", "(-ów)", "(ок/ка)", "(а)",   "chlucke"};
  return markers;
}

// A language without an entry here gets an empty set, so every marker counts as foreign to it. A
// marker added here must also be in AllMarkers, because the foreign and leftover searches walk
// that list only.
std::set<std::string> OwnMarkers(const std::string& language) {
  if (language == "English" || language == "French" || language == "Spanish") return {"(s)"};
  if (language == "Italian") return {"(o)"};
  if (language == "Swedish") return {"(ar)"};
  if (language == "Danish") return {"(e)"};
  if (language == "Dutch") return {"(ken)"};
  if (language == "Finnish") return {"(a)"};
  if (language == "German") return {"(e)", "chlucke"};
  if (language == "Polish") return {"(-i/-ów)", "(-ów)"};
  if (language == "Norwegian") return {"(er)"};
  if (language == "Russian") return {"(ок/ка)", "(а)"};
  return {};
}

// Shortens by bytes, not characters. With a two-byte letter at bytes 69 and 70, text[70] is a
// continuation byte, so the cut steps back to 69 and the whole letter is dropped instead of half
// of it.
std::string Quote(const std::string& text) {
  constexpr std::size_t kMax = 70;
  if (text.size() <= kMax) return "\"" + text + "\"";
  std::size_t cut = kMax;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // whole UTF-8 characters
  return "\"" + text.substr(0, cut) + "...\"";
}

// Shared by the trial in ParseRules and by Compile, so a pattern is tried under the same syntax it
// later runs with. std::regex works on single chars here, so a "." in a pattern matches one byte
// of a UTF-8 letter, not the letter.
constexpr auto kRuleSyntax = std::regex::ECMAScript | std::regex::icase;

struct CompiledRule {
  std::regex re;
  std::optional<std::regex> unless;
  // Borrowed: points into the vector given to Compile, which must outlive this and must not grow
  // or move its elements.
  const TextRule* rule;

  // Both patterns may match anywhere in the text, and "unless" excuses the text as a whole. With
  // pattern "a" and unless "b", the text "a" is caught and "a b" is not, wherever the b stands.
  bool Catches(const std::string& text) const {
    return std::regex_search(text, re) && !(unless && std::regex_search(text, *unless));
  }
};

// Keeps one entry per rule in the same order, so an index into the result is also an index into
// the input. A malformed pattern makes std::regex throw; rules from ParseRules have already been
// tried.
std::vector<CompiledRule> Compile(const std::vector<TextRule>& rules) {
  std::vector<CompiledRule> out;
  for (const auto& r : rules) {
    std::optional<std::regex> unless;
    if (!r.unless.empty()) unless.emplace(r.unless, kRuleSyntax);
    out.push_back({std::regex(r.pattern, kRuleSyntax), std::move(unless), &r});
  }
  return out;
}

// Returns the reasons as copies, so the result stays valid after the compiled rules and their
// source are gone.
std::vector<std::string> Broken(const std::vector<CompiledRule>& rules, const std::string& text) {
  std::vector<std::string> out;
  for (const auto& r : rules)
    if (r.Catches(text)) out.push_back(r.rule->reason);
  return out;
}

// On failure out keeps its old value, so callers must look at the result first. An empty file
// still counts as read and gives an empty string.
bool ReadFile(const std::filesystem::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

// Depth first: a node's own attribute is used before its children are looked at, and a child that
// yields no colours lets the search go on to the next one.
std::vector<tovalo::Color> ColourTable(const tovalo::LayoutNode& node) {
  if (node.Has("data-colscat")) {
    std::vector<tovalo::Color> out;
    // Items are separated by white space and may end in commas: "x, y" gives "x," and "y", and the
    // comma is then stripped, while "x,y" stays one item. An item that does not parse is left out,
    // which makes the table shorter and shifts the index of the colours after it.
    std::istringstream items{std::string(node.Get("data-colscat"))};
    std::string item;
    while (items >> item) {
      while (!item.empty() && item.back() == ',') item.pop_back();
      if (auto c = tovalo::ParseHexColor(item)) out.push_back(*c);
    }
    return out;
  }
  for (const auto& child : node.children) {
    auto t = ColourTable(child);
    if (!t.empty()) return t;
  }
  return {};
}

// Gathers a node's terms before those of its children and keeps repeats, so a term used in two
// places with no text is reported for both.
void CollectLayoutTerms(const tovalo::LayoutNode& node, std::vector<std::pair<std::string, std::string>>& out) {
  for (const char* attr : {"data-term", "data-placeholder-term", "data-aria-term"})
    if (node.Has(attr)) out.emplace_back(attr, std::string(node.Get(attr)));
  for (const auto& child : node.children) CollectLayoutTerms(child, out);
}

// Holds references to the caller's data and options, so it must not outlive them. The compiled
// rules point into the rules member, so that map must stay unchanged once LoadRules has filled
// both.
struct Checker {
  const DataSet& data;
  const Options& options;
  std::vector<Finding> findings;
  // The game's own lookup, used by FinalString. LoadLanguages fills it alongside terms, which
  // holds the same files as plain maps that can be walked key by key.
  tovalo::TermTable table;
  std::map<std::string, std::map<std::string, std::string>> terms;  // language -> term -> text
  std::size_t colours = 0;
  // Set by CheckLayouts. While it is false the colour range checks are skipped; otherwise a
  // missing table, with colours at 0, would add a finding for every card.
  bool haveColours = false;
  std::map<std::string, std::vector<TextRule>> rules;         // language -> its rules
  std::map<std::string, std::vector<CompiledRule>> compiled;  // the same, ready to match

  void Fault(std::string where, std::string fault) { findings.push_back({std::move(where), std::move(fault)}); }

  void Report(const std::string& where, const std::vector<HelperClass::CardProblem>& problems) {
    for (const auto& p : problems) Fault(where, HelperClass::DescribeCardProblem(p));
  }

  // Gives one finding per foreign marker, however often it occurs. It reads the raw text, so it
  // also catches a marker that finishing might change.
  void CheckForeignMarkers(const std::string& where, const std::string& language, const std::string& text) {
    const auto own = OwnMarkers(language);
    for (const auto& m : AllMarkers())
      if (!own.count(m) && text.find(m) != std::string::npos)
        Fault(where, "plural marker \"" + m + "\" is not one of " + language);
  }

  // The text as the game finishes it: sips, plural markers and letter, then the names.
  std::string Finish(const std::string& language, const std::string& text, int sips) {
    // Changes the table's current language and leaves it so; each call sets it anew, so callers
    // need not restore it.
    table.SetCurrentLanguage(language);
    // The fixed seed keeps the outcome the same from run to run, so a finding can be reproduced.
    tovalo::SeededRandom random(7);
    std::string t = text;
    HelperClass::ReplaceAllText(t, "{sips}", std::to_string(sips));
    HelperClass::FinalString final(table, random);
    final.InputString = t;
    final.Value = sips;
    t = final.finalStr();
    // The names go in after finalStr, so FinalString still sees the {Player1} and {Player2}
    // placeholders and the names themselves are never searched for markers to resolve.
    HelperClass::ReplaceAllText(t, "{Player1}", kFirstName);
    HelperClass::ReplaceAllText(t, "{Player2}", kSecondName);
    return t;
  }

  void CheckFinished(const std::string& where, const std::string& language, const std::string& text) {
    for (int sips : kSipAmounts) {
      const std::string done = Finish(language, text, sips);
      // Holds the last leftover found, not the first. If "{x}" survives, "{" matches and is then
      // overwritten by "}", so the finding names "}".
      std::string left;
      for (const char* p : {"{", "}", "%s", "%a"})
        if (done.find(p) != std::string::npos) left = p;
      for (const auto& m : AllMarkers())
        if (done.find(m) != std::string::npos) left = m;
      if (!left.empty()) {
        Fault(where, "\"" + left + "\" is left unresolved at " + std::to_string(sips) + " sip(s): " + Quote(done));
        // Stops at the first amount that fails, so one faulty text gives one finding here and not
        // one for each amount.
        return;
      }
    }
  }

  // A card text (seed content, offline set after %s/%a became names, the rate dare).
  void CheckCardText(const std::string& where, const std::string& language, const std::string& raw, bool offline) {
    // The template check gets the raw text, with %s and %a still in it, and is told by the offline
    // flag which kind of card it is reading.
    Report(where, HelperClass::CheckCardTemplate(raw, offline));
    CheckForeignMarkers(where, language, raw);
    std::string text = raw;
    // Only offline cards have %s and %a turned into names. In any other card they stay, and
    // CheckFinished then reports them as unresolved.
    if (offline) {
      HelperClass::ReplaceAllText(text, "%s", "{Player1}");
      HelperClass::ReplaceAllText(text, "%a", "{Player2}");
    }
    CheckFinished(where, language, text);
    // Rules see the text before sips and names are filled in, so a pattern has to be written
    // against "{Player1}" and "{sips}", not against "Ann" or a number. In offline cards it meets
    // "{Player1}" where the source has %s.
    auto mine = compiled.find(language);
    if (mine != compiled.end())
      for (const auto& reason : Broken(mine->second, text)) Fault(where, reason);
  }

  void LoadRules() {
    // The rules file is optional: without it compiled stays empty and CheckCardText applies no
    // rules.
    if (!data.rulesFile) return;
    const std::string file = "tools/content_check/rules.json";
    std::string error;
    // An error does not empty the result. ParseRules drops the bad entries and keeps the rest, so
    // the remaining rules are still used.
    rules = ParseRules(*data.rulesFile, &error);
    if (!error.empty()) Fault(file, error);
    for (const auto& [language, list] : rules) {
      bool known = false;
      for (const auto& l : options.languages) known = known || l.name == language;
      if (!known) {
        Fault(file, "rules for \"" + language + "\", which is not a language the game ships");
        continue;
      }
      // Compiles from the list inside the rules member, not from a copy, so the pointers kept in
      // CompiledRule stay valid as long as the Checker does.
      compiled[language] = Compile(list);
      // Each rule proves itself on its own two examples.
      for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& one = compiled[language][i];
        const std::string where = file + ": " + language + " rule " + std::to_string(i) + " " + Quote(list[i].pattern);
        if (!one.Catches(list[i].fails)) Fault(where, "does not catch its own failing example");
        if (one.Catches(list[i].passes)) Fault(where, "catches its own passing example");
      }
    }
  }

  // For texts that never go through Finish. Nothing would resolve a marker in them, so the
  // language's own markers are faults here too, unlike in a card.
  void CheckPlainTerm(const std::string& where, const std::string& language, const std::string& text) {
    if (text.find('{') != std::string::npos || text.find("%s") != std::string::npos ||
        text.find("%a") != std::string::npos)
      Fault(where, "a placeholder in a text that is shown as it is");
    CheckForeignMarkers(where, language, text);
    const auto own = OwnMarkers(language);
    for (const auto& m : own)
      if (text.find(m) != std::string::npos) Fault(where, "plural marker \"" + m + "\" in a text shown as it is");
    Report(where, HelperClass::CheckRichText(text));
  }

  // Returns whether the reference language was loaded. A file that is absent, refused by the table
  // or not an object gets no entry in terms, and the later checks skip that language instead of
  // reporting each of its terms.
  bool LoadLanguages() {
    bool referenceLoaded = false;
    for (const auto& lang : options.languages) {
      const std::string file = "i18n/" + lang.name + ".json";
      auto it = data.languageFiles.find(lang.name);
      if (it == data.languageFiles.end()) {
        Fault(file, "missing");
        continue;
      }
      std::string error;
      if (!table.AddLanguage(lang.name, it->second, &error)) {
        Fault(file, "the game cannot read it: " + error);
        continue;
      }
      // The table can accept a file and still have something to say about it; that is reported and
      // the loading goes on.
      if (!error.empty()) Fault(file, error);
      // With exceptions switched off, a parse failure gives a discarded value, which is not an
      // object and is caught by the next test.
      json doc = json::parse(it->second, nullptr, false);
      if (!doc.is_object()) continue;
      auto& mine = terms[lang.name];
      // Values that are not strings are left out, so such a term shows up later as missing if it
      // is required or in the reference.
      for (auto& [key, value] : doc.items())
        if (value.is_string()) mine[key] = value.get<std::string>();
      if (lang.name == options.referenceLanguage) referenceLoaded = true;
    }
    return referenceLoaded;
  }

  // Terms wanted whatever the reference holds, so one that is absent from every language, the
  // reference included, is still noticed.
  std::vector<std::string> RequiredTerms() const {
    std::vector<std::string> out = {"QUERYSELECT",
                                    "Rate dare",
                                    "Cheers",
                                    "Cheers soft",
                                    "Cat1",
                                    "Cat1 soft",
                                    "flagname",
                                    "server app name",
                                    "Notification 1 - test",
                                    "Notification 2 - test",
                                    "Notification 3 - test"};
    // With minExamplesPerCategory at 3, category 2 asks for content2, catexample21, catexample22
    // and catexample23; the example number starts at 1, the category at 0.
    for (int c = 0; c < options.categories; ++c) {
      out.push_back("content" + std::to_string(c));
      for (std::size_t e = 1; e <= options.minExamplesPerCategory; ++e)
        out.push_back("catexample" + std::to_string(c) + std::to_string(e));
    }
    return out;
  }

  void CheckTermSets() {
    const auto& reference = terms[options.referenceLanguage];
    const auto required = RequiredTerms();
    for (const auto& lang : options.languages) {
      auto found = terms.find(lang.name);
      if (found == terms.end()) continue;
      const std::string file = "i18n/" + lang.name + ".json";
      const auto& mine = found->second;
      // A set, so a term that is both required and in the reference is checked, and reported,
      // once.
      std::set<std::string> wanted(required.begin(), required.end());
      for (const auto& [key, text] : reference) wanted.insert(key);
      for (const auto& key : wanted) {
        auto t = mine.find(key);
        if (t == mine.end())
          Fault(file, "term \"" + key + "\" is missing");
        else if (t->second.find_first_not_of(" \t\r\n") == std::string::npos)
          Fault(file, "term \"" + key + "\" is empty");
      }
      // The other direction: terms this language has and the reference lacks. The reference itself
      // is exempt.
      for (const auto& [key, text] : mine)
        if (!reference.count(key) && lang.name != options.referenceLanguage)
          Fault(file, "term \"" + key + "\" is not in the " + options.referenceLanguage + " reference");
    }
  }

  // Looks for the category marker first, since without it no category can be put into the
  // statement. Where the server code is built in and the option is on, it then makes the statement
  // for each category and reads it back with the service's recogniser.
  void CheckStatement(const Language& lang, const std::string& text) {
    const std::string where = "i18n/" + lang.name + ".json: term \"QUERYSELECT\"";
    if (text.find(tovalo::wire::kFeedCategoryMarker) == std::string::npos) {
      Fault(where, "has no %mode% for the category");
      return;
    }
#if TOVALO_CONTENT_CHECK_SERVER
    if (!options.checkStatementWithServer) return;
    for (int c = 0; c < options.categories; ++c) {
      // Made the way the game makes it.
      const std::string statement = tovalo::wire::FeedStatementFrom(text, c, 3);
      auto r = tovalo::server::http::RecogniseFeed(statement);
      if (!r.ok) {
        Fault(where, "the service does not accept it for category " + std::to_string(c) + ": " + r.error);
        return;
      }
      if (r.value.lang != lang.code) Fault(where, "asks for language '" + r.value.lang + "', not '" + lang.code + "'");
      if (r.value.category != c || r.value.maxPlayers != 3)
        Fault(where, "the category or the player count does not end up where the game puts them");
      // Repeats the two tests above so that a wrong language and a wrong category or player count
      // can both be reported for one category, after which the loop ends. The fault sits in the
      // shared text and would otherwise come back for the other categories.
      if (r.value.lang != lang.code || r.value.category != c || r.value.maxPlayers != 3) return;
    }
#endif
  }

  // Takes a set such as "3_12_%s sings&oops" apart. The first piece gives colour 3 and question
  // "%s sings"; the second has one field instead of three, is reported and does not count towards
  // the minimum. The middle field is not examined.
  void CheckOfflineSet(const Language& lang, int category) {
    const std::string key = "content" + std::to_string(category);
    const auto& mine = terms[lang.name];
    auto it = mine.find(key);
    if (it == mine.end()) return;  // reported as a missing term
    const std::string base = "i18n/" + lang.name + ".json: term \"" + key + "\"";
    std::set<std::string> seen;
    std::size_t count = 0;
    int index = 0;
    // The split the offline reader makes: pieces at '&', fields at '_'.
    for (const std::string& piece : HelperClass::SplitText(it->second, '&')) {
      // The number goes up before any piece can be skipped, so it is the piece's position in the
      // whole set, counted from 0.
      const std::string where = base + ", challenge " + std::to_string(index++);
      std::vector<std::string> fields = HelperClass::SplitText(piece, '_');
      if (fields.size() < 3) {
        Fault(where + " " + Quote(piece), "is not colour_number_question; the game skips it");
        continue;
      }
      if (fields.size() > 3) Fault(where + " " + Quote(piece), "holds a '_', which cuts the question short");
      std::int32_t colour = 0;
      try {
        std::size_t used = 0;
        colour = std::stoi(fields[0], &used);
        // stoi alone is too lenient. It reads "12x" as 12 with used at 2 of 3 characters, and it
        // accepts "+3" and " 3" in full, so these are turned into the same failure as text that is
        // no number. "-1" passes here and is left to the range check.
        if (used != fields[0].size() || fields[0][0] == '+' || fields[0][0] == ' ') throw std::invalid_argument("");
      } catch (const std::exception&) {
        Fault(where + " " + Quote(piece), "colour '" + fields[0] + "' is not a number; the game skips it");
        continue;
      }
      const std::string& question = fields[2];
      const std::string w = where + " " + Quote(question);
      // Counts every piece with three fields and a numeric colour, even if a later check finds
      // fault with it.
      ++count;
      if (haveColours && (colour < 0 || static_cast<std::size_t>(colour) >= colours))
        Fault(w, "colour " + fields[0] + " is outside the colour table (" + std::to_string(colours) + " colours)");
      // Looks the heading up by the field's text, not its value: "3" needs the term "Category3",
      // while "03" would need "Category03".
      auto heading = mine.find("Category" + fields[0]);
      if (heading == mine.end() || heading->second.empty())
        Fault(w, "colour " + fields[0] + " has no heading term \"Category" + fields[0] + "\"");
      if (piece.find("vs") != std::string::npos) Fault(w, "offline sets have no duels; \"vs\" does not belong here");
      if (question.find_first_not_of(" ") == std::string::npos) Fault(w, "empty question");
      if (!seen.insert(question).second) Fault(w, "duplicate challenge in this set");
      CheckCardText(w, lang.name, question, /*offline=*/true);
    }
    if (count < options.minOfflineChallenges)
      Fault(base, "holds " + std::to_string(count) + " challenges, fewer than " +
                      std::to_string(options.minOfflineChallenges));
  }

  void CheckLanguageTerms(const Language& lang) {
    auto found = terms.find(lang.name);
    if (found == terms.end()) return;
    const std::string file = "i18n/" + lang.name + ".json";
    // Picks the check by key. A key without a branch of its own is taken as text shown as it is,
    // so a new term that uses {sips} or a plural marker needs a branch here or it is reported. The
    // content test takes a single digit, content0 to content9.
    for (const auto& [key, text] : found->second) {
      const std::string where = file + ": term \"" + key + "\"";
      if (key == "QUERYSELECT")
        CheckStatement(lang, text);
      else if (key.rfind("content", 0) == 0 && key.size() == 8 && key[7] >= '0' && key[7] <= '9')
        ;  // offline sets below
      else if (key == "Rate dare") {
        CheckCardText(where, lang.name, text, /*offline=*/false);
        if (text.find("{sips}") != std::string::npos)
          Fault(where, "asks for a rating, so it never asks for a drink: no {sips} in it");
      } else if (key == "Sip phrase" || key == "Soft drink sips") {
        // Pieces of a card: the sip phrase the cards write, and the wording that
        // takes its place for a player who drinks no alcohol.
        CheckForeignMarkers(where, lang.name, text);
        CheckFinished(where, lang.name, text);
        if (text.find("{sips}") == std::string::npos) Fault(where, "has no {sips} for the amount");
      } else if (key == "Own card placeholder") {
        CheckCardText(where, lang.name, text, /*offline=*/false);  // an example card, written as a card is
      } else
        CheckPlainTerm(where, lang.name, text);
    }
    // The flagname term is held to one of two standards: where the language has no flag picture
    // set, it must equal the language's code; where it has one, the picture that FlagPicture gives
    // for it must be the language's own.
    auto flag = found->second.find("flagname");
    if (flag != found->second.end() && lang.flag.empty() && flag->second != lang.code)
      Fault(file + ": term \"flagname\"", "is '" + flag->second + "', not the language's code '" + lang.code + "'");
    if (flag != found->second.end() && !lang.flag.empty() && managelg::FlagPicture(flag->second) != lang.flag)
      Fault(file + ": term \"flagname\"", "is '" + flag->second + "', which shows " +
                                              managelg::FlagPicture(flag->second) + ", not the language's flag " +
                                              lang.flag);
    // Goes by category and not by the terms found; a category with no term returns early in
    // CheckOfflineSet, as CheckTermSets has already reported it.
    for (int c = 0; c < options.categories; ++c) CheckOfflineSet(lang, c);
  }

  void CheckSeedFile(const Language& lang, int category, const std::string& text) {
    const std::string file = "content/" + lang.code + "/category-" + std::to_string(category) + ".json";
    json doc = json::parse(text, nullptr, false);
    if (!doc.is_array()) {
      Fault(file, "is not a JSON array");
      return;
    }
    // The feed the service would send for it, read by the game's own reader.
    json feed = json::array();
    // Normal cards and duels are counted apart, and normalForTwo is a part of normal. A card with
    // players 2 that is no duel raises normal and normalForTwo, one with players 4 raises only
    // normal, and a duel raises only duels.
    std::size_t normal = 0, duels = 0, normalForTwo = 0;
    std::map<std::string, int> seen;
    for (std::size_t i = 0; i < doc.size(); ++i) {
      const json& r = doc[i];
      std::string where = file + ": challenge " + std::to_string(i);
      // The types are tested before any get, which would throw on a value of another type. An
      // entry that fails is neither counted nor put into the feed.
      if (!r.is_object() || !r.contains("question") || !r["question"].is_string() || !r.contains("title") ||
          !r["title"].is_string() || !r.contains("colortemp") || !r["colortemp"].is_number_integer() ||
          !r.contains("players") || !r["players"].is_number_integer()) {
        Fault(where, "needs a text \"title\" and \"question\" and whole numbers \"colortemp\" and \"players\"");
        continue;
      }
      const std::string question = r["question"].get<std::string>();
      const std::string title = r["title"].get<std::string>();
      where += " " + Quote(question);
      // Ids start at 1 while the findings count challenges from 0, so challenge 0 goes into the
      // feed as id 1.
      feed.push_back(
          {{"id", static_cast<int>(i) + 1}, {"colortemp", r["colortemp"]}, {"title", title}, {"question", question}});
      const long long colour = r["colortemp"].get<long long>();
      if (haveColours && (colour < 0 || static_cast<std::size_t>(colour) >= colours))
        Fault(where, "colortemp " + std::to_string(colour) + " is outside the colour table (" +
                         std::to_string(colours) + " colours)");
      const long long players = r["players"].get<long long>();
      if (players < 2) Fault(where, "\"players\" is " + std::to_string(players) + "; every card needs 2 or more");
      if (category == options.teamCategory && players > 2)
        Fault(where, "\"players\" is " + std::to_string(players) +
                         ", but a team game asks for 2, so this card is never dealt");
      if (title.find_first_not_of(" ") == std::string::npos) Fault(where, "empty title");
      CheckPlainTerm(where + " (title)", lang.name, title);
      if (HelperClass::IsDuelText(question)) {
        ++duels;
        if (players > 2)
          Fault(where, "a duel needs only its two players, but \"players\" is " + std::to_string(players));
      } else {
        ++normal;
        if (players <= 2) ++normalForTwo;
      }
      // emplace leaves an existing entry alone, so seen still holds the first position and a third
      // copy is also reported as a duplicate of the first.
      if (!seen.emplace(question, static_cast<int>(i)).second)
        Fault(where, "duplicate of challenge " + std::to_string(seen[question]) + " in this category");
      CheckCardText(where, lang.name, question, /*offline=*/false);
    }
    // Runs the rebuilt feed through the game's reader, which may reject it as a whole or skip
    // single lines; both end up as findings against the file.
    auto read = HelperClass::JsonHelper::getJsonArray<HelperClass::Chalenge>(feed.dump());
    if (!read.parsed)
      Fault(file, "the game's feed reader rejects it: " + read.error);
    else
      for (const auto& line : read.skipped) Fault(file, "the game's feed reader: " + line);
    if (normal < options.minNormalChallenges)
      Fault(file,
            std::to_string(normal) + " normal challenges, fewer than " + std::to_string(options.minNormalChallenges));
    if (normalForTwo < options.minTwoPlayerChallenges)
      Fault(file, std::to_string(normalForTwo) + " normal challenges for two players (\"players\" <= 2), fewer than " +
                      std::to_string(options.minTwoPlayerChallenges));
    if (duels < options.minDuelChallenges)
      Fault(file, std::to_string(duels) + " duel challenges, fewer than " + std::to_string(options.minDuelChallenges));
  }

  // A language with no seed files at all gets one finding for its folder; if only some are absent,
  // each missing category is named.
  void CheckSeedContent(const Language& lang) {
    auto files = data.contentFiles.find(lang.code);
    if (files == data.contentFiles.end() || files->second.empty()) {
      Fault("content/" + lang.code + "/", "missing: no seed content for " + lang.name);
      return;
    }
    for (int c = 0; c < options.categories; ++c) {
      auto f = files->second.find(c);
      if (f == files->second.end())
        Fault("content/" + lang.code + "/category-" + std::to_string(c) + ".json", "missing");
      else
        CheckSeedFile(lang, c, f->second);
    }
  }

  // The picker's list (objflags): one flag per language, in the table's order,
  // each naming its language, code, own name and picture as the table does.
  void CheckFlagList(const std::string& file, const tovalo::LayoutNode& list) {
    // Only direct children with data-language count as flags. The pointers refer into the layout
    // tree, which the caller keeps alive during the call.
    std::vector<const tovalo::LayoutNode*> flags;
    for (const auto& child : list.children)
      if (child.Has("data-language")) flags.push_back(&child);
    const std::string where = "layout/" + file + ": objflags";
    // Runs to the longer of the two lists, so missing and surplus flags both show up.
    for (std::size_t i = 0; i < std::max(flags.size(), options.languages.size()); ++i) {
      if (i >= flags.size()) {
        Fault(where, "has no flag for " + options.languages[i].name);
        continue;
      }
      const std::string named(flags[i]->Get("data-language"));
      // Compares by position, so one gap shifts what follows. For the table A, B, C and the flags
      // A, C, position 1 reports C standing where B belongs and position 2 reports no flag for C.
      if (i >= options.languages.size() || options.languages[i].name != named) {
        Fault(where + ": flag " + std::to_string(i) + " \"" + named + "\"",
              i < options.languages.size() ? "stands where the languages' table has " + options.languages[i].name
                                           : "is not a language the game ships");
        continue;
      }
      const Language& lang = options.languages[i];
      const std::string at = where + ": flag \"" + named + "\"";
      const tovalo::LayoutNode* button = FindTag(*flags[i], "button");
      const tovalo::LayoutNode* picture = FindTag(*flags[i], "img");
      const tovalo::LayoutNode* caption = FindTag(*flags[i], "span");
      // A missing button is reported here once; the later button tests check the pointer first, so
      // they neither read through null nor repeat the finding.
      if (!button || button->Get("data-click") != "clicklg(" + lang.name + ")")
        Fault(at, "has no button bound to clicklg(" + lang.name + ")");
      if (button && button->Get("lang") != lang.code) Fault(at, "its button's lang is not '" + lang.code + "'");
      // An empty native name or flag in the table means there is nothing to compare with, and that
      // check is left out.
      if (!lang.native.empty()) {
        if (button && button->Get("aria-label") != lang.native)
          Fault(at, "its button's aria-label is not the language's own name '" + lang.native + "'");
        if (!caption || caption->text != lang.native)
          Fault(at, "does not show the language's own name '" + lang.native + "'");
      }
      if (!lang.flag.empty() && (!picture || picture->Get("src") != lang.flag))
        Fault(at, "does not show the flag " + lang.flag);
    }
  }

  // Depth first and includes the node itself, so a flag element that is the button also counts.
  // The result points into the tree and is null when nothing matches.
  static const tovalo::LayoutNode* FindTag(const tovalo::LayoutNode& node, std::string_view tag) {
    if (node.tag == tag) return &node;
    for (const auto& child : node.children)
      if (const auto* found = FindTag(child, tag)) return found;
    return nullptr;
  }

  static const tovalo::LayoutNode* FindNamed(const tovalo::LayoutNode& node, std::string_view name) {
    if (node.Get("data-name") == name) return &node;
    for (const auto& child : node.children)
      if (const auto* found = FindNamed(child, name)) return found;
    return nullptr;
  }

  void CheckLayouts() {
    auto gameplay = data.layoutFiles.find("Gameplay.html");
    for (const auto& [name, html] : data.layoutFiles) {
      tovalo::LayoutNode root;
      std::string error;
      if (!tovalo::ParseHtmlLayout(html, root, &error)) {
        Fault("layout/" + name, error);
        continue;
      }
      if (gameplay != data.layoutFiles.end() && name == gameplay->first) {
        // This local table is the colour list and hides the TermTable member for the rest of the
        // block.
        auto table = ColourTable(root);
        colours = table.size();
        haveColours = !table.empty();
        if (!haveColours) Fault("layout/" + name, "no colour table (data-colscat)");
      }
      if (const tovalo::LayoutNode* flags = FindNamed(root, "objflags")) CheckFlagList(name, *flags);
      std::vector<std::pair<std::string, std::string>> named;
      CollectLayoutTerms(root, named);
      // Each term a layout names is looked up in every loaded language. Languages that failed to
      // load are passed over, as LoadLanguages has reported them.
      for (const auto& [attr, term] : named)
        for (const auto& lang : options.languages) {
          auto mine = terms.find(lang.name);
          if (mine == terms.end()) continue;
          auto t = mine->second.find(term);
          if (t == mine->second.end() || t->second.empty())
            Fault("layout/" + name + ": " + attr + " \"" + term + "\"", "has no text in i18n/" + lang.name + ".json");
        }
    }
    if (gameplay == data.layoutFiles.end()) Fault("layout/Gameplay.html", "missing: no colour table to check against");
  }

  // The order matters. LoadRules and LoadLanguages fill compiled, table and terms, and
  // CheckLayouts reads terms and sets the colour count; CheckLanguageTerms and CheckSeedContent
  // use all of these. Run earlier, the card checks would quietly skip the rules and the colour
  // range.
  void Run() {
    LoadRules();
    if (!LoadLanguages())
      Fault("i18n/" + options.referenceLanguage + ".json", "the reference language is missing or unreadable");
    CheckLayouts();
    CheckTermSets();
    for (const auto& lang : options.languages) {
      CheckLanguageTerms(lang);
      CheckSeedContent(lang);
    }
  }
};

}  // namespace

const std::vector<Language>& ShippedLanguages() {
  static const std::vector<Language> languages = [] {
    std::vector<Language> out;
    // The leading :: reaches the global ShippedLanguages; without it the name would mean this
    // function.
    for (const auto& l : ::ShippedLanguages::All())
      out.push_back({std::string(l.name), std::string(l.code), std::string(l.native), std::string(l.flag)});
    return out;
  }();
  return languages;
}

// Keeps every usable rule and drops the others. The error receives only the first problem, must be
// empty on entry for that to work, and may be null. A language whose rules are all dropped does
// not appear in the result.
std::map<std::string, std::vector<TextRule>> ParseRules(const std::string& text, std::string* error) {
  std::map<std::string, std::vector<TextRule>> out;
  auto fail = [&](const std::string& why) {
    if (error && error->empty()) *error = why;
  };
  json doc = json::parse(text, nullptr, false);
  if (!doc.is_object()) {
    fail("is not a JSON object of language -> rules");
    return out;
  }
  for (auto& [language, list] : doc.items()) {
    if (!list.is_array()) {
      fail("the rules of " + language + " are not an array");
      continue;
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
      const json& r = list[i];
      const std::string where = language + " rule " + std::to_string(i);
      // Once complete is false the && stops further access, so a field is read only after contains
      // and is_string have passed.
      bool complete = r.is_object();
      for (const char* field : {"pattern", "reason", "fails", "passes"})
        complete = complete && r.contains(field) && r[field].is_string() && !r[field].get<std::string>().empty();
      if (!complete) {
        fail(where + " needs the texts \"pattern\", \"reason\", \"fails\" and \"passes\"");
        continue;
      }
      TextRule rule{r["pattern"], r["reason"], r["fails"], r["passes"], ""};
      // "unless" may be absent, but if present it must be a text that is not empty. Otherwise the
      // whole rule is dropped, since without its exception it would catch more than it was written
      // for.
      if (r.contains("unless")) {
        if (!r["unless"].is_string() || r["unless"].get<std::string>().empty()) {
          fail(where + " has an \"unless\" that is not a text");
          continue;
        }
        rule.unless = r["unless"];
      }
      // The regex objects are built only to see whether the constructor throws, so that Compile
      // can later build them again without a handler.
      try {
        std::regex check(rule.pattern, kRuleSyntax);
        if (!rule.unless.empty()) std::regex also(rule.unless, kRuleSyntax);
      } catch (const std::regex_error& e) {
        fail(where + " " + Quote(rule.pattern) + " is not a regular expression: " + e.what());
        continue;
      }
      out[language].push_back(std::move(rule));
    }
  }
  return out;
}

std::vector<std::string> BrokenRules(const std::vector<TextRule>& rules, const std::string& text) {
  // Compiles the rules on each call, which suits single texts; the Checker keeps its compiled
  // rules instead. A malformed pattern in rules that did not come from ParseRules throws from
  // here.
  return Broken(Compile(rules), text);
}

// The #if lines read an undefined name as 0, but here the macro has to expand to a value for the
// code to compile.
bool HasServerRecogniser() { return TOVALO_CONTENT_CHECK_SERVER != 0; }

std::vector<Finding> Check(const DataSet& data, const Options& options) {
  // Positional: the values follow the order of the Checker's fields, so a field added or moved
  // there must be matched here.
  Checker checker{data, options, {}, {}, {}, 0, false, {}, {}};
  checker.Run();
  // A member is not moved on return by itself, so without std::move the whole list would be
  // copied.
  return std::move(checker.findings);
}

// Reads what is there and reports nothing: an unreadable file simply gets no entry, and the
// Checker turns that gap into a finding. Language files are keyed by the language's name, seed
// content by its code and category.
DataSet LoadTree(const std::string& root, const Options& options) {
  namespace fs = std::filesystem;
  DataSet data;
  std::string text;
  for (const auto& lang : options.languages) {
    if (ReadFile(fs::path(root) / "i18n" / (lang.name + ".json"), text)) data.languageFiles[lang.name] = text;
    for (int c = 0; c < options.categories; ++c)
      if (ReadFile(fs::path(root) / "content" / lang.code / ("category-" + std::to_string(c) + ".json"), text))
        data.contentFiles[lang.code][c] = text;
  }
  if (ReadFile(fs::path(root) / "tools" / "content_check" / "rules.json", text)) data.rulesFile = text;
  // With the error code a layout folder that cannot be opened gives an empty loop instead of an
  // exception, and CheckLayouts then reports Gameplay.html as missing.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(fs::path(root) / "layout", ec))
    if (entry.path().extension() == ".html" && ReadFile(entry.path(), text))
      data.layoutFiles[entry.path().filename().string()] = text;
  return data;
}

}  // namespace contentcheck
