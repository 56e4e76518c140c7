// The widgets the screens carry: the sound switch, the language picker and
// the daily warning panel.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/DateTime.h"
#include "game/screens/ManageSound.h"
#include "game/screens/managelg.h"
#include "setup_support.h"

using tovalo::GameObject;
using tovalo::LocalDateTime;

namespace {

// Taps on the sound switch, the flag list and the warning's button run against in-memory
// preferences, localization and clock, and the tests read back what was stored, shown and set on
// the display. The widgets take up their state as a screen loads, so a case puts its stored value
// or its clock time in place first and loads the screen after that. Relaunch plays the app being
// closed and started again: the preferences and the remembered language stay, while the engine and
// the terms are built anew. RosterScreen opens the Player screen, which holds the language list
// and the warning.
const char* kOn = "assets/ui/sound-on.svg";
const char* kOff = "assets/ui/sound-off.svg";

LocalDateTime At(int y, int mo, int d, int h, int mi, int s = 0) {
  LocalDateTime t{y, mo, d, h, mi, s, 0};
  return tovalo::FromLocalSeconds(tovalo::ToLocalSeconds(t));  // with its weekday
}

std::string Picture(GameHarness& g, const std::string& name) { return g.Object(name).image()->picture(); }

// A language beside the real ones, with its flag name and nothing else.
std::string OnlyFlag(const std::string& flagname) { return R"({"flagname": ")" + flagname + R"("})"; }

}  // namespace

// ---- Sound switch ----

TEST(SoundSwitch, StoredValueTapsVolumeAndPicture) {
  struct Case {
    // No value means that the key is absent, which is not the same as a stored 0: absent starts
    // with the sound on, 0 with it off.
    std::optional<int> stored;
    int taps;
    int storedAfter;
    float volume;
    const char* picture;
  } cases[] = {
      {std::nullopt, 0, 1, 1.0f, kOn},  // first launch: on, and 1 is written at once
      {0, 0, 0, 0.0f, kOff},
      {1, 0, 1, 1.0f, kOn},
      {2, 0, 0, 0.0f, kOff},  // only 1 is on; the refresh rewrites the damage
      {-1, 0, 0, 0.0f, kOff},
      {1, 1, 0, 0.0f, kOff},
      {0, 1, 1, 1.0f, kOn},
      {std::nullopt, 2, 1, 1.0f, kOn},  // two taps bring back the first state
      {0, 2, 0, 0.0f, kOff},
      {2, 2, 0, 0.0f, kOff},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "stored " << (c.stored ? std::to_string(*c.stored) : "absent") << ", taps "
                                    << c.taps);
    GameHarness g;
    if (c.stored) g.platform.prefs.SetInt("vyk1sound", *c.stored);
    // Neither 0 nor 1, so the volume found at the end must have been set by the load or by a tap.
    g.platform.display.volume = 0.5f;
    g.Load("Gameover");
    // A tap flips on and off, not the stored number. With 2 stored, the load makes it 0, the first
    // tap 1 and the second 0 again.
    for (int i = 0; i < c.taps; ++i) ASSERT_TRUE(g.Click("btnsoundswitch"));
    ASSERT_TRUE(g.platform.prefs.HasKey("vyk1sound"));
    EXPECT_EQ(g.platform.prefs.GetInt("vyk1sound"), c.storedAfter);
    EXPECT_EQ(g.platform.display.volume, c.volume);
    EXPECT_EQ(Picture(g, "btnsoundswitch"), c.picture);
  }
}

