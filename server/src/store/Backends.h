// The two engines behind OpenStore, and the one caching layer over them.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>

#include "store/Store.h"

namespace tovalo::server {

template <typename T>
StoreResult<T> Fail(std::string error) {
  StoreResult<T> r;
  r.status = StoreStatus::Error;
  r.error = std::move(error);
  return r;
}

template <typename T>
StoreResult<T> Okay(T value) {
  StoreResult<T> r;
  r.status = StoreStatus::Ok;
  r.value = std::move(value);
  return r;
}

// The (lang, category) pairs of rows, each with the (title, question) keys it lists.
using KeptRows = std::map<std::pair<std::string, int>, std::set<std::pair<std::string, std::string>>>;

inline KeptRows KeysOf(const std::vector<ChallengeRow>& rows) {
  KeptRows out;
  for (const auto& r : rows) out[{r.lang, r.category}].insert({r.title, r.question});
  return out;
}

// Called by an engine once one of its own commits moved the content counter
// (an import that changed rows, a soft setting, a vote that pruned), before
// the call that made it returns: the caches of this instance are stale at once.
using ContentMoved = std::function<void()>;

// What a database does: reads and writes, no caches. The methods mean what the
// Store methods of the same names mean; FeedRows and ReadSoft always read.
class Engine {
 public:
  virtual ~Engine() = default;

  // The rows of a feed (id, colortemp, title, question), as FeedJson lists them.
  virtual StoreResult<std::vector<ChallengeRow>> FeedRows(std::string_view lang, int category, int maxPlayers) = 0;
  virtual StoreResult<bool> ReadSoft(std::string_view app, std::string_view version, int platform) = 0;
  // The content counter, moved by every change of what the feeds or soft answers give.
  virtual StoreResult<std::int64_t> ContentVersion() = 0;

  virtual StoreResult<bool> Vote(std::int64_t id, VoteKind kind) = 0;
  virtual WriteHealth CheckWrites() = 0;
  virtual StoreResult<int> Import(const std::vector<ChallengeRow>& rows) = 0;
  virtual StoreResult<ImportCounts> Replace(const std::vector<ChallengeRow>& rows) = 0;
  virtual StoreResult<std::vector<ChallengeRow>> Export(std::optional<std::string> lang,
                                                        std::optional<int> category) = 0;
  virtual StoreResult<std::vector<SoftRow>> ListSoft() = 0;
  virtual StoreResult<bool> SetSoft(const SoftRow& row) = 0;
  virtual StoreResult<std::vector<ChallengeRow>> Stats() = 0;
  virtual StoreResult<std::string> IntegrityCheck() = 0;
  virtual StoreResult<int> SchemaVersion() = 0;
};

std::unique_ptr<Engine> OpenSqliteEngine(const std::string& path, const StoreOptions& options, ContentMoved moved,
                                         std::string* error);
std::unique_ptr<Engine> OpenPostgresEngine(const std::string& url, const StoreOptions& options, ContentMoved moved,
                                           std::string* error);

// A new engine of type E, or nullptr and *error when its Init(&why) fails.
template <typename E>
std::unique_ptr<Engine> OpenInitialized(const std::string& where, const StoreOptions& options, ContentMoved moved,
                                        std::string* error) {
  auto engine = std::make_unique<E>(where, options, std::move(moved));
  std::string why;
  if (!engine->Init(&why)) {
    if (error) *error = why;
    return nullptr;
  }
  return engine;
}

}  // namespace tovalo::server
