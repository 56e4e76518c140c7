// Deferred routines: coroutines run by the per-frame scheduler.
//
//   Routine Foo::Blink() {
//     label->SetText("on");
//     co_await WaitForSeconds(0.5f);
//     label->SetText("off");
//   }
//   StartCoroutine(Blink());   // runs up to the first wait, inside this call
//
// A routine belongs to the component that started it and is destroyed with it.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "Coro.h"
#include "Services.h"

namespace tovalo {

class Component;
class Scheduler;

enum class WaitKind { None, Seconds, EndOfFrame, NextFrame, FixedStep, Web };

struct RoutineTask;

class Routine {
 public:
  struct promise_type {
    RoutineTask* task = nullptr;
    Routine get_return_object() { return Routine(coro::coroutine_handle<promise_type>::from_promise(*this)); }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { std::terminate(); }
  };
  using Handle = coro::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  Handle Release() { return std::exchange(handle_, {}); }
  bool valid() const { return static_cast<bool>(handle_); }

 private:
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_{};
};

struct RoutineTask {
  Routine::Handle handle{};
  const Component* owner = nullptr;
  WaitKind wait = WaitKind::None;
  double wakeTime = 0;                  // Seconds; Web: when the request is given up
  std::uint64_t frame = 0;              // NextFrame: frame in which the wait began
  std::uint64_t fixedStep = 0;          // FixedStep: step count when the wait began
  std::shared_ptr<WebRequest> request;  // Web
  bool dead = false;
  bool running = false;
};

class Scheduler {
 public:
  Scheduler() = default;
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;
  ~Scheduler();

  // Runs the routine's first step now; keeps it if it did not finish.
  void Start(const Component* owner, Routine routine);
  // Destroys every routine of owner (its frames and locals go at once).
  void StopAll(const Component* owner);
  std::size_t CountOf(const Component* owner) const;
  std::size_t size() const;

  // Called by the engine's frame loop.
  void ResumeFixedStep();
  void ResumeFrame();  // next-frame, seconds and web waits
  void ResumeEndOfFrame();

  // Seconds of game time until the earliest timed wait falls due; negative
  // when nothing waits on time. The page runs a frame then, not a frame later.
  double NextWakeIn() const;

  double time() const { return time_; }
  std::uint64_t frame() const { return frame_; }
  std::uint64_t fixedSteps() const { return fixedSteps_; }
  void SetTime(double t) { time_ = t; }
  void SetFrame(std::uint64_t f) { frame_ = f; }
  void CountFixedStep() { ++fixedSteps_; }

 private:
  template <typename Ready>
  void ResumeWhere(Ready ready);
  void Resume(RoutineTask& task);
  void Sweep();

  std::vector<std::unique_ptr<RoutineTask>> tasks_;
  double time_ = 0;
  std::uint64_t frame_ = 0;
  std::uint64_t fixedSteps_ = 0;
  int resuming_ = 0;
};

// The scheduler the current routine step runs under; set while it runs.
Scheduler* CurrentScheduler();

namespace detail {
struct WaitBase {
  bool await_ready() const noexcept { return false; }
  void await_resume() const noexcept {}
};
}  // namespace detail

struct WaitForSeconds : detail::WaitBase {
  explicit WaitForSeconds(double s) : seconds(s) {}
  double seconds;
  void await_suspend(Routine::Handle h) const;
};

struct WaitForEndOfFrame : detail::WaitBase {
  void await_suspend(Routine::Handle h) const;
};

struct WaitForNextFrame : detail::WaitBase {
  void await_suspend(Routine::Handle h) const;
};

struct WaitForFixedStep : detail::WaitBase {
  void await_suspend(Routine::Handle h) const;
};

// co_await WaitForRequest(request) -> the outcome, at the first frame after it is
// done; a request not done kWebTimeLimitSeconds after the wait began is given up
// and comes back failed.
struct WaitForRequest {
  explicit WaitForRequest(std::shared_ptr<WebRequest> r) : request(std::move(r)) {}
  std::shared_ptr<WebRequest> request;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  WebOutcome await_resume() const { return request->outcome(); }
};

}  // namespace tovalo
