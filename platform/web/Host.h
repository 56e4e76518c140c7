// Every call from the C++ side into the page goes through the object the page
// script sets up as window.tovaloHost (host.js); PageCalls.h names each one
// with its types, and `npm run lint` holds the two sides to each other. The view's changes are not
// calls of their own: they gather in one batch (PendingView) that the page
// applies in one pass.
#pragma once

#include <emscripten/val.h>

#include <cstdint>
#include <string>
#include <utility>

#include "PageBridge.h"

namespace tovalo::web {

inline emscripten::val& Host() {
  static emscripten::val host = emscripten::val::global("tovaloHost");
  return host;
}

// The view's changes not yet on the page; they go over in one call.
inline ViewBatch& PendingView() {
  static ViewBatch batch;
  return batch;
}

inline void FlushView() {
  if (!PendingView().empty()) Host().call<void>("apply", PendingView().Take());
}

// Any other call sees the page as the game left it: the changes before it go first.
template <typename R = void, typename... Args>
R Call(const char* name, Args&&... args) {
  FlushView();
  return Host().call<R>(name, std::forward<Args>(args)...);
}

// Ids cross into JavaScript as doubles: exact up to 2^53, far past any run.
inline double JsId(std::uint64_t id) { return static_cast<double>(id); }

}  // namespace tovalo::web
