// State the game holds and the page only shows: an animator's steps between
// states (the bottom bar open or closed) and whether a screen keeps the phone
// awake, both said by the layout.
#include <gtest/gtest.h>

#include "deck_support.h"
#include "engine/Engine.h"
#include "platform/fake/FakePlatform.h"
#include "support/InlineLayouts.h"

namespace {

// Inline layouts drive an engine on the fake platform, and the tests read back an animator's
// state, the calls the view sink recorded and the display's keep-awake flag. The first two tests
// take the step list in data-animator, once well formed and once malformed. The last two go on to
// the real screens through GameHarness and StartedGame, where taps on buttons must move the
// animator in the same way.
struct Rig {
  Rig() {
    engine = std::make_unique<tovalo::Engine>(platform.services(), layouts, registry);
    engine->SetViewSink(&platform.view);
  }
  // Each load a screen of its own: the engine keeps a layout once read.
  void Load(const std::string& html) {
    const std::string name = "S" + std::to_string(++loads);
    layouts.html[name] = html;
    engine->LoadScreen(name);
    engine->Frame(1.0 / 60);
  }
  int loads = 0;
  tovalo::fake::Platform platform;
  InlineLayouts layouts;
  tovalo::ComponentRegistry registry;
  // Declared last so that it is destroyed first: the engine is built on the services, layouts and
  // registry above it.
  std::unique_ptr<tovalo::Engine> engine;
};

}  // namespace

TEST(AnimatorSteps, ATriggerStepsThroughTheLayoutsStatesAndRoundAgain) {
  Rig r;
  r.Load(
      R"(<body><div data-name="a" data-animator="go:  one two   three"></div><div data-name="b" data-animator></div></body>)");
  ASSERT_TRUE(r.engine->layoutErrors().empty()) << r.engine->layoutErrors().front();
  tovalo::Animator& a = *r.engine->Find("a")->animator();
  EXPECT_EQ(a.state(), "one");
  std::vector<std::string> seen;
  // Four triggers over three states go to "two" and "three", wrap to "one" and reach "two" again.
  // The uneven spaces in the attribute must not count as states of their own.
  for (int i = 0; i < 4; ++i) {
    a.SetTrigger("go");
    seen.push_back(a.state());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"two", "three", "one", "two"}));
  a.SetTrigger("other");
  EXPECT_EQ(a.state(), "two") << "a trigger without steps leaves the state";
  a.Play("elsewhere");
  a.SetTrigger("go");
  EXPECT_EQ(a.state(), "one") << "from a state not in the steps, the first";
  // The view is told of each call, also of "other", which moved no state.
  EXPECT_EQ(r.platform.view.Played(*r.engine->Find("a")),
            (std::vector<std::string>{"trigger:go", "trigger:go", "trigger:go", "trigger:go", "trigger:other",
                                      "play:elsewhere", "trigger:go"}));

  tovalo::Animator& b = *r.engine->Find("b")->animator();
  b.SetTrigger("go");
  EXPECT_EQ(b.state(), "") << "a plain animator has no states of its own";
}

TEST(AnimatorSteps, AStepListThatCannotBeReadIsALayoutError) {
  // In turn: a name alone, a single state, no trigger name before the colon, and no colon at all.
  // Each gives exactly one error, and the animator still exists, with an empty state.
  for (const char* steps : {"go", "go: one", ": one two", "go one two"}) {
    Rig r;
    r.Load(std::string(R"(<body><div data-name="a" data-animator=")") + steps + R"("></div></body>)");
    ASSERT_EQ(r.engine->layoutErrors().size(), 1u) << steps;
    EXPECT_NE(r.engine->layoutErrors().front().find("data-animator"), std::string::npos) << steps;
    EXPECT_EQ(r.engine->Find("a")->animator()->state(), "") << steps;
  }
}

TEST(ScreenState, TheLayoutSaysWhichScreenKeepsThePhoneAwake) {
  Rig r;
  r.Load(R"(<body data-keep-awake><div data-name="a"></div></body>)");
  EXPECT_TRUE(r.platform.display.keptAwake);
  // The same engine loads a second layout, so the flag has to be taken back and not merely left
  // unset.
  r.Load(R"(<body><div data-name="a"></div></body>)");
  EXPECT_FALSE(r.platform.display.keptAwake);

  // The real screens: only the cards.
  GameHarness g;
  g.SetRoster({"Ann", "Bob"});
  for (const auto& [screen, awake] :
       {std::pair{"Player", false}, {"Level", false}, {"Gameplay", true}, {"Gameover", false}}) {
    g.Load(screen);
    EXPECT_EQ(g.platform.display.keptAwake, awake) << screen;
  }
}

TEST(ScreenState, TheBottomBarsOpenStateIsItsAnimatorsAndTheModesPanelClosesIt) {
  StartedGame g(Feed(30, 4));
  tovalo::Animator& bar = *g.Object("animbot").animator();
  EXPECT_EQ(bar.state(), "closed");
  std::vector<std::string> states;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(g.Click("btnbot"));
    states.push_back(bar.state());
  }
  EXPECT_EQ(states, (std::vector<std::string>{"open", "closed", "open"}));

  ASSERT_TRUE(g.Click("btnmoremode"));
  EXPECT_EQ(bar.state(), "open") << "the bar stays until the panel is up";
  g.Advance(0.6);
  ASSERT_TRUE(g.Shown("moremodeScreen"));
  EXPECT_EQ(bar.state(), "closed");
  EXPECT_EQ(g.Played("animbot"),
            (std::vector<std::string>{"trigger:switch", "trigger:switch", "trigger:switch", "play:closed"}));

  // Opened from a closed bar the panel plays nothing on it.
  ASSERT_TRUE(g.Click("btnmoreback"));
  // 1.2 seconds are 72 frames, enough for the panel to be gone before it is opened again.
  g.Advance(1.2);
  ASSERT_FALSE(g.Shown("moremodeScreen"));
  ASSERT_TRUE(g.Click("btnmoremode"));
  g.Advance(0.6);
  ASSERT_TRUE(g.Shown("moremodeScreen"));
  // Still the four calls from above: a bar that is already closed gets no second "play:closed".
  EXPECT_EQ(g.Played("animbot").size(), 4u);
}
