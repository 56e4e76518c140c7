// The page bridge: a frame's events in and its view changes out, as the page
// sends and reads them.
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "platform/fake/FakePlatform.h"
#include "platform/native/HtmlLayout.h"
#include "platform/web/PageBridge.h"
#include "support/InlineLayouts.h"

using namespace tovalo;
using namespace tovalo::web;

namespace {

std::vector<std::string>* g_calls = nullptr;

class Recorder : public Component {
 public:
  explicit Recorder(GameObject& o) : Component(o) {
    Handler("note", [](const HandlerArgs& a) { g_calls->push_back(a.Text(0)); });
  }
};

// A press that hides something for half a second, as the next card does.
class Hider : public Component {
 public:
  explicit Hider(GameObject& o) : Component(o) {
    Handler("hide", [this](const HandlerArgs&) { StartCoroutine(Hide()); });
  }
  Routine Hide() {
    co_await WaitForSeconds(0.5);
    ++shown;
  }
  int shown = 0;
};

// The focus changes the engine sends to the view, as "name=on".
class FocusView : public ViewSink {
 public:
  void OnViewChange(GameObject& o, const ViewEvent& e) override {
    if (e.change == ViewChange::Focus) sent.push_back(o.name() + (e.value ? "=on" : "=off"));
  }
  std::vector<std::string> sent;
};

}  // namespace

TEST(PageBridge, AFramesEventsReachTheirHandlersInThePagesOrder) {
  std::vector<std::string> calls;
  g_calls = &calls;
  fake::Platform platform;
  InlineLayouts layouts;
  ComponentRegistry registry;
  registry.Add<Recorder>("Recorder");
  layouts.html = {{"S", R"X(<body><div data-name="root" data-component="Recorder">
      <input data-name="field" data-change="note(changed)" data-submit="note(submitted)">
      <button data-name="add" data-click="note(added)">Add</button></div></body>)X"}};
  Engine engine(platform.services(), layouts, registry);
  engine.LoadScreen("S");
  engine.Frame(0.016);
  FocusView view;
  engine.SetViewSink(&view);
  GameObject* field = engine.Find("field");
  GameObject* add = engine.Find("add");
  auto lookup = [&](double id) -> GameObject* {
    for (GameObject* o : {field, add})
      if (static_cast<double>(o->id()) == id) return o;
    return nullptr;
  };
  std::vector<std::pair<int, bool>> permissions;
  const std::string f = std::to_string(field->id());
  const std::string b = std::to_string(add->id());

  std::string error;
  const auto events =
      ReadPageEvents(R"([["focus",)" + f + R"(,""],["key",0,"k"],["input",)" + f + R"(,"Ann"],["submit",)" + f +
                         R"(,""],["click",)" + b + R"(,""],["click",999,""],["permission",7,true],["input",)" + f +
                         R"(,"Ann 2"],["change",)" + f + R"(,""],["blur",)" + f + R"(,""]])",
                     error);
  EXPECT_EQ(error, "");
  ASSERT_EQ(events.size(), 10u);
  EXPECT_EQ(KeysOf(events), std::set<char>{'k'});
  DispatchPageEvents(engine, events, {lookup, [&](int t, bool g) { permissions.emplace_back(t, g); }});
  EXPECT_EQ(calls, (std::vector<std::string>{"submitted", "added", "changed"}))
      << "each handler in the page's order; an object no longer there is passed over";
  EXPECT_EQ(field->input()->text(), "Ann 2") << "the field's last text, typed before its change";
  EXPECT_EQ(engine.focused(), nullptr) << "focused, then left";
  // Told back, a focus the page reported late would pull it from where the user went since.
  EXPECT_EQ(view.sent, std::vector<std::string>{}) << "the page's own focus is not sent back to it";
  EXPECT_EQ(permissions, (std::vector<std::pair<int, bool>>{{7, true}}));
  g_calls = nullptr;
}

TEST(PageBridge, WhatIsNotAnEventListIsRefusedAndABadEntryLeftOut) {
  struct Case {
    const char* text;
    std::size_t events;
    bool error;
  };
  const Case cases[] = {
      {"", 0, false},
      {"[]", 0, false},
      {"[[\"click\",1,\"\"]", 0, true},                         // cut short
      {"{\"click\":1}", 0, true},                               // not a list
      {"[[\"click\",null,\"\"],[\"click\",2,\"\"]]", 1, true},  // an element the page had no id for
      {"[[\"click\",1]]", 0, true},
      {"[[\"input\",3,\"\\u00e9\\ud83c\\udf7b\"]]", 1, false},
      {"[[\"click\",1,\"\",-0.02]]", 1, false},  // with its moment
      {"[[\"click\",1,\"\",\"soon\"]]", 0, true},
      {"[[\"click\",1,\"\",0,0]]", 0, true},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto events = ReadPageEvents(c.text, error);
    EXPECT_EQ(events.size(), c.events) << c.text;
    EXPECT_EQ(!error.empty(), c.error) << c.text << ": " << error;
  }
  std::string error;
  EXPECT_EQ(ReadPageEvents(R"([["input",3,"\u00e9\ud83c\udf7b"]])", error)[0].text, "é🍻");
}

TEST(PageBridge, AFramesViewChangesLeaveInOrderAsOneText) {
  ViewBatch batch;
  EXPECT_TRUE(batch.empty());
  batch.Add("create", 5.0, 2, 0.0, 0.0, true);
  batch.Add("setText", 5.0, std::string("<b>Ann</b> \"vs\" Bob\n"));
  batch.Add("setHidden", 5.0, false);
  batch.Add("setText", 5.0, std::string("cut \xC3"));
  EXPECT_EQ(batch.size(), 4u);
  EXPECT_EQ(batch.Take(),
            R"([["create",5.0,2,0.0,0.0,true],["setText",5.0,"<b>Ann</b> \"vs\" Bob\n"],["setHidden",5.0,false],)"
            R"(["setText",5.0,"cut �"]])");
  EXPECT_TRUE(batch.empty()) << "taken once";
  EXPECT_EQ(batch.Take(), "[]");
}