TEST(SoundSwitch, SetSpriteChangesOnlyThePicture) {
  GameHarness g;
  g.platform.prefs.SetInt("vyk1sound", 0);
  g.Load("Gameover");
  auto* sound = g.Object("btnsoundswitch").GetComponent<ManageSound>();
  ASSERT_NE(sound, nullptr);
  // Counted after the load, which may write on its own account. An equal count later shows that
  // SetSprite wrote nothing, not even the value already there.
  const std::size_t writes = g.platform.prefs.writeCount();

  sound->SetSprite(true);
  EXPECT_EQ(Picture(g, "btnsoundswitch"), kOn);
  EXPECT_EQ(g.platform.prefs.GetInt("vyk1sound"), 0);
  EXPECT_EQ(g.platform.prefs.writeCount(), writes);
  EXPECT_EQ(g.platform.display.volume, 0.0f);
  EXPECT_TRUE(g.platform.log.Contains("set sprite, sound bool : True"));
  EXPECT_TRUE(g.platform.log.Contains("sound is on"));

  // The state is still off: a tap turns it on, not off.
  ASSERT_TRUE(g.Click("btnsoundswitch"));
  EXPECT_EQ(g.platform.prefs.GetInt("vyk1sound"), 1);
  EXPECT_EQ(g.platform.display.volume, 1.0f);
  // Picture and state now differ the other way round: the picture says off while the volume has to
  // stay at 1.
  sound->SetSprite(false);
  EXPECT_EQ(Picture(g, "btnsoundswitch"), kOff);
  EXPECT_TRUE(g.platform.log.Contains("set sprite, sound bool : False"));
  EXPECT_TRUE(g.platform.log.Contains("sound is off"));
  EXPECT_EQ(g.platform.display.volume, 1.0f);
}

TEST(SoundSwitch, EveryScreenCarriesItAndTheChoiceHoldsAcrossScreens) {
  GameHarness g;
  g.Load("Gameover");
  ASSERT_TRUE(g.Click("btnsoundswitch"));  // off
  for (const char* screen : {"Player", "Level", "Gameplay", "Gameover"}) {
    SCOPED_TRACE(screen);
    // Set anew before each load, so that every screen has to bring the volume down to 0 itself and
    // cannot just inherit it from the one before.
    g.platform.display.volume = 0.7f;
    g.Load(screen);
    EXPECT_TRUE(g.engine->layoutErrors().empty()) << g.engine->layoutErrors().front();
    GameObject& sw = g.Object("btnsoundswitch");
    ASSERT_NE(sw.GetComponent<ManageSound>(), nullptr);
    EXPECT_TRUE(sw.button()->bound());
    EXPECT_TRUE(sw.activeInHierarchy());
    EXPECT_EQ(Picture(g, "btnsoundswitch"), kOff);
    EXPECT_EQ(g.platform.display.volume, 0.0f);
  }
}

// ---- Language picker ----

TEST(LanguagePicker, TwoTapsLeaveTheListAsItWas) {
  RosterScreen s;
  s.Open();
  EXPECT_TRUE(s.engine->layoutErrors().empty()) << s.engine->layoutErrors().front();
  EXPECT_FALSE(s.Shown("objflags"));
  ASSERT_TRUE(s.Click("btnlanguage"));
  EXPECT_TRUE(s.Shown("objflags"));
  ASSERT_TRUE(s.Click("btnlanguage"));
  EXPECT_FALSE(s.Shown("objflags"));
}

TEST(LanguagePicker, OffersTheLanguagesTheLocalizationHas) {
  RosterScreen s;
  s.platform.moreLanguages["French"] = OnlyFlag("fr");
  // The harness loaded its languages when it was built; the added French comes in with the load
  // that Relaunch does.
  s.Relaunch();
  s.Open();
  const std::vector<std::string> known = s.platform.localization.Languages();
  GameObject& flags = s.Object("objflags");
  std::size_t offered = 0;
  for (std::size_t i = 0; i < flags.childCount(); ++i) {
    GameObject& flag = *flags.child(i);
    const std::string language(flag.Attr("data-language"));
    ASSERT_FALSE(language.empty()) << flag.name();
    const bool isKnown = std::find(known.begin(), known.end(), language) != known.end();
    EXPECT_EQ(flag.activeSelf(), isKnown) << language;
    // The loop goes over flags, so it cannot notice a language that has none. The sum can: it
    // equals the number of known languages only if each of them was met.
    offered += isKnown;
  }
  EXPECT_EQ(flags.childCount(), 12u);
  EXPECT_EQ(offered, known.size()) << "every language set up has its flag";
  EXPECT_TRUE(s.Object("flagFrench").activeSelf());
  EXPECT_TRUE(s.Object("flagEnglish").activeSelf());

  // A language that arrives while the screen is up is offered when the list opens.
  if (s.Object("flagGerman").activeSelf()) return;  // already shipped
  ASSERT_TRUE(s.platform.localization.AddLanguage("German", OnlyFlag("de"), nullptr));
  // Adding a language does not touch the flags on the screen; the tap that opens the list brings
  // them up to date.
  EXPECT_FALSE(s.Object("flagGerman").activeSelf());
  ASSERT_TRUE(s.Click("btnlanguage"));
  EXPECT_TRUE(s.Object("flagGerman").activeInHierarchy());
}

