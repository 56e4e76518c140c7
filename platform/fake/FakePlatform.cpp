/*
 * Plays the outside world in memory and keeps what the game asked of it, so that a test can read
 * it back. Posts are held in posting order and completed by index or by a responder, while random
 * draws come from a script first and a seeded source after it. The view tracks live objects by id
 * and notes as strays the reports that don't fit. Platform owns all these parts and lends the game
 * pointers to them through services().
 */
#include "FakePlatform.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tovalo::fake {

std::shared_ptr<WebRequest> Web::PostForm(const std::string& url, const Form& form) {
  auto request = std::make_shared<WebRequest>(url);
  // Recorded before the responder runs, since the responder is given the stored Post. The Post
  // shares its request with the caller, so a later Succeed or Fail call completes the very object
  // the game holds.
  posts_.push_back({url, form, EncodeForm(form), request});
  if (responder_) {
    if (auto outcome = responder_(posts_.back())) request->Complete(std::move(*outcome));
  }
  return request;
}

std::optional<std::string> Web::Field(const Post& post, std::string_view name) {
  for (const auto& f : post.form)
    if (f.name == name) return f.value;
  return std::nullopt;
}

void Web::Succeed(std::size_t i, std::string body, int status) {
  // at() throws std::out_of_range when no post i was made.
  posts_.at(i).request->Complete({true, status, std::move(body), ""});
}

void Web::FailNetwork(std::size_t i, std::string error) {
  // Status 0 tells a network failure from an HTTP error, which carries the server's status.
  posts_.at(i).request->Complete({false, 0, "", std::move(error)});
}

void Web::FailStatus(std::size_t i, int status, std::string body) {
  posts_.at(i).request->Complete({false, status, std::move(body), "HTTP/1.1 " + std::to_string(status) + " Error"});
}

std::size_t Web::pendingCount() const {
  return static_cast<std::size_t>(
      std::count_if(posts_.begin(), posts_.end(), [](const Post& p) { return !p.request->done(); }));
}

bool RecordedLog::Contains(std::string_view line) const { return Count(line) > 0; }

std::size_t RecordedLog::Count(std::string_view line) const {
  return static_cast<std::size_t>(std::count(lines_.begin(), lines_.end(), line));
}

bool RecordedLog::AnyStartsWith(std::string_view prefix) const {
  // compare stops at the line's end, so a line shorter than the prefix is simply unequal.
  return std::any_of(lines_.begin(), lines_.end(),
                     [&](const std::string& l) { return l.compare(0, prefix.size(), prefix) == 0; });
}

int ScriptedRandom::Range(int lo, int hi) {
  int value;
  if (!script_.empty()) {
    value = script_.front();
    script_.pop_front();
    // With bounds (1, 6), a scripted 7 is noted in errors_ and replaced by 1. When hi is not above
    // lo there is no range to check against, and the scripted value passes as it is.
    if (hi > lo && (value < lo || value >= hi)) {
      errors_.push_back("scripted " + std::to_string(value) + " outside [" + std::to_string(lo) + ", " +
                        std::to_string(hi) + ")");
      value = lo;
    }
  } else {
    value = seeded_.Range(lo, hi);
  }
  // Kept after any replacement, so value is what the caller received.
  calls_.push_back({lo, hi, value});
  return value;
}

bool Files::WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  if (failWrites) return false;
  written[path] = bytes;
  return true;
}

void RecordingView::AddLive(GameObject& object) {
  // OnCreated gets only the root of a new tree, so the descendants are marked here. OnDestroyed
  // erases a single id, so each descendant needs its own report.
  live_.insert(object.id());
  for (std::size_t i = 0; i < object.childCount(); ++i) AddLive(*object.child(i));
}

void RecordingView::OnCreated(GameObject& root) {
  if (live_.count(root.id())) strays_.push_back("'" + root.name() + "' created twice");
  AddLive(root);
}

void RecordingView::OnDestroyed(GameObject& object) {
  if (!live_.erase(object.id())) strays_.push_back("'" + object.name() + "' destroyed unseen");
}

void RecordingView::OnViewChange(GameObject& object, const ViewEvent& event) {
  // A stray change is still recorded below, so Played and Clips include it.
  if (!live_.count(object.id())) strays_.push_back("change to unseen '" + object.name() + "'");
  const std::string name(event.name);
  switch (event.change) {
    case ViewChange::AnimatorBool: played_[object.id()].push_back(name + (event.value ? "=true" : "=false")); break;
    case ViewChange::AnimatorTrigger: played_[object.id()].push_back("trigger:" + name); break;
    case ViewChange::AnimatorState: played_[object.id()].push_back("play:" + name); break;
    case ViewChange::Audio: clips_[object.id()].push_back(name); break;
    default: break;
  }
}

std::vector<std::string> RecordingView::Played(const GameObject& object) const {
  // Histories are not erased when an object is destroyed.
  auto it = played_.find(object.id());
  return it == played_.end() ? std::vector<std::string>{} : it->second;
}

std::vector<std::string> RecordingView::Clips(const GameObject& object) const {
  auto it = clips_.find(object.id());
  return it == clips_.end() ? std::vector<std::string>{} : it->second;
}

Services Platform::services() {
  // The pointers lead into this Platform, which must outlive their use and stay where it is.
  Services s;
  s.prefs = &prefs;
  s.web = &web;
  s.localization = &localization;
  s.clock = &clock;
  s.random = &random;
  s.keyboard = &keyboard;
  s.browser = &browser;
  s.notifications = &notifications;
  s.analytics = &analytics;
  s.capture = &capture;
  s.files = &files;
  s.log = &log;
  s.display = &display;
  s.share = &share;
  return s;
}

bool Platform::LoadLanguages(const std::string& folder, std::string* error) {
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  // With ec given, a folder that can't be opened yields an empty loop instead of an exception, and
  // the check below reports it.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.path().extension() == ".json") files.push_back(entry.path());
  if (ec) {
    if (error) *error = "cannot list " + folder;
    return false;
  }
  // Directory order is unspecified; sorting fixes it, and the stable partition keeps it for the
  // rest: French, English, German load as English, French, German.
  std::sort(files.begin(), files.end());
  // English first: it is the language a new install starts in.
  std::stable_partition(files.begin(), files.end(), [](const auto& p) { return p.stem() == "English"; });
  for (const auto& path : files) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string why;
    // A message in why counts as failure even when AddLanguage returns true.
    if (!localization.AddLanguage(path.stem().string(), text.str(), &why) || !why.empty()) {
      if (error) *error = why;
      return false;
    }
  }
  for (const auto& [name, json] : moreLanguages) {
    std::string why;
    if (!localization.AddLanguage(name, json, &why) || !why.empty()) {
      if (error) *error = why;
      return false;
    }
  }
  // The base version is called because the choice is already remembered. Its result is ignored, so
  // a remembered name that can't be set doesn't fail the load.
  if (!localization.remembered.empty()) localization.TermTable::SetCurrentLanguage(localization.remembered);
  return true;
}

}  // namespace tovalo::fake
