// The engine on its own: routines and their waits, screens, objects, bindings.
#include <gtest/gtest.h>

#include <map>

#include "engine/Engine.h"
#include "platform/fake/FakePlatform.h"
#include "platform/native/HtmlLayout.h"
#include "support/InlineLayouts.h"

using namespace tovalo;

namespace {

// Points to the running test's event list. Probes write here even while they are destroyed, so it
// must be set before the first one exists and cleared only after the last is gone.
std::vector<std::string>* g_events = nullptr;

// Records its lifecycle, and runs whatever routine a test hands it.
class Probe : public Component {
 public:
  // Registers the handler the layouts bind with data-click, data-change and data-submit. It notes
  // two arguments, and one that is not given reads as empty text, which leaves a blank at the end
  // of the note.
  explicit Probe(GameObject& o) : Component(o) {
    Handler("poke", [this](const HandlerArgs& a) { Note("poke " + a.Text(0) + " " + a.Text(1)); });
  }
  ~Probe() override { Note("destroyed"); }
  void Note(const std::string& what) const { g_events->push_back(gameObject().name() + ":" + what); }
  void Awake() override { Note("awake"); }
  void Start() override { Note("start"); }
  void Update() override { Note("update"); }
};

// Keeps its root across loads as soon as it is created.
class SelfKeeper : public Probe {
 public:
  using Probe::Probe;
  // Asks to be kept while the screen is still being brought up and later roots may still wait for
  // their Awake, so the engine's set of roots changes in the middle of that work.
  void Awake() override {
    Probe::Awake();
    engine().KeepAcrossLoads(gameObject());
  }
};

// Gives every test its own fake platform, layouts and engine. Tests fill layouts.html, load a
// screen and step time by hand through Frame, so nothing depends on the real clock.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_events = &events;
    registry.Add<Probe>("Probe");
    registry.Add<SelfKeeper>("SelfKeeper");
    engine = std::make_unique<Engine>(platform.services(), layouts, registry);
  }
  void TearDown() override {
    // The engine goes first, because destroying it destroys the probes, and their destructors
    // still write through g_events.
    engine.reset();
    g_events = nullptr;
  }
  // The name must belong to an object that exists and has a Probe, since neither lookup is
  // checked.
  Probe& ProbeNamed(const std::string& name) { return *engine->Find(name)->GetComponent<Probe>(); }
  bool Has(const std::string& e) const { return std::find(events.begin(), events.end(), e) != events.end(); }

  std::vector<std::string> events;
  fake::Platform platform;
  InlineLayouts layouts;
  ComponentRegistry registry;
  // Declared last because it is built from the platform, the layouts and the registry, and members
  // are destroyed in reverse order.
  std::unique_ptr<Engine> engine;
};

// Has two roots, so one can be kept while the other is destroyed. "late" starts hidden and "tpl"
// is a template, so neither may wake when the screen loads.
const char* kScreenA = R"X(<body>
  <div data-name="root" data-component="Probe">
    <p data-name="label">Hello <b>x</b></p>
    <button data-name="btn" data-click="poke(3, 'a b')">Go</button>
    <div data-name="late" data-component="Probe" hidden></div>
    <ul data-name="list"><li data-name="one"></li><li data-name="two"></li></ul>
    <div data-name="tpl" data-template data-component="Probe"><span data-name="inner">t</span></div>
  </div>
  <div data-name="keeper" data-component="Probe"></div>
</body>)X";

const char* kScreenB = R"X(<body><div data-name="other" data-component="Probe"></div></body>)X";

}  // namespace

