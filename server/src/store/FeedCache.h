// Answers kept in memory until the content changes: feed texts per (lang,
// category, maxPlayers) and soft answers per (app, version, platform). A
// generation number makes sure that a value read before an invalidation is
// never stored after it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "store/Backends.h"
#include "store/Content.h"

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

// One cached feed: its text and what the HTTP side prepared from it.
struct FeedEntry {
  std::string json;
  std::shared_ptr<const PreparedFeed> prepared;
};

using FeedCache = VersionedCache<std::tuple<std::string, int, int>, std::shared_ptr<const FeedEntry>>;
using SoftCache = VersionedCache<std::tuple<std::string, std::string, int>, bool>;

inline long long SteadyMillis() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A store's caches, dropped when its own writes change the content or when the
// content counter in the database moves (another process imported or changed
// the soft wording).
class ContentCaches {
 public:
  FeedCache feeds;
  SoftCache soft;

  explicit ContentCaches(FeedPreparer prepare = {}) : prepare_(std::move(prepare)) {}

  void Invalidate() {
    feeds.Invalidate();
    soft.Invalidate();
  }

  // The cached feed text, or the rows readRows() gives, as feed text, kept for next time.
  template <typename ReadRows>
  StoreResult<std::string> Feed(std::string_view lang, int category, int maxPlayers, ReadRows readRows) {
    std::tuple<std::string, int, int> key{std::string(lang), category, maxPlayers};
    if (auto hit = feeds.Get(key)) return Okay((*hit)->json);
    auto gen = feeds.Generation();
    StoreResult<std::vector<ChallengeRow>> rows = readRows();
    if (!rows) return Fail<std::string>(rows.error);
    auto entry = std::make_shared<FeedEntry>();
    entry->json = content::FeedJson(rows.value);
    if (prepare_) entry->prepared = prepare_(entry->json);
    feeds.Put(key, entry, gen);
    return Okay(entry->json);
  }

  // Cache lookups that never read the database: nothing on a miss, and nothing
  // when the counter is due a look (the caller then takes the full path).
  std::shared_ptr<const PreparedFeed> CachedFeed(std::string_view lang, int category, int maxPlayers) const {
    if (RefreshDue()) return nullptr;
    auto hit = feeds.Get({std::string(lang), category, maxPlayers});
    return hit ? (*hit)->prepared : nullptr;
  }
  std::optional<bool> CachedSoft(std::string_view app, std::string_view version, int platform) const {
    if (RefreshDue()) return std::nullopt;
    return soft.Get({std::string(app), std::string(version), platform});
  }

  // The cached soft answer, or what read() gives, kept for next time.
  template <typename Read>
  StoreResult<bool> Soft(std::string_view app, std::string_view version, int platform, Read read) {
    std::tuple<std::string, std::string, int> key{std::string(app), std::string(version), platform};
    if (auto hit = soft.Get(key)) return Okay(*hit);
    auto gen = soft.Generation();
    StoreResult<bool> r = read();
    if (r) soft.Put(key, r.value, gen);
    return r;
  }

  // The counter as read at start-up.
  void Seen(std::int64_t version) {
    seen_ = version;
    lastCheck_ = SteadyMillis();
  }

  // Reads the counter with readVersion (returning nullopt on failure) at most
  // about once a second, whoever calls.
  bool RefreshDue() const { return SteadyMillis() - lastCheck_.load(std::memory_order_relaxed) >= kRefreshMillis; }

  template <typename ReadVersion>
  void MaybeRefresh(ReadVersion readVersion) {
    long long now = SteadyMillis();
    long long last = lastCheck_.load(std::memory_order_relaxed);
    if (now - last < kRefreshMillis) return;
    if (!lastCheck_.compare_exchange_strong(last, now)) return;
    std::optional<std::int64_t> v = readVersion();
    if (v && seen_.exchange(*v) != *v) Invalidate();
  }

 private:
  static constexpr long long kRefreshMillis = 1000;
  FeedPreparer prepare_;
  std::atomic<long long> lastCheck_{0};
  std::atomic<std::int64_t> seen_{0};
};

}  // namespace tovalo::server
