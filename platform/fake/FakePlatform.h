// The in-memory platform the tests drive: nothing happens unless the test
// says so, and everything the game does to the outside is recorded.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/MemoryPreferenceStore.h"
#include "engine/Scene.h"
#include "engine/SeededRandom.h"
#include "engine/Services.h"
#include "engine/TermTable.h"

namespace tovalo::fake {

class Web : public WebClient {
 public:
  struct Post {
    std::string url;
    Form form;
    std::string body;  // the form as it would go on the wire
    std::shared_ptr<WebRequest> request;
  };

  std::shared_ptr<WebRequest> PostForm(const std::string& url, const Form& form) override;

  const std::vector<Post>& posts() const { return posts_; }
  const Post& last() const { return posts_.back(); }
  // Value of a field of a post; nullopt when the post lacks it.
  static std::optional<std::string> Field(const Post& post, std::string_view name);

  // Answers for post i (in order of posting). A post never answered stays pending.
  void Succeed(std::size_t i, std::string body, int status = 200);
  void FailNetwork(std::size_t i, std::string error = "Cannot connect to destination host");
  void FailStatus(std::size_t i, int status, std::string body = "");
  std::size_t pendingCount() const;

  // Answers every later post at once when it returns a value.
  using Responder = std::function<std::optional<WebOutcome>(const Post&)>;
  void SetResponder(Responder r) { responder_ = std::move(r); }

 private:
  std::vector<Post> posts_;
  Responder responder_;
};

class RecordedLog : public DebugLog {
 public:
  void Log(std::string_view line) override { lines_.emplace_back(line); }
  const std::vector<std::string>& lines() const { return lines_; }
  bool Contains(std::string_view line) const;
  std::size_t Count(std::string_view line) const;
  bool AnyStartsWith(std::string_view prefix) const;
  void Clear() { lines_.clear(); }

 private:
  std::vector<std::string> lines_;
};

class Clock : public LocalClock {
 public:
  LocalDateTime Now() const override { return now; }
  std::string CultureName() const override { return culture; }
  LocalDateTime now;
  std::string culture = "en-US";  // a test may switch, e.g. to "de-DE"
};

// Draws replayed from a script, then from a seeded source. Every call is kept
// with its bounds, so a test can check which draws were made.
class ScriptedRandom : public Random {
 public:
  explicit ScriptedRandom(std::uint32_t seed = 1) : seeded_(seed) {}
  int Range(int lo, int hi) override;
  void Script(std::vector<int> draws) { script_.insert(script_.end(), draws.begin(), draws.end()); }
  void Reseed(std::uint32_t seed) { seeded_ = SeededRandom(seed); }
  struct Call {
    int lo, hi, value;
  };
  const std::vector<Call>& calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }
  std::size_t scriptLeft() const { return script_.size(); }
  // Scripted values that fell outside the bounds they were drawn with.
  const std::vector<std::string>& errors() const { return errors_; }

 private:
  SeededRandom seeded_;
  std::deque<int> script_;
  std::vector<Call> calls_;
  std::vector<std::string> errors_;
};

class Keys : public Keyboard {
 public:
  bool GetKeyDown(char key) const override { return down.count(key) > 0; }
  std::set<char> down;  // cleared by the test between frames
};

class SystemBrowser : public Browser {
 public:
  void OpenURL(const std::string& url) override { opened.push_back(url); }
  std::vector<std::string> opened;
};

class Notifier : public Notifications {
 public:
  struct Scheduled {
    int id;
    std::string title, body;
    std::int64_t delaySeconds;
  };
  void RequestPermission(std::function<void(bool)> answer) override { pendingAnswers.push_back(std::move(answer)); }
  void Schedule(int id, const std::string& title, const std::string& body, std::int64_t delay) override {
    scheduled.push_back({id, title, body, delay});
    pending[id] = scheduled.back();
  }
  // The answer waits until the test gives it with Answer(i, ...), i in order of scheduling.
  void ScheduleWithAnswer(int id, const std::string& title, const std::string& body, std::int64_t delay,
                          ScheduleAnswer answer) override {
    Schedule(id, title, body, delay);
    scheduleAnswers.push_back(std::move(answer));
  }
  void Answer(std::size_t i, bool scheduledOk, const std::string& error = "") {
    if (i < scheduleAnswers.size() && scheduleAnswers[i]) std::exchange(scheduleAnswers[i], {})(scheduledOk, error);
  }
  void RemoveDelivered(int id) override { removedDelivered.push_back(id); }
  void RemovePending(int id) override {
    removedPending.push_back(id);
    pending.erase(id);
  }
  std::vector<std::function<void(bool)>> pendingAnswers;
  std::vector<Scheduled> scheduled;
  std::vector<ScheduleAnswer> scheduleAnswers;
  // What the device would still deliver: a later request under an id replaces the earlier one.
  std::map<int, Scheduled> pending;
  std::vector<int> removedDelivered, removedPending;
};