TEST_F(EngineTest, ScreenLifecycleAndObjects) {
  layouts.html = {{"A", kScreenA}, {"B", kScreenB}};
  engine->LoadScreen("A");
  EXPECT_TRUE(events.empty()) << "a load waits for the next frame";
  engine->Frame(0.016);
  EXPECT_TRUE(engine->layoutErrors().empty());
  // Creation at load for shown objects only; Start before the first Update.
  std::vector<std::string> first(events.begin(), events.end());
  // "late" and "tpl" are missing from the list because they are not shown. All Awake calls come
  // before the first Start, and all Start calls before the first Update.
  EXPECT_EQ(first, (std::vector<std::string>{"root:awake", "keeper:awake", "root:start", "keeper:start", "root:update",
                                             "keeper:update"}));
  // The label holds only its own text, without that of the nested bold element.
  EXPECT_EQ(engine->Find("label")->label()->text(), "Hello");
  EXPECT_EQ(engine->Find("list")->child(1)->name(), "two");
  EXPECT_FALSE(engine->Find("tpl")->activeInHierarchy());

  events.clear();
  engine->Find("late")->SetActive(true);
  // Awake runs inside SetActive, with no frame in between, while Start has not run yet.
  EXPECT_EQ(events, std::vector<std::string>{"late:awake"});

  // Templates are copied, shown, into a container, after its children.
  GameObject& copy = engine->Instantiate(*engine->Find("tpl"), engine->Find("list"));
  EXPECT_TRUE(copy.activeInHierarchy());
  // "one" and "two" take the indexes 0 and 1, so the copy comes third.
  EXPECT_EQ(copy.siblingIndex(), 2);
  EXPECT_EQ(copy.FindChild("inner")->label()->text(), "t");
  EXPECT_TRUE(Has("tpl:awake"));

  // Bound controls pass their arguments; a hidden or non-interactive one does nothing.
  events.clear();
  EXPECT_TRUE(engine->Find("btn")->button()->Click());
  // The quotes keep 'a b' together as one argument and are taken off before the handler sees it.
  EXPECT_EQ(events, std::vector<std::string>{"root:poke 3 a b"});
  engine->Find("btn")->button()->SetInteractable(false);
  EXPECT_FALSE(engine->Find("btn")->button()->Click());

  // Marked before the load, so the second root survives it while the first is destroyed.
  engine->KeepAcrossLoads(*engine->Find("keeper"));
  events.clear();
  engine->LoadScreen("B");
  engine->Frame(0.016);
  EXPECT_TRUE(Has("root:destroyed"));
  EXPECT_FALSE(Has("keeper:destroyed"));
  EXPECT_EQ(engine->Find("root"), nullptr);
  EXPECT_NE(engine->Find("keeper"), nullptr);
  EXPECT_TRUE(Has("other:start"));
  EXPECT_EQ(engine->screenName(), "B");
}

