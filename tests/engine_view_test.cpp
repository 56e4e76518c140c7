// What the engine tells a view that mirrors it: objects created whole and
// destroyed, screen swaps, stable ids, what each change was; and how layout
// bindings find their handler.
#include <gtest/gtest.h>

#include <map>

#include "engine/Engine.h"
#include "platform/fake/FakePlatform.h"
#include "platform/native/HtmlLayout.h"
#include "support/InlineLayouts.h"

using namespace tovalo;

namespace {

// Offers "go" and "shared"; a Sibling offers "shared" too.
class Offer : public Component {
 public:
  explicit Offer(GameObject& o) : Component(o) {
    // Handlers log the owner's name, not their own, so a test can tell which of several Offer
    // objects was bound to a click.
    Handler("go", [this](const HandlerArgs&) { calls.push_back(gameObject().name()); });
    Handler("shared", [this](const HandlerArgs&) { calls.push_back(gameObject().name()); });
  }
  // Main in kCards has an animator, so its record starts with "awake=true". The binding layouts
  // put Offer on elements without data-animator, hence the null check.
  void Awake() override {
    // Changes made while the screen wakes are reported: the objects are built.
    if (auto* a = gameObject().animator()) a->SetBool("awake", true);
  }
  // Shared by every Offer in the process, so calls outlive the engine that made them. The Rig
  // constructor clears the list; a test that skips Rig would see entries left by earlier ones.
  static inline std::vector<std::string> calls;
};

// Logs every call in one line each, so a test can read the order.
class Transcript : public ViewSink {
 public:
  void OnScreenSwap(std::string_view s) override { lines.push_back("swap " + std::string(s)); }
  void OnCreated(GameObject& root) override { lines.push_back("created " + root.name()); }
  void OnDestroyed(GameObject& o) override { lines.push_back("destroyed " + o.name()); }
  // Writes the change as its enum number followed by the event name. An event without a name
  // leaves a trailing space, as in the "change rows N " line expected below.
  void OnViewChange(GameObject& o, const ViewEvent& e) override {
    lines.push_back("change " + o.name() + " " + std::to_string(static_cast<int>(e.change)) + " " +
                    std::string(e.name));
  }
  std::vector<std::string> lines;
};

// The engine is declared last, so it is destroyed before the platform, layouts and registry it was
// built from. Keep that order when adding members.
struct Rig {
  Rig() {
    registry.Add<Offer>("Offer");
    engine = std::make_unique<Engine>(platform.services(), layouts, registry);
    // Views are set before any load, so the fake view hears of the first screen's objects from the
    // start. A test with its own sink replaces this one and must also do so before Load.
    engine->SetViewSink(&platform.view);
    Offer::calls.clear();
  }
  // Runs one frame after the load, so tests look at a screen that has been through a whole frame.
  void Load(const std::string& screen) {
    engine->LoadScreen(screen);
    engine->Frame(1.0 / 60);
  }
  fake::Platform platform;
  InlineLayouts layouts;
  ComponentRegistry registry;
  std::unique_ptr<Engine> engine;
};

// "row" is a template with its own animator and a child, so a copy can be checked as a small tree:
// one creation, two destructions, and an animation record of its own.
const char* kCards = R"X(<body data-orientation="landscape-left">
  <main data-name="main" data-component="Offer" data-animator>
    <p data-name="caption">Hi</p>
    <ul data-name="rows"></ul>
    <li data-name="row" data-template data-animator><span data-name="rowtext">r</span></li>
    <button data-name="btn" data-click="go">Go</button>
  </main>
</body>)X";

const char* kPortrait = R"X(<body data-orientation="portrait"><div data-name="p"></div></body>)X";

}  // namespace