TEST(PageBridge, APressStartsItsWaitsAtTheMomentItHappened) {
  fake::Platform platform;
  InlineLayouts layouts;
  ComponentRegistry registry;
  registry.Add<Hider>("Hider");
  layouts.html = {{"S", R"X(<body><div data-name="root" data-component="Hider">
      <button data-name="next" data-click="hide">Next</button></div></body>)X"}};
  Engine engine(platform.services(), layouts, registry);
  engine.LoadScreen("S");
  engine.Frame(1.0);
  const std::string next = std::to_string(engine.Find("next")->id());
  auto lookup = [&](double) { return engine.Find("next"); };
  struct Case {
    const char* at;  // the press, in seconds from the last frame
    double wakeIn;   // after a frame of 0.02 s
  };
  const Case cases[] = {
      {"", 0.48},         // no moment: the frame's start
      {",-0.1", 0.38},    // heard a tenth of a second late
      {",0.01", 0.49},    // between the frames
      {",-9", 0.23},      // at most a quarter second back
      {",0.5", 0.5},      // never past the frame's end
  };
  for (const Case& c : cases) {
    std::string error;
    const auto events = ReadPageEvents(R"([["click",)" + next + R"(,"")" + c.at + "]]", error);
    ASSERT_EQ(events.size(), 1u) << c.at << ": " << error;
    const double before = engine.time();
    DispatchPageEvents(engine, events, {lookup, nullptr}, 0.02);
    EXPECT_DOUBLE_EQ(engine.time(), before) << "the clock is the frame's again";
    engine.Frame(0.02);
    EXPECT_NEAR(engine.scheduler().NextWakeIn(), c.wakeIn, 1e-9) << c.at;
    engine.Frame(1.0);  // the hide ends before the next case
  }
  EXPECT_EQ(engine.Find("root")->GetComponent<Hider>()->shown, 5);
}