TEST_F(EngineTest, LayoutFaultsAreReported) {
  layouts.html = {{"Bad", R"X(<body><div data-component="Nope"></div>
      <div data-name="p" data-component="Probe"></div>
      <button data-name="b" data-click="missing(1)"></button></body>)X"}};
  engine->LoadScreen("Bad");
  engine->Frame(0.016);
  engine->LoadScreen("Absent");
  engine->Frame(0.016);
  // Errors add up over both loads: two from the first layout, then one for the screen that has no
  // layout. An unknown component or handler does not stop the rest of the screen from loading.
  ASSERT_EQ(engine->layoutErrors().size(), 3u);
  EXPECT_NE(engine->layoutErrors()[0].find("unknown component 'Nope'"), std::string::npos);
  EXPECT_NE(engine->layoutErrors()[1].find("missing(1)"), std::string::npos);
  EXPECT_NE(engine->layoutErrors()[2].find("Absent"), std::string::npos);
  EXPECT_EQ(engine->screenName(), "Bad") << "a screen that cannot load leaves the current one";
}

namespace {

// The request is shared, so it stays alive in the suspended routine. The log is only a reference,
// so it has to exist whenever the routine is resumed.
Routine Steps(std::vector<std::string>& log, std::shared_ptr<WebRequest> request) {
  log.push_back("first");
  co_await WaitForNextFrame();
  log.push_back("next frame");
  co_await WaitForEndOfFrame();
  log.push_back("end of frame");
  co_await WaitForSeconds(0.5);
  log.push_back("0.5 s");
  co_await WaitForFixedStep();
  log.push_back("fixed step");
  WebOutcome outcome = co_await WaitForRequest(request);
  log.push_back("answer " + outcome.body);
}

}  // namespace

TEST_F(EngineTest, RoutineWaits) {
  layouts.html = {{"B", kScreenB}};
  engine->LoadScreen("B");
  engine->Frame(0.1);
  Probe& p = ProbeNamed("other");
  std::vector<std::string> log;
  auto request = std::make_shared<WebRequest>("http://x/");
  p.StartCoroutine(Steps(log, request));
  EXPECT_EQ(log, std::vector<std::string>{"first"}) << "the first step runs inside the start";
  // A negative value means that no routine waits for a point in time. Waiting for a frame does not
  // count.
  EXPECT_LT(engine->scheduler().NextWakeIn(), 0) << "nothing waits on time yet";

  engine->Frame(0.1);  // t = 0.2
  EXPECT_EQ(log.back(), "end of frame") << "next frame, then end of that same frame";
  // The wait began at 0.2, so it ends at 0.7 with the full half second still to go.
  EXPECT_NEAR(engine->scheduler().NextWakeIn(), 0.5, 1e-9);
  engine->Frame(0.2);  // t = 0.4
  EXPECT_EQ(log.back(), "end of frame");
  engine->Frame(0.2);  // t = 0.6 >= 0.2 + 0.5? no: 0.6 < 0.7
  EXPECT_EQ(log.back(), "end of frame");
  EXPECT_NEAR(engine->scheduler().NextWakeIn(), 0.1, 1e-9) << "the page runs a frame then";
  engine->Frame(0.1);  // t = 0.7
  EXPECT_EQ(log.back(), "0.5 s");
  EXPECT_LT(engine->scheduler().NextWakeIn(), 0);
  // A fixed step needs more time than this frame brings, so the routine stays where it is until
  // the next frame adds enough.
  engine->Frame(0.01);  // less than one fixed step
  EXPECT_EQ(log.back(), "0.5 s");
  engine->Frame(0.02);
  EXPECT_EQ(log.back(), "fixed step");
  engine->Frame(0.1);
  EXPECT_EQ(log.back(), "fixed step") << "no answer yet";
  // Completing the request only stores the outcome. The routine is not resumed inside this call,
  // so its code runs at a known place in the frame.
  request->Complete({true, 200, "ok", ""});
  EXPECT_EQ(log.back(), "fixed step") << "an answer is taken up by the next frame";
  engine->Frame(0.1);
  EXPECT_EQ(log.back(), "answer ok");
  EXPECT_EQ(engine->scheduler().size(), 0u);
}

TEST_F(EngineTest, RoutinesDieWithTheirComponent) {
  layouts.html = {{"A", kScreenA}, {"B", kScreenB}};
  engine->LoadScreen("A");
  engine->Frame(0.1);
  std::vector<std::string> log;
  auto request = std::make_shared<WebRequest>("http://x/");
  ProbeNamed("root").StartCoroutine(Steps(log, request));
  // The routine has logged its first step and now waits for the next frame.
  EXPECT_EQ(engine->scheduler().size(), 1u);
  engine->LoadScreen("B");
  // The load destroys the root before waiting routines are resumed, so even "next frame" is not
  // logged.
  engine->Frame(0.1);
  EXPECT_EQ(engine->scheduler().size(), 0u);
  // An answer that arrives after the routine is gone must not bring it back.
  request->Complete({true, 200, "late", ""});
  engine->Frame(1);
  EXPECT_EQ(log, std::vector<std::string>{"first"});
}

namespace {
// Flattens the outcome into one text, as in "ok body||200": the result with the body, then the
// error, then the status, so a case can compare all of it at once.
Routine AwaitAnswer(std::vector<std::string>& log, std::shared_ptr<WebRequest> request) {
  WebOutcome outcome = co_await WaitForRequest(request);
  log.push_back((outcome.succeeded ? "ok " : "failed ") + outcome.body + "|" + outcome.error + "|" +
                std::to_string(outcome.status));
}
}  // namespace

TEST_F(EngineTest, AWaitedRequestIsGivenUpAtTheTimeLimitAndALateAnswerIsDropped) {
  layouts.html = {{"B", kScreenB}};
  engine->LoadScreen("B");
  engine->Frame(0.1);
  struct Case {
    const char* name;
    // Set a quarter second to either side of the limit, which is more than one step of the loop,
    // so rounding in the summed time cannot move an answer across it.
    double answerAt;  // seconds after the wait began; < 0: never
    std::vector<std::string> log;
    bool givenUp;
  } cases[] = {
      {"answer in time", kWebTimeLimitSeconds - 0.25, {"ok body||200"}, false},
      {"never", -1, {"failed |no answer within 5 s|0"}, true},
      {"answer too late", kWebTimeLimitSeconds + 0.25, {"failed |no answer within 5 s|0"}, true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> log;
    int stops = 0;
    auto request = std::make_shared<WebRequest>("http://x/");
    request->OnGiveUp([&] { ++stops; });
    ProbeNamed("other").StartCoroutine(AwaitAnswer(log, request));
    // Runs about a second past the limit, so the late answer really arrives after the request was
    // given up.
    for (double t = 0.1; t < kWebTimeLimitSeconds + 1; t += 0.1) {
      // The window is one step wide, so the answer is given once, just before the frame that
      // should take it up.
      if (c.answerAt >= 0 && t >= c.answerAt && t < c.answerAt + 0.1) request->Complete({true, 200, "body", ""});
      engine->Frame(0.1);
    }
    EXPECT_EQ(log, c.log) << c.name;
    EXPECT_EQ(request->givenUp(), c.givenUp) << c.name;
    // The callback has to run once for a request given up, and not at all for one answered in
    // time.
    EXPECT_EQ(stops, c.givenUp ? 1 : 0) << c.name << ": the platform is told to stop once";
    EXPECT_EQ(engine->scheduler().size(), 0u) << c.name;
  }
}

TEST(WebRequestAnswer, AnAnswerOverTheSizeLimitIsAFailure) {
  struct Case {
    std::size_t size;
    bool succeeded;
  } cases[] = {{0, true}, {kWebAnswerLimitBytes, true}, {kWebAnswerLimitBytes + 1, false}};
  // The limit itself is still accepted and one byte more is refused. An empty answer counts as a
  // success here, and it is left to the caller to judge it.
  for (const Case& c : cases) {
    WebRequest request("http://x/");
    request.Complete({true, 200, std::string(c.size, 'x'), ""});
    // A refused answer finishes the request too, so a routine waiting for it goes on with a
    // failure.
    EXPECT_TRUE(request.done());
    EXPECT_EQ(request.outcome().succeeded, c.succeeded) << c.size;
    EXPECT_EQ(request.outcome().body.size(), c.succeeded ? c.size : 0u) << "nothing of a refused answer is kept";
    EXPECT_EQ(request.outcome().error, c.succeeded ? "" : "the answer is larger than 4194304 bytes");
    // A second answer is ignored after a success and after a refusal alike.
    request.Complete({true, 200, "again", ""});
    EXPECT_NE(request.outcome().body, "again") << "the first answer stays";
  }
}

TEST(FormEncoding, FieldsInOrderAndEscaped) {
  EXPECT_EQ(EncodeForm({{"query", "SELECT a = 'x' AND b <= 3"}, {"rownbr", "5"}}),
            "query=SELECT+a+%3D+%27x%27+AND+b+%3C%3D+3&rownbr=5");
  // The letter é is escaped as its two UTF-8 bytes, C3 and A9. A real plus sign becomes %2B,
  // because a bare one stands for a blank.
  EXPECT_EQ(EncodeForm({{"q", "é&%+"}}), "q=%C3%A9%26%25%2B");
}

TEST_F(EngineTest, EditsEndInTheirBoundHandlerAndCaptionsComeFromTerms) {
  std::string error;
  ASSERT_TRUE(platform.localization.AddLanguage("English", R"({"Go": "Let's go"})", &error)) << error;
  // The language is in place before the screen loads, so its terms can already replace the
  // captions.
  platform.localization.SetCurrentLanguage("English");
  layouts.html = {{"E", R"X(<body><div data-name="root" data-component="Probe">
      <input data-name="field" data-change="poke(min)" data-submit="poke(enter)">
      <button data-name="go" data-click="poke"><span data-name="cap" data-term="Go">Go</span></button>
      <span data-name="plain" data-term="Absent">Fallback</span>
      <div data-name="notinput" data-change="poke"></div></div></body>)X"}};
  engine->LoadScreen("E");
  engine->Frame(0.016);
  EXPECT_EQ(engine->Find("cap")->label()->text(), "Let's go");
  EXPECT_EQ(engine->Find("plain")->label()->text(), "Fallback") << "the layout's text stands in for a missing term";
  // The single error is for the change binding on an element that is no input. The missing term is
  // not an error, because the layout's own text is used.
  ASSERT_EQ(engine->layoutErrors().size(), 1u);
  EXPECT_NE(engine->layoutErrors()[0].find("notinput"), std::string::npos);

  InputField& field = *engine->Find("field")->input();
  events.clear();
  field.SetText("7");
  EXPECT_TRUE(events.empty()) << "typing alone calls nothing";
  // Ending an edit calls the data-change binding and submitting calls data-submit, so the
  // arguments min and enter show which of the two ran.
  EXPECT_TRUE(field.EndEdit());
  EXPECT_EQ(events.back(), "root:poke min ");
  EXPECT_TRUE(field.Submit());
  EXPECT_EQ(events.back(), "root:poke enter ");
  // A hidden field refuses to end an edit, just as a hidden button refuses a click.
  engine->Find("field")->SetActive(false);
  EXPECT_FALSE(field.EndEdit());
}

TEST_F(EngineTest, ARootKeptInItsAwakeDoesNotCostTheNextRootItsAwake) {
  layouts.html = {{"K", R"X(<body><div data-name="first" data-component="SelfKeeper"></div>
    <div data-name="second" data-component="Probe"></div><div data-name="third" data-component="Probe"></div></body>)X"},
                  {"B", kScreenB}};
  engine->LoadScreen("K");
  engine->Frame(0.016);
  EXPECT_TRUE(Has("first:awake"));
  // "second" comes right after the root that is kept during its own Awake, so a walk by position
  // over a shrinking list would skip it.
  EXPECT_TRUE(Has("second:awake"));
  EXPECT_TRUE(Has("third:awake"));
  EXPECT_TRUE(Has("second:start"));
  engine->LoadScreen("B");
  engine->Frame(0.016);
  // "first" asked to be kept only from within its Awake, and that has to hold for the next load as
  // well.
  EXPECT_FALSE(Has("first:destroyed"));
  EXPECT_TRUE(Has("second:destroyed"));
  EXPECT_NE(engine->Find("first"), nullptr);
}
