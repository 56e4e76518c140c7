// Feed texts kept per (lang, category, maxPlayers). A generation number makes
// sure that a text read before an invalidation is never stored after it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <tuple>

namespace tovalo::server {

class FeedCache {
 public:
  using Key = std::tuple<std::string, int, int>;

  // The generation to pass to Put for a text about to be read from the database.
  std::uint64_t Generation() const {
    std::shared_lock lk(mu_);
    return gen_;
  }

  std::shared_ptr<const std::string> Get(const Key& key) const {
    std::shared_lock lk(mu_);
    auto it = map_.find(key);
    return it == map_.end() ? nullptr : it->second;
  }

  void Put(const Key& key, std::shared_ptr<const std::string> text, std::uint64_t gen) {
    std::unique_lock lk(mu_);
    if (gen != gen_) return;
    // The key comes from requests: bound the map rather than trust the callers.
    if (map_.size() >= kMaxEntries) map_.clear();
    map_[key] = std::move(text);
  }

  void Invalidate() {
    std::unique_lock lk(mu_);
    ++gen_;
    map_.clear();
  }

 private:
  static constexpr size_t kMaxEntries = 4096;
  mutable std::shared_mutex mu_;
  std::uint64_t gen_ = 0;
  std::map<Key, std::shared_ptr<const std::string>> map_;
};

}  // namespace tovalo::server
