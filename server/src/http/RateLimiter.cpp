#include "http/RateLimiter.h"

#include <algorithm>

namespace tovalo::server::http {

RateLimiter::RateLimiter(double rate, double burst, std::size_t maxAddresses)
    : rate_(rate), burst_(std::max(1.0, burst)), maxAddresses_(std::max<std::size_t>(1, maxAddresses)) {}

double RateLimiter::Refilled(const Bucket& b, Clock::time_point now) const {
  double secs = std::chrono::duration<double>(now - b.last).count();
  if (secs < 0) secs = 0;
  return std::min(burst_, b.tokens + secs * rate_);
}

void RateLimiter::Evict(Clock::time_point now) {
  for (auto it = buckets_.begin(); it != buckets_.end();) {
    if (Refilled(it->second, now) >= burst_) {
      it = buckets_.erase(it);
    } else {
      ++it;
    }
  }
  // Still full of busy addresses: forgetting some only hands them fresh
  // buckets, which is cheaper than growing without bound. Freeing a quarter
  // keeps the sweep from running on every new address.
  std::size_t target = maxAddresses_ - (maxAddresses_ + 3) / 4;
  while (buckets_.size() > target) buckets_.erase(buckets_.begin());
}

bool RateLimiter::Allow(const std::string& address, Clock::time_point now) {
  if (rate_ <= 0) return true;
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = buckets_.find(address);
  if (it == buckets_.end()) {
    if (buckets_.size() >= maxAddresses_) Evict(now);
    buckets_.emplace(address, Bucket{burst_ - 1, now});
    return true;
  }
  Bucket& b = it->second;
  b.tokens = Refilled(b, now);
  b.last = now;
  if (b.tokens < 1) return false;
  b.tokens -= 1;
  return true;
}

std::size_t RateLimiter::TrackedAddresses() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return buckets_.size();
}

}  // namespace tovalo::server::http