TEST(LanguagePicker, ALocalizationThatDoesNotListItsLanguagesOffersEveryFlag) {
  // Terms and the current language, but no list of languages.
  class Unlisted : public tovalo::Localization {
   public:
    explicit Unlisted(tovalo::Localization& inner) : inner_(inner) {}
    // These four calls go on to the wrapped localization, so terms and the current language stay
    // real. The list of languages is not passed on.
    bool HasTerm(std::string_view t) const override { return inner_.HasTerm(t); }
    std::string Term(std::string_view t) const override { return inner_.Term(t); }
    std::string CurrentLanguage() const override { return inner_.CurrentLanguage(); }
    bool SetCurrentLanguage(std::string_view n) override { return inner_.SetCurrentLanguage(n); }

   private:
    // Only a reference, so the wrapped localization must outlive this object.
    tovalo::Localization& inner_;
  };
  RosterScreen s;
  Unlisted unlisted(s.platform.localization);
  tovalo::Services services = s.platform.services();
  services.localization = &unlisted;
  // An engine gets its services when it is built, so the changed set needs a new engine, made
  // before the screen is opened.
  s.engine = std::make_unique<tovalo::Engine>(services, s.layouts, s.registry);
  s.Open();
  GameObject& flags = s.Object("objflags");
  // An empty list would pass the loop below without checking anything.
  ASSERT_EQ(flags.childCount(), 12u);
  for (std::size_t i = 0; i < flags.childCount(); ++i)
    EXPECT_TRUE(flags.child(i)->activeSelf()) << flags.child(i)->name();
}

TEST(LanguagePicker, ALanguageSetUpAfterTheScreenStartedIsOfferedWhenTheListOpens) {
  RosterScreen s;
  // English alone at first, as in a browser that fetches the other languages later.
  std::string error;
  // Drops the languages the harness loaded. The object itself stays the same one, so the engine
  // built on it sees the new contents.
  s.platform.localization = tovalo::fake::Terms();
  ASSERT_TRUE(s.platform.localization.AddLanguage("English", R"({"flagname": "en"})", &error)) << error;
  ASSERT_TRUE(s.platform.localization.SetCurrentLanguage("English"));
  s.Open();
  EXPECT_FALSE(s.Object("flagPolish").activeSelf());
  ASSERT_TRUE(s.platform.localization.AddLanguage("Polish", R"({"flagname": "pl"})", &error)) << error;
  ASSERT_TRUE(s.Click("btnlanguage"));
  EXPECT_TRUE(s.Object("flagPolish").activeSelf());
  ASSERT_TRUE(s.Click("btnflagPolish"));
  s.Frame();
  EXPECT_EQ(s.platform.localization.CurrentLanguage(), "Polish");
}

TEST(LanguagePicker, EachFlagMakesItsOwnLanguageCurrent) {
  RosterScreen s;
  // Every language of the list, set up with its flag name.
  const char* codes[][2] = {{"English", "en"}, {"French", "fr"}, {"Spanish", "es"},   {"Italian", "it"},
                            {"Swedish", "sv"}, {"Danish", "da"}, {"Dutch", "nl"},     {"Finnish", "fi"},
                            {"German", "de"},  {"Polish", "pl"}, {"Norwegian", "no"}, {"Russian", "ru"}};
  // English is left as the harness loads it; the others get an entry that holds just the flag
  // name.
  for (auto& [name, code] : codes)
    if (std::string(name) != "English") s.platform.moreLanguages[name] = OnlyFlag(code);
  s.Relaunch();
  // One harness serves all twelve languages, so each choice starts from the one before it. The
  // first pass picks English while it is already current.
  for (auto& [name, code] : codes) {
    SCOPED_TRACE(name);
    s.Open();
    ASSERT_TRUE(s.Click("btnlanguage"));
    ASSERT_TRUE(s.Click(std::string("btnflag") + name));
    s.Frame();
    EXPECT_EQ(s.platform.localization.CurrentLanguage(), name);
    // The path is made from the flag name, as "en" gives assets/flag/en.svg. The button and the
    // flag's own image in the list must both show it.
    EXPECT_EQ(Picture(s, "btnlanguage"), managelg::FlagPicture(code));
    EXPECT_EQ(Picture(s, std::string("imgflag") + name), managelg::FlagPicture(code));
  }
}