class Events : public Analytics {
 public:
  void CustomEvent(const std::string& name, const std::map<std::string, std::string>& values) override {
    events.emplace_back(name, values);
  }
  std::vector<std::pair<std::string, std::map<std::string, std::string>>> events;
};

class Capture : public ScreenCapture {
 public:
  // With framesLate > 0 a capture is ready only after that many polls, as in a browser.
  std::shared_ptr<PendingCapture> BeginCaptureRGB24() override {
    auto p = std::make_shared<PendingCapture>();
    p->poll = [this, left = framesLate, taken = image](PendingCapture& c) mutable {
      if (left-- > 0) return;
      c.image = taken;
      c.done = true;
    };
    return p;
  }
  RgbImage image;
  int framesLate = 0;
};

class Files : public FileSystem {
 public:
  std::string DataFolder() const override { return folder; }
  bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) override;
  std::string folder = "/data";
  std::string lastError() const override { return failWrites ? failReason : std::string(); }
  bool failWrites = false;
  std::string failReason = "Permission denied";
  std::map<std::string, std::vector<std::uint8_t>> written;
};

class Screen : public Display {
 public:
  void SetOrientation(Orientation o) override {
    orientation = o;
    orientations.push_back(o);
  }
  void SetGlobalVolume(float v) override { volume = v; }
  void KeepAwake(bool on) override { keptAwake = on; }
  bool keptAwake = false;
  Orientation orientation = Orientation::Portrait;
  std::vector<Orientation> orientations;
  float volume = 1;
};

// The link a test opened the game with, and the links the game showed.
class Share : public CardShare {
 public:
  void ShowLink(const std::string& text) override { shown.push_back(text); }
  SharedCards TakeShared() override { return std::exchange(opened, SharedCards{}); }
  SharedCards opened;
  std::vector<std::string> shown;
};

// The terms of every language, remembering the one the player chose the way a
// device keeps it between launches: LoadLanguages makes it current again.
class Terms : public TermTable {
 public:
  bool SetCurrentLanguage(std::string_view name) override {
    if (!TermTable::SetCurrentLanguage(name)) return false;
    remembered = std::string(name);
    return true;
  }
  std::string remembered;
};

// The view of a test: keeps what a screen would have shown, per object, so a
// test can ask what was played on it.
class RecordingView : public ViewSink {
 public:
  void OnScreenSwap(std::string_view screen) override { screens_.emplace_back(screen); }
  void OnCreated(GameObject& root) override;
  void OnDestroyed(GameObject& object) override;
  void OnViewChange(GameObject& object, const ViewEvent& event) override;

  // Animator calls on the object in order: "isShow=true", "trigger:switch", "play:FadeIn".
  std::vector<std::string> Played(const GameObject& object) const;
  // Clips the object's audio source played, in order.
  std::vector<std::string> Clips(const GameObject& object) const;
  const std::vector<std::string>& screens() const { return screens_; }
  bool Live(const GameObject& object) const { return live_.count(object.id()) > 0; }
  // Changes reported for objects the view was never told of (or told were gone).
  const std::vector<std::string>& strays() const { return strays_; }

 private:
  void AddLive(GameObject& object);
  std::vector<std::string> screens_;
  std::set<std::uint64_t> live_;
  std::map<std::uint64_t, std::vector<std::string>> played_, clips_;
  std::vector<std::string> strays_;
};

struct Platform {
  MemoryPreferenceStore prefs;
  Web web;
  Terms localization;
  Clock clock;
  ScriptedRandom random;
  Keys keyboard;
  SystemBrowser browser;
  Notifier notifications;
  Events analytics;
  Capture capture;
  Files files;
  RecordedLog log;
  Screen display;
  Share share;
  RecordingView view;

  Services services();
  // Loads every <Language>.json of folder, then moreLanguages as if the folder
  // held them too; false and *error on the first failure.
  bool LoadLanguages(const std::string& folder, std::string* error);
  std::map<std::string, std::string> moreLanguages;  // name -> JSON text
};

}  // namespace tovalo::fake
