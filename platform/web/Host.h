// Every call from the C++ side into the page goes through the object the page
// script sets up as window.tovaloHost (web/app.js): one place to read what the
// app asks of the browser, named by area and verb.
#pragma once

#include <emscripten/val.h>

#include <cstdint>
#include <string>
#include <utility>

namespace tovalo::web {

inline emscripten::val& Host() {
  static emscripten::val host = emscripten::val::global("tovaloHost");
  return host;
}

template <typename R = void, typename... Args>
R Call(const char* name, Args&&... args) {
  return Host().call<R>(name, std::forward<Args>(args)...);
}

// Ids cross into JavaScript as doubles: exact up to 2^53, far past any run.
inline double JsId(std::uint64_t id) { return static_cast<double>(id); }

}  // namespace tovalo::web
