// What the game asks of its platform. The browser build, the native test
// platform and anything else implement these; game code sees only this file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovalo {

// Persistent key-value store of 32-bit integers and texts.
class PreferenceStore {
 public:
  virtual ~PreferenceStore() = default;
  virtual bool HasKey(std::string_view key) const = 0;
  virtual std::int32_t GetInt(std::string_view key) const = 0;  // 0 when absent
  virtual void SetInt(std::string_view key, std::int32_t value) = 0;
  virtual std::string GetString(std::string_view key) const = 0;  // "" when absent
  virtual void SetString(std::string_view key, std::string_view value) = 0;
  virtual void DeleteKey(std::string_view key) = 0;
  // Same as SetString(key, GetString(key) + suffix); stores may do it without
  // copying the old text.
  virtual void AppendString(std::string_view key, std::string_view suffix) {
    SetString(key, GetString(key) + std::string(suffix));
  }
  // Whether the last write of key reached lasting storage; a full or blocked
  // storage keeps the value in memory only, for this run.
  virtual bool Kept(std::string_view key) const {
    (void)key;
    return true;
  }
};

// ---- Web requests -----------------------------------------------------------

struct FormField {
  std::string name;
  std::string value;
};
using Form = std::vector<FormField>;

// application/x-www-form-urlencoded body, fields in the given order.
std::string EncodeForm(const Form& form);

struct WebOutcome {
  bool succeeded = false;  // false on a network error or an HTTP status of 400 or above
  int status = 0;          // 0 when no answer came
  std::string body;        // UTF-8 text of the answer
  std::string error;       // the platform's error text when not succeeded
};

// A service that never answers, or answers without end, must not hold the game:
// a wait for a transfer (WaitForRequest) gives it up after this many seconds of
// game time, and an answer longer than this many bytes is refused. Either ends
// the transfer as failed, like a network error.
inline constexpr int kWebTimeLimitSeconds = 5;
inline constexpr std::size_t kWebAnswerLimitBytes = std::size_t{4} << 20;

// One transfer. The platform fills it in; a routine waiting on it resumes at
// the next frame after it is done.
class WebRequest {
 public:
  bool done() const { return done_; }
  bool givenUp() const { return givenUp_; }
  const WebOutcome& outcome() const { return outcome_; }
  const std::string& url() const { return url_; }
  // The platform's answer. One that comes after the request was given up is
  // dropped; one longer than kWebAnswerLimitBytes is a failure.
  void Complete(WebOutcome outcome);
  // Ends the transfer as failed with error (unless it is done) and tells the
  // platform to stop it.
  void GiveUp(std::string error);
  // What the platform does to stop the transfer when it is given up.
  void OnGiveUp(std::function<void()> stop) { stop_ = std::move(stop); }
  explicit WebRequest(std::string url) : url_(std::move(url)) {}

 private:
  std::string url_;
  bool done_ = false;
  bool givenUp_ = false;
  WebOutcome outcome_;
  std::function<void()> stop_;
};

class WebClient {
 public:
  virtual ~WebClient() = default;
  // Posts the form, URL-encoded, to url. No retry; the wait for the answer
  // has the time limit.
  virtual std::shared_ptr<WebRequest> PostForm(const std::string& url, const Form& form) = 0;
};

// ---- Localization -------------------------------------------------------------

class Localization {
 public:
  virtual ~Localization() = default;
  virtual bool HasTerm(std::string_view term) const = 0;
  // The term's text in the current language; "" when the term is missing.
  virtual std::string Term(std::string_view term) const = 0;
  virtual std::string CurrentLanguage() const = 0;
  // False when no such language is set up.
  virtual bool SetCurrentLanguage(std::string_view name) = 0;
  // The names of the languages that are set up ("English", "French", ...).
  virtual std::vector<std::string> Languages() const { return {}; }
};

// ---- Time, randomness, input ----------------------------------------------------

struct LocalDateTime {
  int year = 2000, month = 1, day = 1;  // month 1..12
  int hour = 0, minute = 0, second = 0;
  int weekday = 6;  // 0 Sunday .. 6 Saturday
};

class LocalClock {
 public:
  virtual ~LocalClock() = default;
  virtual LocalDateTime Now() const = 0;
  // The culture whose date texts the app writes and reads ("en-US", "de-DE").
  virtual std::string CultureName() const { return "en-US"; }
  // The culture's general form: short date followed by long time.
  virtual std::string FormatDateTime(const LocalDateTime& t) const;
  // nullopt when the text is not a date-time of the current culture.
  virtual std::optional<LocalDateTime> ParseDateTime(std::string_view text) const;
};

class Random {
 public:
  virtual ~Random() = default;
  // Uniform in [lo, hi); lo when hi <= lo.
  virtual int Range(int lo, int hi) = 0;
};

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Whether the key went down during the current frame.
  virtual bool GetKeyDown(char key) const = 0;
};

