// One log line per kind of failure per interval: a store that refuses every
// vote would otherwise write a line per vote (a full disk wrote thousands).
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace tovalo::server::http {

class FailureLog {
 public:
  using Clock = std::chrono::steady_clock;

  explicit FailureLog(std::chrono::milliseconds interval = std::chrono::seconds(10), std::size_t maxKinds = 64)
      : interval_(interval), maxKinds_(maxKinds) {}

  // The line to write for a failure of this kind now, or nothing while the
  // kind's interval runs. A line after held-back ones counts them.
  std::optional<std::string> Line(const std::string& kind, const std::string& text,
                                  Clock::time_point now = Clock::now()) {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = kinds_.find(kind);
    if (it == kinds_.end()) {
      // Kinds come from error texts: past the bound, the oldest knowledge goes.
      if (kinds_.size() >= maxKinds_) kinds_.clear();
      it = kinds_.emplace(kind, Kind{now, 0}).first;
      return text;
    }
    Kind& k = it->second;
    if (now - k.last < interval_) {
      ++k.held;
      return std::nullopt;
    }
    std::string line = text;
    if (k.held > 0) line += " (and " + std::to_string(k.held) + " more since the last line)";
    k = Kind{now, 0};
    return line;
  }

 private:
  struct Kind {
    Clock::time_point last;
    std::size_t held;
  };
  const std::chrono::milliseconds interval_;
  const std::size_t maxKinds_;
  std::mutex mu_;
  std::unordered_map<std::string, Kind> kinds_;
};

}  // namespace tovalo::server::http
