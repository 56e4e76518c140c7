// One name for the coroutine library: g++ ships <coroutine>, emscripten's
// libc++ 14 only <experimental/coroutine>.
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
namespace tovalo::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace tovalo::coro
#else
#include <experimental/coroutine>
namespace tovalo::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace tovalo::coro
#endif