TEST(LanguagePicker, ChosenLanguageReloadsPlayerAndIsCurrentOnTheNextLaunch) {
  RosterScreen s;
  s.platform.moreLanguages["French"] = R"({"flagname": "fr", "Add": "Ajouter"})";
  s.Relaunch();
  s.Open();
  EXPECT_EQ(s.platform.localization.CurrentLanguage(), "English");
  EXPECT_EQ(Picture(s, "btnlanguage"), "assets/flag/en.svg");
  EXPECT_EQ(s.Text("txtadd"), "Add");
  // The typed text marks the old screen: if the field is empty later, the screen was really built
  // again and not just given new texts.
  s.Type("fieldname", "half typed");
  ASSERT_TRUE(s.Click("btnlanguage"));
  ASSERT_TRUE(s.Click("btnflagFrench"));
  EXPECT_EQ(s.platform.localization.CurrentLanguage(), "French");
  // The language is already current before this frame; the checks on the new screen wait until it
  // has run.
  s.Frame();
  EXPECT_EQ(s.engine->screenName(), "Player");
  EXPECT_EQ(s.Text("txtadd"), "Ajouter") << "every text is built again";
  EXPECT_EQ(s.Object("fieldname").input()->text(), "") << "the screen is a new one";
  EXPECT_FALSE(s.Shown("objflags"));
  EXPECT_EQ(Picture(s, "btnlanguage"), "assets/flag/fr.svg");

  // Only the remembered name is carried over. The terms are loaded afresh, French among them
  // because the platform still lists it.
  s.Relaunch();
  s.Open();
  EXPECT_EQ(s.platform.localization.CurrentLanguage(), "French");
  EXPECT_EQ(s.Text("txtadd"), "Ajouter");
  EXPECT_EQ(Picture(s, "btnlanguage"), "assets/flag/fr.svg");
}

TEST(LanguagePicker, UnknownLanguageKeepsTheCurrentOneAndReloadsPlayerAllTheSame) {
  RosterScreen s;
  s.Open();
  s.Type("fieldname", "half typed");
  // Called directly, because no flag in the list carries this name.
  s.Object("btnlanguage").GetComponent<managelg>()->clicklg("Klingon");
  s.Frame();
  EXPECT_EQ(s.platform.localization.CurrentLanguage(), "English");
  EXPECT_TRUE(s.platform.log.Contains("language not set up: Klingon"));
  EXPECT_EQ(s.engine->screenName(), "Player");
  EXPECT_EQ(s.Object("fieldname").input()->text(), "");
  EXPECT_TRUE(s.engine->layoutErrors().empty());
  // A new run would bring the unknown name back if it had been remembered.
  s.Relaunch();
  s.Open();
  EXPECT_EQ(s.platform.localization.CurrentLanguage(), "English");
}