TEST(EngineView, ObjectsReachTheViewWholeAndLeaveIt) {
  Rig r;
  Transcript t;
  r.engine->SetViewSink(&t);
  r.layouts.html = {{"Cards", kCards}, {"Plain", kPortrait}};
  r.Load("Cards");
  // One swap, one creation for the whole screen root, and nothing reported
  // while its objects were being built (no text, no children changes before).
  ASSERT_GE(t.lines.size(), 2u);
  EXPECT_EQ(t.lines[0], "swap Cards");
  EXPECT_EQ(t.lines[1], "created main");
  // rfind with position 0 matches only at the start of a line, so this counts the lines that begin
  // with "created". Objects below main must not get lines of their own.
  EXPECT_EQ(std::count_if(t.lines.begin(), t.lines.end(), [](auto& l) { return l.rfind("created", 0) == 0; }), 1);

  GameObject& rows = *r.engine->Find("rows");
  const std::uint64_t rowsId = rows.id();
  GameObject& tpl = *r.engine->Find("row");
  GameObject& copy = r.engine->Instantiate(tpl, &rows);
  EXPECT_NE(copy.id(), tpl.id());
  EXPECT_EQ(t.lines.back(), "created row") << "a copy reaches the view once, whole";
  // Drops the lines of the load and the copy, so that the comparison below can demand the exact
  // list.
  t.lines.clear();
  r.engine->Destroy(copy);
  // The frame lets the destruction go through before the transcript is read.
  r.engine->Frame(1.0 / 60);
  // The parent's children change comes first, then the destructions from the inside out: rowtext
  // before row. A view that mirrors the tree can thus drop a child while its parent is still
  // known.
  EXPECT_EQ(t.lines,
            (std::vector<std::string>{"change rows " + std::to_string(static_cast<int>(ViewChange::Children)) + " ",
                                      "destroyed rowtext", "destroyed row"}));
  EXPECT_EQ(r.engine->Find("rows")->id(), rowsId) << "ids stay with their object";

  t.lines.clear();
  r.Load("Plain");
  ASSERT_FALSE(t.lines.empty());
  // "created p" must be the last line even though Load also ran a frame: a fresh screen that
  // nobody touches reports no changes.
  EXPECT_EQ(t.lines.back(), "created p");
  EXPECT_NE(std::find(t.lines.begin(), t.lines.end(), "destroyed main"), t.lines.end());
  // Both iterators point into the same vector, so the smaller one is the earlier line.
  EXPECT_LT(std::find(t.lines.begin(), t.lines.end(), "destroyed main"),
            std::find(t.lines.begin(), t.lines.end(), "swap Plain"))
      << "the old screen is gone before the swap";
}

TEST(EngineView, ChangesSayWhatWasPlayedAndTheRecordLivesInTheTestView) {
  Rig r;
  r.layouts.html = {{"Cards", kCards}};
  r.Load("Cards");
  Animator& a = *r.engine->Find("main")->animator();
  a.SetBool("isShow", true);
  a.SetTrigger("switch");
  a.Play("FadeIn");
  // The fake view keeps the calls per object and in order: bools as name=value, triggers and plays
  // with a prefix. "awake=true" comes from Offer::Awake during the load, before the three calls
  // made here.
  EXPECT_EQ(r.platform.view.Played(*r.engine->Find("main")),
            (std::vector<std::string>{"awake=true", "isShow=true", "trigger:switch", "play:FadeIn"}));
  EXPECT_EQ(a.state(), "FadeIn");
  EXPECT_TRUE(a.GetBool("isShow"));
  // Every change the view heard was for an object it had been told of.
  GameObject& copy = r.engine->Instantiate(*r.engine->Find("row"), r.engine->Find("rows"));
  copy.animator()->Play("in");
  // The copy's record holds only its own play. It neither shares the template's record nor gets an
  // "awake" entry, since "row" carries no Offer.
  EXPECT_EQ(r.platform.view.Played(copy), std::vector<std::string>{"play:in"});
  EXPECT_EQ(r.platform.view.strays(), std::vector<std::string>{});
}

