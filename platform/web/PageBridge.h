// What crosses between the page and the game once a frame: the page's events
// in, the view's changes out, each as one JSON text. Plain C++, so the native
// tests read and write it as the page does.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Engine.h"

namespace tovalo::web {

// One event as the page queued it: ["click"|"input"|"change"|"submit"|"focus"|
// "blur", object id, text], ["key", 0, key] or ["permission", ticket, granted];
// a press or an Enter carries a fourth, the seconds from the last frame to the
// moment it happened (less than 0 when the page heard of it after that frame).
struct PageEvent {
  std::string type;
  double id = 0;
  std::string text;
  bool granted = false;
  double at = 0;
};

// How far back a late event may set the game's clock.
inline constexpr double kMaxEventAgeSeconds = 0.25;

// The events of a frame in the page's order. A text that is not a list yields
// none, an entry that is not an event is left out; error says why.
std::vector<PageEvent> ReadPageEvents(std::string_view json, std::string& error);

struct PageEventTargets {
  std::function<GameObject*(double id)> lookup;
  std::function<void(int ticket, bool granted)> permission;
};

// The keys pressed in the frame, for its keyboard.
std::set<char> KeysOf(const std::vector<PageEvent>& events);

// Hands the other events to their objects in order, each at its own moment of the
// frame of frameSeconds that follows (at most that frame's end, at most
// kMaxEventAgeSeconds before its start): what a press sets going, a card's hide,
// counts from the press, not from the frame that heard of it.
void DispatchPageEvents(Engine& engine, const std::vector<PageEvent>& events, const PageEventTargets& targets,
                        double frameSeconds = 0);

// The view's changes of a frame, in order, for the page to apply in one pass:
// [[verb, args...], ...], each verb one of the page's view calls.
class ViewBatch {
 public:
  template <typename... Args>
  void Add(const char* verb, Args&&... args) {
    ops_.push_back(nlohmann::json::array({verb, std::forward<Args>(args)...}));
  }
  bool empty() const { return ops_.empty(); }
  std::size_t size() const { return ops_.size(); }
  // The JSON text of the changes so far; the batch is empty after.
  std::string Take();

 private:
  nlohmann::json ops_ = nlohmann::json::array();
};

}  // namespace tovalo::web
