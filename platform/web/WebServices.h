// The engine's services on the browser: localStorage, fetch, the page's
// language files, Date, crypto, key events, window.open, the Notification API,
// the console, and the page's screen and volume.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/MemoryPreferenceStore.h"
#include "engine/SeededRandom.h"
#include "engine/Services.h"
#include "engine/TermTable.h"

namespace tovalo::web {

// What the game stores, held in memory and written through to localStorage.
// Storage that throws (full, blocked) is logged once; the game plays on with
// what it has in memory.
class WebPreferenceStore : public PreferenceStore {
 public:
  // Reads every stored preference of the app.
  void LoadFromStorage();
  bool HasKey(std::string_view key) const override { return mem_.HasKey(key); }
  std::int32_t GetInt(std::string_view key) const override { return mem_.GetInt(key); }
  void SetInt(std::string_view key, std::int32_t value) override;
  std::string GetString(std::string_view key) const override { return mem_.GetString(key); }
  void SetString(std::string_view key, std::string_view value) override;
  void DeleteKey(std::string_view key) override;
  void AppendString(std::string_view key, std::string_view suffix) override;
  bool Kept(std::string_view key) const override { return unkept_.count(key) == 0; }

 private:
  void Write(std::string_view key);
  MemoryPreferenceStore mem_;
  std::set<std::string, std::less<>> unkept_;  // keys whose last write the storage refused
};

class WebClientFetch : public WebClient {
 public:
  std::shared_ptr<WebRequest> PostForm(const std::string& url, const Form& form) override;
  // An answer from fetch; unknown ids are ignored.
  void Finish(int id, bool ok, int status, const std::string& body, const std::string& error);

 private:
  int lastId_ = 0;
  std::map<int, std::shared_ptr<WebRequest>> pending_;
};

// The terms of the languages the app was built with; the current language is
// remembered across launches.
class WebLocalization : public Localization {
 public:
  // Loads the languages the page fetched and picks the current one: the
  // remembered one, else the browser's preferred languages, else English.
  void Load(DebugLog& log);
  bool HasTerm(std::string_view term) const override { return table_.HasTerm(term); }
  std::string Term(std::string_view term) const override { return table_.Term(term); }
  std::string CurrentLanguage() const override { return table_.CurrentLanguage(); }
  std::vector<std::string> Languages() const override { return table_.languages(); }
  bool SetCurrentLanguage(std::string_view name) override;
  // A language fetched after the start (the page brings the others then).
  void Add(const std::string& name, const std::string& json, DebugLog& log);

 private:
  void PickFirstLanguage();
  void ShowPageLanguage() const;
  TermTable table_;
};

class WebClock : public LocalClock {
 public:
  explicit WebClock(const Localization& localization) : localization_(&localization) {}
  LocalDateTime Now() const override;
  // The current language's culture, whose date texts the app writes and reads back.
  std::string CultureName() const override;

 private:
  const Localization* localization_;
};

class WebRandom : public Random {
 public:
  WebRandom();
  int Range(int lo, int hi) override { return seeded_.Range(lo, hi); }

 private:
  SeededRandom seeded_;
};

class WebKeyboard : public Keyboard {
 public:
  bool GetKeyDown(char key) const override { return down_.count(key) > 0; }
  void BeginFrame(std::set<char> down) { down_ = std::move(down); }

 private:
  std::set<char> down_;
};

class WebBrowser : public Browser {
 public:
  void OpenURL(const std::string& url) override;
};

class WebNotifications : public Notifications {
 public:
  void RequestPermission(std::function<void(bool granted)> answer) override;
  void Schedule(int id, const std::string& title, const std::string& body, std::int64_t delaySeconds) override;
  // Kept either way; refused when the browser does not allow notifications.
  void ScheduleWithAnswer(int id, const std::string& title, const std::string& body, std::int64_t delaySeconds,
                          ScheduleAnswer answer) override;
  void RemoveDelivered(int id) override;
  void RemovePending(int id) override;
  // The page's answer to a permission request, handed over at a frame's start.
  void Answer(int token, bool granted);

 private:
  int lastToken_ = 0;
  std::map<int, std::function<void(bool)>> waiting_;
};

// Events stay on the phone: written to the console.
class WebAnalytics : public Analytics {
 public:
  void CustomEvent(const std::string& name, const std::map<std::string, std::string>& values) override;
};

class WebCapture : public ScreenCapture {
 public:
  // The page as it is now, ready once the browser has drawn it.
  std::shared_ptr<PendingCapture> BeginCaptureRGB24() override;
  // One element of the page, drawn on its own.
  std::shared_ptr<PendingCapture> BeginCaptureObjectRGB24(std::uint64_t objectId) override;

 private:
  static std::shared_ptr<PendingCapture> Poll(int ticket);
};

// Written files are offered to the player as downloads.
class WebFiles : public FileSystem {
 public:
  std::string DataFolder() const override { return "/data"; }
  bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) override;
  std::string lastError() const override { return lastError_; }
  // The browser's share sheet with the file where it takes files, else a download.
  bool ShareFile(const std::string& name, const std::vector<std::uint8_t>& bytes, const std::string& title) override;

 private:
  std::string lastError_;
};

class ConsoleLog : public DebugLog {
 public:
  void Log(std::string_view line) override;
};

// The page packs and unpacks the link (share.js).
class WebCardShare : public CardShare {
 public:
  void ShowLink(const std::string& text) override;
  SharedCards TakeShared() override;
};

class WebDisplay : public Display {
 public:
  void SetOrientation(Orientation orientation) override;
  void SetGlobalVolume(float volume) override;
  void KeepAwake(bool on) override;
};

}  // namespace tovalo::web
