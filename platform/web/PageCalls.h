// Every call the game's browser platform makes into the page, typed: host.js's
// tovaloHost implements exactly these, and the view's verbs below, which gather in
// the frame's batch (PendingView) instead of crossing one by one.
#pragma once

#include <emscripten/val.h>

#include <cstdint>
#include <string>

#include "Host.h"

namespace tovalo::web::page {

using emscripten::val;

// ---- Layouts and the view ----
// The layout of a screen as the page parsed it; null when the app has none.
inline val LayoutTree(const std::string& screen) { return Call<val>("layoutTree", screen); }

namespace view {
inline void Screen(const std::string& name) { PendingView().Add("screen", name); }
inline void Create(double id, int key, double parent, double before, bool copy) {
  PendingView().Add("create", id, key, parent, before, copy);
}
inline void Bind(double root, double id, int key) { PendingView().Add("bind", root, id, key); }
inline void Destroy(double id) { PendingView().Add("destroy", id); }
inline void MarkControl(double id, bool button, bool input) { PendingView().Add("markControl", id, button, input); }
inline void SetHidden(double id, bool hidden) { PendingView().Add("setHidden", id, hidden); }
inline void SetText(double id, const std::string& text) { PendingView().Add("setText", id, text); }
inline void SetValue(double id, const std::string& text) { PendingView().Add("setValue", id, text); }
inline void SetDisabled(double id, bool disabled) { PendingView().Add("setDisabled", id, disabled); }
inline void SetAttr(double id, const std::string& name, const std::string& value) {
  PendingView().Add("setAttr", id, name, value);
}
inline void Focus(double id, bool on) { PendingView().Add("focus", id, on); }
inline void SetColor(double id, const std::string& css) { PendingView().Add("setColor", id, css); }
inline void SetPicture(double id, const std::string& src) { PendingView().Add("setPicture", id, src); }
inline void AnimBool(double id, const std::string& name, bool value) { PendingView().Add("animBool", id, name, value); }
inline void AnimTrigger(double id, const std::string& name) { PendingView().Add("animTrigger", id, name); }
inline void AnimState(double id, const std::string& name) { PendingView().Add("animState", id, name); }
inline void PlayAudio(double id, const std::string& name) { PendingView().Add("playAudio", id, name); }
}  // namespace view

// ---- Preferences: 'i' integers and 's' texts ----
// [[name, 'i' | 's', value], ...] of the stored preferences.
inline val PrefsLoad() { return Call<val>("prefsLoad"); }
// Whether the storage took it.
inline bool PrefsWrite(const std::string& key, const std::string& type, const std::string& value) {
  return Call<bool>("prefsWrite", key, type, value);
}
// Adds to a stored text; false when there is none to add to, or the storage did not take it.
inline bool PrefsAppend(const std::string& key, const std::string& suffix) {
  return Call<bool>("prefsAppend", key, suffix);
}
inline void PrefsDelete(const std::string& key) { Call("prefsDelete", key); }

// ---- Network ----
// The answer comes back through the module's webDone(id, ...).
inline void FetchPost(int id, const std::string& url, const std::string& form, double limitBytes) {
  Call("fetchPost", id, url, form, limitBytes);
}
inline void FetchAbort(int id) { Call("fetchAbort", id); }

// ---- Languages ----
// { name: JSON text } of the languages fetched before the start.
inline val LanguageFiles() { return Call<val>("languageFiles"); }
inline std::string StoredLanguage() { return Call<std::string>("storedLanguage"); }
inline void StoreLanguage(const std::string& name) { Call("storeLanguage", name); }
inline void PageLanguage(const std::string& tag) { Call("pageLanguage", tag); }
// The browser's language tags, most wanted first.
inline val PreferredLanguages() { return Call<val>("preferredLanguages"); }

// ---- Clock, randomness, links, log ----
// [year, month, day, hour, minute, second, weekday] in local time.
inline val Now() { return Call<val>("now"); }
inline double RandomSeed() { return Call<double>("randomSeed"); }
inline void OpenUrl(const std::string& url) { Call("openUrl", url); }
inline void Log(const std::string& line) { Call("log", line); }
inline void AnalyticsEvent(const std::string& name, const val& fields) { Call("analyticsEvent", name, fields); }

// ---- Notifications ----
// The answer comes back as a "permission" page event with this token.
inline void NotifyPermission(int token) { Call("notifyPermission", token); }
inline void NotifySchedule(int id, const std::string& title, const std::string& body, double delaySeconds) {
  Call("notifySchedule", id, title, body, delaySeconds);
}
// Why the page cannot show notifications; '' when it can.
inline std::string NotifyRefusal() { return Call<std::string>("notifyRefusal"); }
inline void NotifyRemoveDelivered(int id) { Call("notifyRemoveDelivered", id); }
inline void NotifyRemovePending(int id) { Call("notifyRemovePending", id); }

// ---- Capture, files, sharing ----
// A ticket for captureResult: null while drawing, then { failed } or { width, height, rgb }.
inline int CaptureStart() { return Call<int>("captureStart"); }
inline int CaptureElementStart(double id) { return Call<int>("captureElementStart", id); }
inline val CaptureResult(int ticket) { return Call<val>("captureResult", ticket); }
// '' once offered; else why not. bytes is a view of the game's memory, copied at once.
inline std::string Download(const std::string& name, const val& bytes) {
  return Call<std::string>("download", name, bytes);
}
inline std::string ShareFile(const std::string& name, const val& bytes, const std::string& title) {
  return Call<std::string>("shareFile", name, bytes, title);
}

// ---- Display ----
inline void SetOrientation(const std::string& orientation) { Call("setOrientation", orientation); }
inline void SetVolume(double volume) { Call("setVolume", volume); }
inline void KeepAwake(bool on) { Call("keepAwake", on); }

// ---- The group's own cards ----
inline void CardsShowLink(const std::string& text) { Call("cardsShowLink", text); }
// { state: 'none' | 'text' | 'damaged' | 'too-long', text } of a link the page was opened with.
inline val CardsShared() { return Call<val>("cardsShared"); }

}  // namespace tovalo::web::page
