// Token bucket per source address for the anonymous votes. Memory is bounded:
// buckets that have refilled completely carry no information and are dropped.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace tovalo::server::http {

class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;

  // rate tokens per second, at most burst saved up; rate <= 0 disables limiting.
  RateLimiter(double rate, double burst, std::size_t maxAddresses = 65536);

  // Takes one token for this address; false when its bucket is empty.
  bool Allow(const std::string& address, Clock::time_point now = Clock::now());

  std::size_t TrackedAddresses() const;

 private:
  struct Bucket {
    double tokens;
    Clock::time_point last;
  };
  double Refilled(const Bucket& b, Clock::time_point now) const;
  void Evict(Clock::time_point now);

  double rate_;
  double burst_;
  std::size_t maxAddresses_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace tovalo::server::http