TEST(LanguagePicker, FlagNameWithoutAPictureLeavesTheButtonWithout) {
  // Only a flag name with a shipped picture gives a path. An unknown code, an empty or absent name
  // and one that points out of the flag folder all leave the picture empty, without a layout error
  // or a log line.
  struct Case {
    const char* json;
    const char* picture;
  } cases[] = {
      {R"({"flagname": "fr"})", "assets/flag/fr.svg"},
      {R"({"flagname": "tlh"})", ""},  // no such flag is shipped
      {R"({"flagname": ""})", ""},
      {R"({})", ""},
      {R"({"flagname": "../../index"})", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    RosterScreen s;
    s.platform.moreLanguages["Test"] = c.json;
    // Relaunch carries this name over, so the test language is current without a tap on a flag,
    // and the list has none for it.
    s.platform.localization.remembered = "Test";
    s.Relaunch();
    ASSERT_EQ(s.platform.localization.CurrentLanguage(), "Test");
    // Cleared so that the search below sees just the lines that opening the screen adds.
    s.platform.log.Clear();
    s.Open();
    EXPECT_EQ(Picture(s, "btnlanguage"), c.picture);
    EXPECT_TRUE(s.engine->layoutErrors().empty()) << s.engine->layoutErrors().front();
    EXPECT_FALSE(s.platform.log.AnyStartsWith("layout")) << "nothing is reported";
  }
}

// ---- Warning panel ----

TEST(Warning, ShownUnlessConfirmedThatSameDay) {
  // The panel stays away only if the stored text is exactly today's date in the form 2026-06-15.
  // The same day written 6/15/2026, or with one space after it, still shows the panel.
  struct Case {
    const char* name;
    std::optional<std::string> stored;
    bool storedAsNumber;
    bool shown;
  } cases[] = {
      {"never confirmed", std::nullopt, false, true},
      {"confirmed today", "2026-06-15", false, false},
      {"confirmed yesterday", "2026-06-14", false, true},
      {"confirmed a year ago today", "2025-06-15", false, true},
      {"another date form", "6/15/2026", false, true},
      {"a trailing space", "2026-06-15 ", false, true},
      {"garbage", "\xff\xfe", false, true},
      {"a number under the key", "20260615", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RosterScreen s;
    s.platform.clock.now = At(2026, 6, 15, 12, 0);
    // Puts a number where a text is expected. It must count as no confirmation, even though its
    // digits spell today's date.
    if (c.stored && c.storedAsNumber) s.platform.prefs.SetInt("dateLastWaring", std::stoi(*c.stored));
    if (c.stored && !c.storedAsNumber) s.platform.prefs.SetString("dateLastWaring", *c.stored);
    s.Open();
    EXPECT_TRUE(s.engine->layoutErrors().empty()) << s.engine->layoutErrors().front();
    GameObject* panel = s.engine->Find("objwarning");
    // The panel may be gone altogether, which counts as not shown. Shown would report a missing
    // object as a failure, so the pointer is tested here.
    EXPECT_EQ(panel != nullptr && panel->activeInHierarchy(), c.shown);
    if (c.shown) EXPECT_EQ(s.Text("txtwarning"), s.platform.localization.Term("Warning text"));
  }
}

TEST(Warning, ConfirmedAt2359ShowsAgainAfterMidnight) {
  RosterScreen s;
  s.platform.clock.now = At(2026, 6, 15, 23, 59);
  s.Open();
  ASSERT_NE(s.engine->Find("objwarning"), nullptr);
  ASSERT_TRUE(s.Click("btnwarningok"));
  EXPECT_EQ(s.platform.prefs.GetString("dateLastWaring"), "2026-06-15");
  EXPECT_FALSE(s.Shown("objwarning")) << "gone at once";
  // The tap hides the panel at once, but the object can still be found until a frame has run.
  s.Frame();
  EXPECT_EQ(s.engine->Find("objwarning"), nullptr);

  // The last second of the day of the confirmation, so the panel still has to stay away.
  s.platform.clock.now = At(2026, 6, 15, 23, 59, 59);
  s.Load("Player");
  EXPECT_EQ(s.engine->Find("objwarning"), nullptr) << "the same day: removed when the screen loads";

  // Barely a minute after the confirmation, but on a new date: the calendar day decides, not a
  // span of 24 hours.
  s.platform.clock.now = At(2026, 6, 16, 0, 0, 1);
  s.Relaunch();
  s.Open();
  ASSERT_NE(s.engine->Find("objwarning"), nullptr);
  EXPECT_TRUE(s.Shown("objwarning"));
  EXPECT_EQ(s.platform.prefs.GetString("dateLastWaring"), "2026-06-15") << "only a confirmation writes";
}