// ---- Operating-system services ------------------------------------------------

class Browser {
 public:
  virtual ~Browser() = default;
  virtual void OpenURL(const std::string& url) = 0;
};

class Notifications {
 public:
  virtual ~Notifications() = default;
  // The answer comes on the main thread, possibly later.
  virtual void RequestPermission(std::function<void(bool granted)> answer) = 0;
  virtual void Schedule(int id, const std::string& title, const std::string& body, std::int64_t delaySeconds) = 0;
  // Schedule with the platform's answer: whether the request was taken and, if
  // not, the platform's error text; on the main thread, possibly later. A
  // platform without an answer of its own reports success at once.
  using ScheduleAnswer = std::function<void(bool scheduled, const std::string& error)>;
  virtual void ScheduleWithAnswer(int id, const std::string& title, const std::string& body, std::int64_t delaySeconds,
                                  ScheduleAnswer answer) {
    Schedule(id, title, body, delaySeconds);
    if (answer) answer(true, std::string());
  }
  virtual void RemoveDelivered(int id) = 0;
  virtual void RemovePending(int id) = 0;
};

class Analytics {
 public:
  virtual ~Analytics() = default;
  virtual void CustomEvent(const std::string& name, const std::map<std::string, std::string>& values) = 0;
};

struct RgbImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // rows top to bottom, 3 bytes a pixel
};

// A capture that may finish frames later: a browser draws the page into a
// canvas asynchronously. Poll() once a frame until it says done.
struct PendingCapture {
  bool done = false;
  RgbImage image;
  std::function<void(PendingCapture&)> poll;
  bool Poll() {
    if (!done && poll) poll(*this);
    return done;
  }
};

class ScreenCapture {
 public:
  virtual ~ScreenCapture() = default;
  // The screen as it is now, delivered when ready (at once, or frames later).
  virtual std::shared_ptr<PendingCapture> BeginCaptureRGB24() = 0;
  // One object of the screen (by its id) drawn on its own; platforms that can
  // only read the whole screen give that.
  virtual std::shared_ptr<PendingCapture> BeginCaptureObjectRGB24(std::uint64_t objectId) {
    (void)objectId;
    return BeginCaptureRGB24();
  }
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual std::string DataFolder() const = 0;
  // False when the file could not be written.
  virtual bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) = 0;
  // Why the last WriteFile failed, in the platform's words ("" when it does not say).
  virtual std::string lastError() const { return {}; }
  // Hands a file to the system's share sheet where there is one (a browser's
  // Web Share with files), else saves it as WriteFile does under the data folder.
  // False when it could not even start (lastError says why).
  virtual bool ShareFile(const std::string& name, const std::vector<std::uint8_t>& bytes, const std::string& title) {
    (void)title;
    return WriteFile(DataFolder() + "/" + name, bytes);
  }
};

class DebugLog {
 public:
  virtual ~DebugLog() = default;
  virtual void Log(std::string_view line) = 0;
};

// A link that carries the group's own cards to another phone. The page packs
// the text into the address's fragment (compressed by the browser) and draws
// the link's QR code; the game says what goes in and judges what comes out.
struct SharedCards {
  enum class State { None, Text, Damaged, TooLong };
  State state = State::None;
  std::string text;  // State::Text: what the link carried, unpacked
};

class CardShare {
 public:
  virtual ~CardShare() = default;
  // Shows the link that carries text, and its QR code, on the panel.
  virtual void ShowLink(const std::string& text) = 0;
  // What the address of this run carried; State::None once taken.
  virtual SharedCards TakeShared() = 0;
};

enum class Orientation { Portrait, LandscapeLeft };

// Screen-wide settings the platform shows: orientation and global volume.
class Display {
 public:
  virtual ~Display() = default;
  virtual void SetOrientation(Orientation orientation) = 0;
  virtual void SetGlobalVolume(float volume) = 0;  // 0 silent .. 1 full
  // Whether the screen stays on while this screen shows (the layout's data-keep-awake).
  virtual void KeepAwake(bool on) { (void)on; }
};

// Every service, owned elsewhere; the engine hands these to components.
struct Services {
  PreferenceStore* prefs = nullptr;
  WebClient* web = nullptr;
  Localization* localization = nullptr;
  LocalClock* clock = nullptr;
  Random* random = nullptr;
  Keyboard* keyboard = nullptr;
  Browser* browser = nullptr;
  Notifications* notifications = nullptr;
  Analytics* analytics = nullptr;
  ScreenCapture* capture = nullptr;
  FileSystem* files = nullptr;
  DebugLog* log = nullptr;
  Display* display = nullptr;
  CardShare* share = nullptr;
};

}  // namespace tovalo