TEST(EngineView, TheLayoutSetsTheOrientationOnLoad) {
  Rig r;
  r.layouts.html = {
      {"Cards", kCards}, {"Plain", kPortrait}, {"Odd", R"(<body data-orientation="upside-down"></body>)"}};
  // The order of loads matters: Cards sets landscape, so Plain has something to change, and
  // Portrait is then what Odd must leave alone.
  r.Load("Cards");
  EXPECT_EQ(r.platform.display.orientation, Orientation::LandscapeLeft);
  r.Load("Plain");
  EXPECT_EQ(r.platform.display.orientation, Orientation::Portrait);
  r.Load("Odd");
  // An unknown orientation keeps the one in force and adds a layout error that quotes the bad
  // value.
  EXPECT_EQ(r.platform.display.orientation, Orientation::Portrait);
  ASSERT_FALSE(r.engine->layoutErrors().empty());
  EXPECT_NE(r.engine->layoutErrors().back().find("upside-down"), std::string::npos);
}

TEST(EngineBindings, TheNearestOwnerWinsAndTwoOwnersAreALayoutError) {
  struct Case {
    const char* label;
    const char* body;
    const char* expectCall;   // the object whose handler runs; "" when none binds
    const char* expectError;  // part of the layout error; "" when none
  };
  // The search goes outwards from the button and stops at the first ancestor that offers the name,
  // so "inner" hides "outer". Only when no ancestor offers it does the rest of the screen count,
  // and there a single owner is required. A tie binds nothing, whether on one object or across the
  // screen.
  const Case cases[] = {
      {"an ancestor offers it",
       R"(<body><div data-name="outer" data-component="Offer"><div data-name="inner" data-component="Offer">
            <button data-name="b" data-click="go">x</button></div></div></body>)",
       "inner", ""},
      {"one component elsewhere on the screen",
       R"(<body><div data-name="panel" data-component="Offer"></div><button data-name="b" data-click="go">x</button></body>)",
       "panel", ""},
      {"two components elsewhere on the screen",
       R"(<body><div data-name="p1" data-component="Offer"></div><div data-name="p2" data-component="Offer"></div>
            <button data-name="b" data-click="shared">x</button></body>)",
       "", "two components offer: Offer on 'p1', Offer on 'p2'"},
      {"two components on one ancestor",
       R"(<body><div data-name="both" data-component="Offer Offer"><button data-name="b" data-click="go">x</button></div></body>)",
       "", "two components offer"},
      {"nobody", R"(<body><button data-name="b" data-click="go">x</button></body>)", "", "which nothing handles"},
  };
  for (const Case& c : cases) {
    // A new Rig for each case empties Offer::calls and starts with no layout errors, so the exact
    // comparisons below see this case alone.
    Rig r;
    r.layouts.html = {{"S", c.body}};
    r.Load("S");
    const bool clicked = r.engine->Find("b")->button()->Click();
    // Tests the first character: an empty expectCall means that no handler may run and one layout
    // error must say why.
    if (*c.expectCall) {
      EXPECT_TRUE(clicked) << c.label;
      EXPECT_EQ(Offer::calls, std::vector<std::string>{c.expectCall}) << c.label;
      EXPECT_TRUE(r.engine->layoutErrors().empty()) << c.label;
    } else {
      EXPECT_FALSE(clicked) << c.label;
      // Has to be an ASSERT, because the next line reads element 0.
      ASSERT_EQ(r.engine->layoutErrors().size(), 1u) << c.label;
      EXPECT_NE(r.engine->layoutErrors()[0].find(c.expectError), std::string::npos)
          << c.label << ": " << r.engine->layoutErrors()[0];
    }
  }
}

TEST(EngineBindings, KeptObjectsDoNotAnswerForAnotherScreen) {
  Rig r;
  r.layouts.html = {{"A", R"(<body><div data-name="keeper" data-component="Offer"></div></body>)"},
                    {"B", R"(<body><button data-name="b" data-click="go">x</button></body>)"}};
  r.Load("A");
  // Without this the keeper would leave with screen A, and the test would only repeat the "nobody"
  // case.
  r.engine->KeepAcrossLoads(*r.engine->Find("keeper"));
  r.Load("B");
  // The keeper is alive and is the only Offer, so it would bind under the rule for a single owner
  // elsewhere if it counted as part of screen B. The click must fail and the binding be reported
  // instead.
  EXPECT_FALSE(r.engine->Find("b")->button()->Click());
  ASSERT_EQ(r.engine->layoutErrors().size(), 1u);
}
