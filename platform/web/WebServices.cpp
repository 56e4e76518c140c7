/*
 * Carries the engine's services over to the page's calls and keeps on this side the little state
 * they need. Posts and permission questions wait in maps under rising numbers; the page hands the
 * number back, and Finish or Answer takes the entry out before running it, so a repeated answer
 * finds nothing. Captures work the other way round and are polled by ticket. Preferences are read
 * from memory and written through to the page, and the current language decides both the page's
 * language tag and the clock's culture.
 */
#include "WebServices.h"

#include <emscripten/val.h>

#include <string_view>
#include <variant>

#include "PageCalls.h"
#include "game/core/ShippedLanguages.h"

namespace tovalo::web {

using emscripten::val;

// ---- Preferences --------------------------------------------------------------

void WebPreferenceStore::LoadFromStorage() {
  // Fills mem_ directly rather than through SetInt and SetString, which would write every loaded
  // entry straight back to storage.
  val entries = page::PrefsLoad();
  const int n = entries["length"].as<int>();
  for (int i = 0; i < n; ++i) {
    val e = entries[i];
    std::string key = e[0].as<std::string>();
    std::string type = e[1].as<std::string>();
    if (type == "i")
      mem_.SetInt(key, static_cast<std::int32_t>(e[2].as<double>()));
    else
      mem_.SetString(key, e[2].as<std::string>());
  }
}

// Brings the storage in line with what mem_ holds now, so callers change mem_ first. A key that
// memory no longer has is deleted from the page, and that counts as kept.
void WebPreferenceStore::Write(std::string_view key) {
  const std::string k(key);
  auto it = mem_.entries().find(key);
  bool kept = true;
  if (it == mem_.entries().end()) {
    page::PrefsDelete(k);
  } else if (const auto* i = std::get_if<std::int32_t>(&it->second)) {
    kept = page::PrefsWrite(k, "i", std::to_string(*i));
  } else {
    kept = page::PrefsWrite(k, "s", std::get<std::string>(it->second));
  }
  // A refused key stays marked until a later write or delete of it goes through. Until then
  // AppendString will not add to the outdated text in storage.
  if (kept)
    unkept_.erase(k);
  else
    unkept_.insert(k);
}

void WebPreferenceStore::SetInt(std::string_view key, std::int32_t value) {
  mem_.SetInt(key, value);
  Write(key);
}

void WebPreferenceStore::SetString(std::string_view key, std::string_view value) {
  mem_.SetString(key, value);
  Write(key);
}

void WebPreferenceStore::DeleteKey(std::string_view key) {
  mem_.DeleteKey(key);
  Write(key);
}

// The done lists grow by one id a tap: only the id crosses, as long as the storage
// holds the text it is added to (else it is written whole, as any other write).
void WebPreferenceStore::AppendString(std::string_view key, std::string_view suffix) {
  auto it = mem_.entries().find(key);
  // Must be worked out before mem_ changes, since the append itself can create the entry. With
  // "3," stored, adding "7," sends just "7,"; if the last write was refused, Write sends the whole
  // "3,7,".
  const bool held = it != mem_.entries().end() && std::holds_alternative<std::string>(it->second) && Kept(key);
  mem_.AppendString(key, suffix);
  if (!held || !page::PrefsAppend(std::string(key), std::string(suffix))) Write(key);
}

// ---- Web requests -------------------------------------------------------------

std::shared_ptr<WebRequest> WebClientFetch::PostForm(const std::string& url, const Form& form) {
  auto request = std::make_shared<WebRequest>(url);
  const int id = ++lastId_;
  // Registered before the page is called, so the id is already known when its answer arrives. The
  // give-up handler below holds this object by pointer, so it has to outlive requests that can
  // still be given up.
  pending_[id] = request;
  // A given-up transfer stops reading at once; its answer would be dropped anyway.
  request->OnGiveUp([this, id] {
    pending_.erase(id);
    page::FetchAbort(id);
  });
  page::FetchPost(id, url, EncodeForm(form), static_cast<double>(kWebAnswerLimitBytes));
  return request;
}

void WebClientFetch::Finish(int id, bool ok, int status, const std::string& body, const std::string& error) {
  auto it = pending_.find(id);
  // An id that was given up or already answered is no longer in the map, and its answer is
  // dropped.
  if (it == pending_.end()) return;
  // Taken out of the map before Complete runs, so code reacting to the answer can post again
  // without disturbing this entry.
  auto request = std::move(it->second);
  pending_.erase(it);
  // Without this, giving up a request that has its answer would still send an abort for it.
  request->OnGiveUp({});
  request->Complete(WebOutcome{ok, status, body, error});
}

// ---- Localization ---------------------------------------------------------------

void WebLocalization::Load(DebugLog& log) {
  val files = page::LanguageFiles();
  val names = val::global("Object").call<val>("keys", files);
  const int n = names["length"].as<int>();
  for (int i = 0; i < n; ++i) {
    std::string name = names[i].as<std::string>();
    Add(name, files[name].as<std::string>(), log);
  }
  // Comes after the loop so that the pick can choose among the languages just added.
  PickFirstLanguage();
  ShowPageLanguage();
}

// Sets the table directly and not through SetCurrentLanguage, so a language guessed from the
// browser is not stored as if the player had chosen it. The first browser tag that matches a
// shipped language the table accepts wins: if the first tag matches none and the second does, the
// second is used.
void WebLocalization::PickFirstLanguage() {
  const std::string remembered = page::StoredLanguage();
  if (!remembered.empty() && table_.SetCurrentLanguage(remembered)) return;
  val preferred = page::PreferredLanguages();
  const int m = preferred["length"].as<int>();
  for (int i = 0; i < m; ++i) {
    const ShippedLanguage* info = ShippedLanguages::ByBrowserTag(preferred[i].as<std::string>());
    if (info && table_.SetCurrentLanguage(info->name)) return;
  }
  table_.SetCurrentLanguage("English");
}

// The page's lang attribute follows the language (screen readers, hyphenation).
void WebLocalization::ShowPageLanguage() const {
  const ShippedLanguage* info = ShippedLanguages::ByName(table_.CurrentLanguage());
  page::PageLanguage(std::string(info ? info->PageTag() : "en"));
}

void WebLocalization::Add(const std::string& name, const std::string& json, DebugLog& log) {
  std::string why;
  // A reason is logged even when the language was accepted, so problems in a usable file still
  // show up.
  if (!table_.AddLanguage(name, json, &why) || !why.empty()) log.Log("i18n/" + name + ".json: " + why);
}

bool WebLocalization::SetCurrentLanguage(std::string_view name) {
  // A name the table refuses leaves the stored language and the page's tag as they were.
  if (!table_.SetCurrentLanguage(name)) return false;
  page::StoreLanguage(std::string(name));
  ShowPageLanguage();
  return true;
}

// ---- Clock, randomness, keys ------------------------------------------------------

LocalDateTime WebClock::Now() const {
  // One call brings all seven fields, so they belong to the same moment; separate calls around
  // midnight could mix two days.
  val t = page::Now();
  LocalDateTime out;
  out.year = t[0].as<int>();
  out.month = t[1].as<int>();
  out.day = t[2].as<int>();
  out.hour = t[3].as<int>();
  out.minute = t[4].as<int>();
  out.second = t[5].as<int>();
  out.weekday = t[6].as<int>();
  return out;
}

std::string WebClock::CultureName() const {
  const ShippedLanguage* info = ShippedLanguages::ByName(localization_->CurrentLanguage());
  return std::string(info ? info->culture : "en-US");
}

// The seed arrives as a double and must lie between 0 and 4294967295, as C++ does not define the
// conversion of values outside that range.
WebRandom::WebRandom() : seeded_(static_cast<std::uint32_t>(page::RandomSeed())) {}

// ---- Operating-system services -----------------------------------------------------

void WebBrowser::OpenURL(const std::string& url) { page::OpenUrl(url); }

void WebNotifications::RequestPermission(std::function<void(bool)> answer) {
  const int token = ++lastToken_;
  waiting_[token] = std::move(answer);
  page::NotifyPermission(token);
}

void WebNotifications::Answer(int token, bool granted) {
  auto it = waiting_.find(token);
  if (it == waiting_.end()) return;
  // Moved out and erased first, so the callback may ask for permission again while it runs.
  auto answer = std::move(it->second);
  waiting_.erase(it);
  if (answer) answer(granted);
}

void WebNotifications::Schedule(int id, const std::string& title, const std::string& body, std::int64_t delaySeconds) {
  page::NotifySchedule(id, title, body, static_cast<double>(delaySeconds));
}

void WebNotifications::ScheduleWithAnswer(int id, const std::string& title, const std::string& body,
                                          std::int64_t delaySeconds, ScheduleAnswer answer) {
  // Scheduled whether or not the page can show it. The answer then runs before this method
  // returns: an empty refusal gives true, a reason gives false together with that reason.
  Schedule(id, title, body, delaySeconds);
  const std::string refusal = page::NotifyRefusal();
  if (answer) answer(refusal.empty(), refusal);
}

void WebNotifications::RemoveDelivered(int id) { page::NotifyRemoveDelivered(id); }

void WebNotifications::RemovePending(int id) { page::NotifyRemovePending(id); }

void WebAnalytics::CustomEvent(const std::string& name, const std::map<std::string, std::string>& values) {
  val fields = val::object();
  for (const auto& [k, v] : values) fields.set(k, v);
  page::AnalyticsEvent(name, fields);
}

std::shared_ptr<PendingCapture> WebCapture::BeginCaptureRGB24() { return Poll(page::CaptureStart()); }

std::shared_ptr<PendingCapture> WebCapture::BeginCaptureObjectRGB24(std::uint64_t objectId) {
  return Poll(page::CaptureElementStart(JsId(objectId)));
}

std::shared_ptr<PendingCapture> WebCapture::Poll(int ticket) {
  auto pending = std::make_shared<PendingCapture>();
  // The lambda captures just the ticket, so it does not depend on the WebCapture object. It gets
  // the capture as a parameter, because holding the shared pointer inside its own poll function
  // would keep it alive forever.
  pending->poll = [ticket](PendingCapture& p) {
    val result = page::CaptureResult(ticket);
    if (result.isNull() || result.isUndefined()) return;  // still drawing
    // Set before the failure check, so a failed capture also ends the polling instead of looking
    // like one still being drawn.
    p.done = true;
    if (result["failed"].as<bool>()) return;  // an empty image: logged by the caller
    p.image.width = result["width"].as<int>();
    p.image.height = result["height"].as<int>();
    p.image.rgb = emscripten::convertJSArrayToNumberVector<std::uint8_t>(result["rgb"]);
  };
  return pending;
}

bool WebFiles::WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  // Keeps what follows the last slash: "/data/cards.png" gives "cards.png". Without a slash,
  // find_last_of returns npos, adding 1 wraps to 0, and the whole path is the name.
  std::string name = path.substr(path.find_last_of('/') + 1);
  val data = val(emscripten::typed_memory_view(bytes.size(), bytes.data()));
  // Overwritten on success too, so an earlier failure does not linger; ShareFile uses the same
  // field.
  lastError_ = page::Download(name, data);
  return lastError_.empty();
}

