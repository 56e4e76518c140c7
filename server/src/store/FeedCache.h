// Answers kept in memory until the content changes: feed texts per (lang,
// category, maxPlayers) and soft answers per (app, version, platform). A
// generation number makes sure that a value read before an invalidation is
// never stored after it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <tuple>

namespace tovalo::server {

template <typename Key, typename Value>
class VersionedCache {
 public:
  // The generation to pass to Put for a value about to be read from the database.
  std::uint64_t Generation() const {
    std::shared_lock lk(mu_);
    return gen_;
  }

  std::optional<Value> Get(const Key& key) const {
    std::shared_lock lk(mu_);
    auto it = map_.find(key);
    if (it == map_.end()) return std::nullopt;
    return it->second;
  }

  void Put(const Key& key, Value value, std::uint64_t gen) {
    std::unique_lock lk(mu_);
    if (gen != gen_) return;
    // The keys come from requests: bound the map rather than trust the callers.
    if (map_.size() >= kMaxEntries) map_.clear();
    map_[key] = std::move(value);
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
  std::map<Key, Value> map_;
};

using FeedCache = VersionedCache<std::tuple<std::string, int, int>, std::shared_ptr<const std::string>>;
using SoftCache = VersionedCache<std::tuple<std::string, std::string, int>, bool>;

}  // namespace tovalo::server
