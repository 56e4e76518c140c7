/*
 * Turns the page's events of a frame from JSON into structs, routes them into the engine, and
 * turns the view's gathered changes back into JSON. Key events take a path of their own: KeysOf
 * collects them for the keyboard and DispatchPageEvents passes over them. The others run in list
 * order, with the engine's clock moved to the moment of each and put back after the last.
 */
#include "PageBridge.h"

#include <algorithm>

namespace tovalo::web {

using nlohmann::json;

std::vector<PageEvent> ReadPageEvents(std::string_view text, std::string& error) {
  error.clear();
  std::vector<PageEvent> out;
  if (text.empty()) return out;
  // With exceptions switched off, a broken text comes back as a discarded value instead of
  // throwing.
  json list = json::parse(text.begin(), text.end(), nullptr, false);
  if (list.is_discarded() || !list.is_array()) {
    error = "page events: not a JSON list";
    return {};
  }
  out.reserve(list.size());
  for (const json& e : list) {
    // One event the page could not name is dropped, not the frame's others.
    if (!e.is_array() || e.size() < 3 || e.size() > 4 || !e[0].is_string() || !e[1].is_number() ||
        (e.size() == 4 && !e[3].is_number())) {
      error =
          "page events: an entry is not [type, id, value]: " + e.dump(-1, ' ', false, json::error_handler_t::replace);
      continue;
    }
    PageEvent event;
    event.type = e[0].get<std::string>();
    event.id = e[1].get<double>();
    if (e[2].is_string())
      event.text = e[2].get<std::string>();
    else if (e[2].is_boolean())
      event.granted = e[2].get<bool>();
    if (e.size() == 4) event.at = e[3].get<double>();
    out.push_back(std::move(event));
  }
  return out;
}

// Takes one-byte keys, so "a" counts and "Enter" does not; a key pressed twice in the frame
// appears once.
std::set<char> KeysOf(const std::vector<PageEvent>& events) {
  std::set<char> keys;
  for (const PageEvent& e : events)
    if (e.type == "key" && e.text.size() == 1) keys.insert(e.text[0]);
  return keys;
}

void DispatchPageEvents(Engine& engine, const std::vector<PageEvent>& events, const PageEventTargets& targets,
                        double frameSeconds) {
  Scheduler& clock = engine.scheduler();
  const double frameStart = clock.time();
  for (const PageEvent& e : events) {
    if (e.type == "key") continue;
    // For a frame of 0.016 s, an offset of 0.5 becomes 0.016 and one of -2 becomes -0.25. The
    // inner max keeps clamp's upper bound from falling below its lower one.
    const double at = std::clamp(e.at, -kMaxEventAgeSeconds, std::max(frameSeconds, 0.0));
    clock.SetTime(std::max(frameStart + at, 0.0));
    if (e.type == "permission") {
      if (targets.permission) targets.permission(static_cast<int>(e.id), e.granted);
      continue;
    }
    // Looked up per event, as an earlier one in the list may have removed the object.
    GameObject* o = targets.lookup ? targets.lookup(e.id) : nullptr;
    if (!o || o->pendingDestroy()) continue;
    if (e.type == "click") {
      if (o->button()) o->button()->Click();
    } else if (e.type == "input") {
      // The page already shows the text; the engine only catches up.
      if (o->input()) o->input()->SetText(e.text);
    } else if (e.type == "change") {
      if (o->input()) o->input()->EndEdit();
    } else if (e.type == "submit") {
      if (o->input()) o->input()->Submit();
    } else if (e.type == "focus") {
      engine.FollowViewFocus(o);
    } else if (e.type == "blur") {
      // When the focus has already moved to another object, a late blur of the old one must not
      // clear it.
      if (engine.focused() == o) engine.FollowViewFocus(nullptr);
    }
  }
  clock.SetTime(frameStart);
}

std::string ViewBatch::Take() {
  // A text cut inside a character must not stop the frame: it shows as U+FFFD.
  std::string text = ops_.dump(-1, ' ', false, json::error_handler_t::replace);
  ops_ = json::array();
  return text;
}

}  // namespace tovalo::web
