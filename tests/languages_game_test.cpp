// One game per language and category, dealt from that language's seed content
// as the service would send it, and one from its offline set: every card's
// finished text has its names, its sip amount and the sip word in the form the
// amount asks for.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>

#include "deck_support.h"

namespace {

struct WordForms {
  const char* token;  // as the seed content writes it
  const char* one;    // after 1
  const char* few;    // after 2 to 4
  const char* many;   // after 5 or more
};

struct LanguageCase {
  const char* name;
  const char* code;
  std::vector<WordForms> words;
};

// The sip words of each language and how a native speaker writes them after a number.
// Each language's plural marker also works after any other counted word ("{sips} squat(s)").
const LanguageCase kLanguages[] = {
    {"English", "en", {{"sip(s)", "sip", "sips", "sips"}, {"(s)", "", "s", "s"}}},
    {"French", "fr", {{"gorgée(s)", "gorgée", "gorgées", "gorgées"}, {"(s)", "", "s", "s"}}},
    {"Spanish", "es", {{"trago(s)", "trago", "tragos", "tragos"}, {"(s)", "", "s", "s"}}},
    {"Italian", "it", {{"sorsi(o)", "sorso", "sorsi", "sorsi"}, {"i(o)", "o", "i", "i"}}},
    {"Swedish", "sv", {{"klunk(ar)", "klunk", "klunkar", "klunkar"}, {"(ar)", "", "ar", "ar"}}},
    {"Danish", "da", {{"slurk(e)", "slurk", "slurke", "slurke"}, {"(e)", "", "e", "e"}}},
    {"Dutch", "nl", {{"slok(ken)", "slok", "slokken", "slokken"}, {"(ken)", "", "ken", "ken"}}},
    {"Finnish", "fi", {{"huikka(a)", "huikka", "huikkaa", "huikkaa"}, {"(a)", "", "a", "a"}}},
    {"German", "de", {{"Schlucke", "Schluck", "Schlücke", "Schlücke"}, {"(e)", "", "e", "e"}}},
    {"Polish",
     "pl",
     {{"łyk(-ów)", "łyk", "łyki", "łyków"}, {"łyki(-ów)", "łyk", "łyki", "łyków"}, {"(-i/-ów)", "", "i", "ów"}}},
    {"Norwegian", "no", {{"slurk(er)", "slurk", "slurker", "slurker"}, {"(er)", "", "er", "er"}}},
    {"Russian", "ru", {{"глотков(ок/ка)", "глоток", "глотка", "глотков"}, {"раз(а)", "раз", "раза", "раз"}}},
};

const char* const kRoster[] = {"Ann", "Bob", "Cy", "Dee"};
// The sip amount of the game in category-screen category lvl.
const int kSipsByCategory[] = {1, 2, 5, 3, 9};

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string EscapeRegex(const std::string& text) {
  static const std::string special = R"(\^$.|?*+()[]{})";
  std::string out;
  for (char c : text) {
    if (special.find(c) != std::string::npos) out += '\\';
    out += c;
  }
  return out;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The finished text a template must become at sips, as a pattern: names are
// any player, the letter any capital.
std::regex Expected(const LanguageCase& lang, std::string text, int sips) {
  for (const auto& w : lang.words) ReplaceAll(text, w.token, sips == 1 ? w.one : sips <= 4 ? w.few : w.many);
  ReplaceAll(text, "{sips}", std::to_string(sips));
  std::string pattern = EscapeRegex(text);
  // Each name is a plain run of its own (U+2068 ... U+2069).
  std::string names = "\u2068(Ann|Bob|Cy|Dee)\u2069";
  ReplaceAll(pattern, EscapeRegex("{Player1}"), names);
  ReplaceAll(pattern, EscapeRegex("{Player2}"), names);
  ReplaceAll(pattern, EscapeRegex("{AtoZ}"), "[A-Z]");
  return std::regex(pattern);
}

// Plays one game of category lvl at a fixed sip amount from the download
// answer body, until every challenge in normal and duels has been dealt.
void PlayGame(const LanguageCase& lang, int lvl, int sips, const std::string& body, const std::set<std::string>& normal,
              const std::set<std::string>& duels) {
  GameHarness g;
  ASSERT_TRUE(g.platform.localization.SetCurrentLanguage(lang.name));
  GameData::Category(lvl);
  g.SetRoster({kRoster[0], kRoster[1], kRoster[2], kRoster[3]});
  g.platform.prefs.SetInt("tovalomin", sips);
  g.platform.prefs.SetInt("tovalomax", sips);
  g.Load("Gameplay");
  GameplayManager* gm = GameplayManager::instance;
  ASSERT_NE(gm, nullptr);
  g.platform.web.Succeed(0, body);
  g.Frame();
  ASSERT_EQ(gm->listChalenge.size(), normal.size()) << "the game did not take the challenges";

  std::set<std::string> seenNormal, seenDuels;
  const std::size_t maxCards = 4 * (normal.size() + duels.size());
  for (std::size_t card = 0; card < maxCards && (seenNormal.size() < normal.size() || seenDuels.size() < duels.size());
       ++card) {
    if (card > 0) {
      g.Advance(0.6);
      gm->clickNext();
    }
    const std::string question = gm->chalengeCurrent.question;
    const std::string shown = gm->tmpdare->text();
    (duels.count(question) ? seenDuels : seenNormal).insert(question);
    EXPECT_TRUE(std::regex_match(shown, Expected(lang, question, sips)))
        << "card " << card << "\n  template: " << question << "\n  shown:    " << shown;
    for (const char* left : {"{", "}", "%s", "%a"})
      EXPECT_EQ(shown.find(left), std::string::npos) << left << " left in: " << shown;
  }
  EXPECT_EQ(seenNormal.size(), normal.size()) << "not every normal challenge was dealt";
  EXPECT_EQ(seenDuels.size(), duels.size()) << "not every duel was dealt";
}

class LanguageGame : public testing::TestWithParam<LanguageCase> {};

TEST_P(LanguageGame, EveryCardOfEveryCategoryIsFinished) {
  const LanguageCase& lang = GetParam();
  for (int lvl = 0; lvl < 5; ++lvl) {
    const int sips = kSipsByCategory[lvl];
    const int server = GameplayManager::ServerCategory(lvl);
    const std::string file =
        std::string(TOVALO_SOURCE_DIR) + "/content/" + lang.code + "/category-" + std::to_string(server) + ".json";
    SCOPED_TRACE(file + " at " + std::to_string(sips) + " sip(s)");
    nlohmann::json seed = nlohmann::json::parse(ReadText(file), nullptr, false);
    ASSERT_TRUE(seed.is_array()) << "no seed content";

    // What the service sends for four players: the cards four can play.
    nlohmann::json feed = nlohmann::json::array();
    std::set<std::string> normal, duels;
    for (const auto& r : seed) {
      if (r.value("players", 2) > 4) continue;
      feed.push_back({{"id", static_cast<int>(feed.size()) + 1},
                      {"colortemp", r["colortemp"]},
                      {"title", r["title"]},
                      {"question", r["question"]}});
      const std::string q = r["question"];
      (q.find("vs") != std::string::npos ? duels : normal).insert(q);
    }
    ASSERT_GT(normal.size(), 20u);
    ASSERT_GE(duels.size(), 2u);
    PlayGame(lang, lvl, sips, feed.dump(), normal, duels);
  }
}

TEST_P(LanguageGame, EveryOfflineCardIsFinished) {
  const LanguageCase& lang = GetParam();
  const std::string file = std::string(TOVALO_SOURCE_DIR) + "/i18n/" + lang.name + ".json";
  nlohmann::json terms = nlohmann::json::parse(ReadText(file), nullptr, false);
  ASSERT_TRUE(terms.is_object()) << file;
  for (int lvl = 0; lvl < 5; ++lvl) {
    const int sips = kSipsByCategory[lvl];
    const std::string key = "content" + std::to_string(GameplayManager::ServerCategory(lvl));
    SCOPED_TRACE(file + ": " + key + " at " + std::to_string(sips) + " sip(s)");
    std::string set = terms.value(key, "");
    ReplaceAll(set, "%s", "{Player1}");
    ReplaceAll(set, "%a", "{Player2}");
    std::set<std::string> normal;
    std::stringstream pieces(set);
    for (std::string piece; std::getline(pieces, piece, '&');) {
      const std::size_t second = piece.find('_', piece.find('_') + 1);
      ASSERT_NE(second, std::string::npos) << piece;
      normal.insert(piece.substr(second + 1));
    }
    ASSERT_GE(normal.size(), 12u);
    // An empty answer: the game falls back to the offline set of the language.
    PlayGame(lang, lvl, sips, "", normal, {});
  }
}

INSTANTIATE_TEST_SUITE_P(SeedContent, LanguageGame, testing::ValuesIn(kLanguages),
                         [](const testing::TestParamInfo<LanguageCase>& info) { return std::string(info.param.name); });

}  // namespace
