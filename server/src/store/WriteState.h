// The outcome of the last write, shared by both engines: what CheckWrites
// reports, and when a failing store may try a write again.
#pragma once

#include <chrono>
#include <mutex>
#include <string>

#include "store/Store.h"

namespace tovalo::server {

class WriteState {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kRetryEvery{1000};

  void Ok() {
    std::lock_guard<std::mutex> lock(mu_);
    health_ = WriteHealth{};
  }
  void Failed(std::string problem, std::string error) {
    std::lock_guard<std::mutex> lock(mu_);
    health_.ok = false;
    health_.problem = std::move(problem);
    health_.error = std::move(error);
  }
  WriteHealth Now() const {
    std::lock_guard<std::mutex> lock(mu_);
    return health_;
  }
  // True when writes are failing and the last retry is kRetryEvery ago; claims the retry.
  bool RetryDue(Clock::time_point now = Clock::now()) {
    std::lock_guard<std::mutex> lock(mu_);
    if (health_.ok || now - lastRetry_ < kRetryEvery) return false;
    lastRetry_ = now;
    return true;
  }

 private:
  mutable std::mutex mu_;
  WriteHealth health_;
  Clock::time_point lastRetry_{};
};

}  // namespace tovalo::server
