// A name is a name: whatever a player types goes into the cards, the duel
// intro and the roster as plain text, never as tags, placeholders or a turn of
// the writing direction.
#include <gtest/gtest.h>

#include <string>

#include "game/core/GameplayManager.h"
#include "setup_support.h"

namespace {

// U+2068 opens an isolated run and U+2069 closes it, so the writing direction of a name cannot
// reorder the text around it.
const std::string kOpen = "\u2068", kClose = "\u2069";

// A name as typed and as it must appear. The two differ only where the typed text holds direction
// controls, which are taken out; tags and placeholders stay letter for letter.
struct TypedName {
  const char* what;
  std::string typed;
  std::string shown;  // inside its plain run
};

const TypedName kNames[] = {
    {"bold tag", "<b>Ann</b>", "<b>Ann</b>"},
    {"colour tag", "<color=#FF0000>Ann</color>", "<color=#FF0000>Ann</color>"},
    {"second-player placeholder", "{Player2}", "{Player2}"},
    {"first-player placeholder", "{Player1}", "{Player1}"},
    {"sips, plural and letter", "{sips} sip(s) {AtoZ}", "{sips} sip(s) {AtoZ}"},
    {"format markers", "%s %a %d %n", "%s %a %d %n"},
    {"right-to-left override", "\u202Enna", "nna"},
    {"a closing isolate that would end the run", "Ann\u2069<b>", "Ann<b>"},
    {"every embedding, override and isolate", "\u2066\u2067\u2068x\u202A\u202B\u202C\u202D\u2069", "x"},
    {"right-to-left letters", "\u05D3\u05E0\u05D4", "\u05D3\u05E0\u05D4"},
};

// The gameplay screen with a pending download, for direct calls.
struct Cards : GameHarness {
  // Puts the roster straight into the manager, which exists only after Load. Seat 0 has the turn,
  // so the first name becomes {Player1}, and equal limits fix the amount at 2.
  explicit Cards(Roster roster) {
    Load("Gameplay");
    gm = GameplayManager::instance;
    gm->players = std::make_shared<Roster>(std::move(roster));
    gm->iUserSelected = 0;
    gm->iMinSip = 2;
    gm->iMaxSip = 2;
  }
  // Reads a name from the duel picture introDuelIndex selects, so getfinalstring must have run
  // with isDuel set before this is called.
  std::string DuelName(const char* which) {
    tovalo::GameObject& picture = *gm->duelPictureArray[static_cast<std::size_t>(gm->introDuelIndex)];
    return picture.FindChild(which)->label()->text();
  }
  GameplayManager* gm = nullptr;
};

}  // namespace

TEST(Names, GoIntoACardAndTheDuelIntroAsPlainText) {
  const std::string kTemplate = "<b>{Player1}</b> and {Player2}: {sips} sip(s)";
  for (const TypedName& n : kNames) {
    const std::string run = kOpen + n.shown + kClose;
    const std::string bob = kOpen + "Bob" + kClose;
    // Each name is tried in both seats, since {Player1} and {Player2} are filled separately.
    for (bool first : {true, false}) {
      Cards g(first ? Roster{n.typed, "Bob"} : Roster{"Bob", n.typed});
      g.gm->isDuel = true;
      const std::string text = g.gm->getfinalstring(kTemplate);
      const std::string& one = first ? run : bob;
      const std::string& two = first ? bob : run;
      // The template's own tags and placeholders still work around the names: its {sips} becomes
      // 2, while a player called "{sips} sip(s) {AtoZ}" keeps that text.
      EXPECT_EQ(text, "<b>" + one + "</b> and " + two + ": 2 sips") << n.what << (first ? " first" : " second");
      EXPECT_EQ(g.DuelName("player1"), one) << n.what;
      EXPECT_EQ(g.DuelName("player2"), two) << n.what;
    }
  }
}

TEST(Names, ShowAsTypedInTheRosterAndAreStoredAsTyped) {
  // The roster takes every "=" out of a name (it separates the stored names).
  auto entered = [](std::string text) {
    // Takes out every "=", so "<color=#FF0000>Ann</color>" is entered as
    // "<color#FF0000>Ann</color>".
    std::erase(text, '=');
    return text;
  };
  RosterScreen s;
  s.Open();
  std::string stored;
  for (const TypedName& n : kNames) {
    s.Add(n.typed);
    s.Frame();
    // The row is compared with the shown form and the store with the typed one: direction controls
    // are dropped for display only.
    EXPECT_EQ(s.Rows().back(), entered(n.shown)) << n.what;
    if (!stored.empty()) stored += "=";
    stored += entered(n.typed);
  }
  EXPECT_EQ(s.Stored(), stored) << "the store keeps every name as typed";
  s.Load("Player");
  // The reload splits the stored text again, so an "=" left in any name would give an extra row
  // here.
  ASSERT_EQ(s.Rows().size(), std::size(kNames));
  for (std::size_t i = 0; i < std::size(kNames); ++i)
    EXPECT_EQ(s.Rows()[i], entered(kNames[i].shown)) << kNames[i].what;
}

TEST(Names, TeamFieldsTakeNoLongerNamesThanTheRoster) {
  GameHarness g;
  g.Load("Player");
  // Taken from the roster's own layout, so a new length there must be followed by the team fields
  // on all three screens.
  const std::string roster(g.Object("fieldname").Attr("maxlength"));
  ASSERT_FALSE(roster.empty()) << "the roster's name field has a length";
  for (const char* screen : {"Level", "Gameplay", "Gameover"}) {
    g.SetRoster({"Ann", "Bob"});
    g.Load(screen);
    for (const char* field : {"inputteam1", "inputteam2"})
      EXPECT_EQ(g.Object(field).Attr("maxlength"), roster) << screen << " " << field;
  }
}