bool WebFiles::ShareFile(const std::string& name, const std::vector<std::uint8_t>& bytes, const std::string& title) {
  val data = val(emscripten::typed_memory_view(bytes.size(), bytes.data()));
  lastError_ = page::ShareFile(name, data, title);
  return lastError_.empty();
}

void ConsoleLog::Log(std::string_view line) { page::Log(std::string(line)); }

void WebDisplay::SetOrientation(Orientation orientation) {
  // Every orientation other than Portrait goes over as "landscape-left".
  page::SetOrientation(orientation == Orientation::Portrait ? "portrait" : "landscape-left");
}

void WebDisplay::SetGlobalVolume(float volume) { page::SetVolume(static_cast<double>(volume)); }

void WebDisplay::KeepAwake(bool on) { page::KeepAwake(on); }

// ---- Own cards' link --------------------------------------------------------------

void WebCardShare::ShowLink(const std::string& text) { page::CardsShowLink(text); }

SharedCards WebCardShare::TakeShared() {
  val r = page::CardsShared();
  const std::string state = r["state"].as<std::string>();
  SharedCards out;
  // The text is read in this state alone; a state not named here, such as "none", returns the
  // default SharedCards.
  if (state == "text") {
    out.state = SharedCards::State::Text;
    out.text = r["text"].as<std::string>();
  } else if (state == "damaged") {
    out.state = SharedCards::State::Damaged;
  } else if (state == "too-long") {
    out.state = SharedCards::State::TooLong;
  }
  return out;
}

}  // namespace tovalo::web
