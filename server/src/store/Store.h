// Storage seam of the content service: the HTTP layer speaks only to this.
// Every method is thread-safe and blocking; failures come back as values.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovalo::server {

enum class StoreStatus {
  Ok,
  NotFound,  // the row named by the request does not exist
  Error,     // I/O or database failure: the caller answers 5xx
};

template <typename T>
struct StoreResult {
  StoreStatus status = StoreStatus::Error;
  T value{};
  std::string error;  // set when status is Error
  explicit operator bool() const { return status == StoreStatus::Ok; }
};

enum class VoteKind { Good, Bad, Report };

// When a challenge leaves every feed: after `reports` reports, or when more
// than `dislikePercent` % of at least `minVotes` votes are dislikes. 0 turns
// a rule off.
struct PruneRules {
  int reports = 5;
  int dislikePercent = 75;
  int minVotes = 20;
};

inline bool Pruned(const PruneRules& rules, std::int64_t good, std::int64_t bad, std::int64_t reports) {
  if (rules.reports > 0 && reports >= rules.reports) return true;
  const std::int64_t votes = good + bad;
  return rules.minVotes > 0 && votes >= rules.minVotes &&
         bad * 100 > static_cast<std::int64_t>(rules.dislikePercent) * votes;
}

// Whether the vote that left these counters is the one that dropped the
// challenge from the feeds (the cached feeds must then be made anew).
inline bool PrunedByThisVote(const PruneRules& rules, VoteKind kind, std::int64_t good, std::int64_t bad,
                             std::int64_t reports) {
  std::int64_t g = good - (kind == VoteKind::Good), b = bad - (kind == VoteKind::Bad),
               r = reports - (kind == VoteKind::Report);
  return Pruned(rules, good, bad, reports) && !Pruned(rules, g, b, r);
}

// How the writes (the votes) fare: failing from a write that failed, or a
// database that cannot be written, until one succeeds again.
struct WriteHealth {
  bool ok = true;
  std::string problem;  // short and fixed, fit for a client: "read-only database", "disk full", ...
  std::string error;    // the engine's own message, for the operator's log
};

struct ChallengeRow {
  std::int64_t id = 0;
  std::string lang;  // "en", "fr", ...
  int category = 0;  // server category number 0..4
  int colortemp = 0;
  std::string title;
  std::string question;
  int players = 2;  // smallest roster the challenge needs
  std::int64_t good = 0;
  std::int64_t bad = 0;
  std::int64_t reports = 0;
};

struct ImportCounts {
  int added = 0;
  int removed = 0;
};

struct SoftRow {
  std::string app;
  std::string version;
  int platform = 0;
  bool soft = false;
};

// What a cache fill of a feed keeps beside its JSON text: the HTTP side's
// ready answers (compressed form, header bytes), made once per fill instead
// of once per request. The store only holds it.
class PreparedFeed {
 public:
  virtual ~PreparedFeed() = default;
};
using FeedPreparer = std::function<std::shared_ptr<const PreparedFeed>(const std::string& json)>;

struct StoreOptions {
  // Soft wording for an app version that has no Soft_manager row yet.
  bool softWhenUnknown = true;
  // Seed the built-in content when a new database is created.
  bool seed = true;
  // Folder of seed files (content/); empty means the built-in default.
  std::string seedDir;
  // Called once per feed cache fill; none: feeds are cached as text only.
  FeedPreparer prepareFeed;
  // Which challenges no feed shows any more.
  PruneRules prune;
};

class Store {
 public:
  virtual ~Store() = default;

  // JSON array text of {"id","colortemp","title","question"} objects for one
  // language and category, players <= maxPlayers, not pruned, in id order; "[]" if none.
  virtual StoreResult<std::string> FeedJson(std::string_view lang, int category, int maxPlayers) = 0;

  // Whether app/version/platform uses the soft wording.
  virtual StoreResult<bool> IsSoft(std::string_view app, std::string_view version, int platform) = 0;

  // The caches alone, for callers that must not wait (the I/O threads): what
  // prepareFeed made for that feed, or the soft answer; nothing when it is not
  // cached or the content counter is due a look. Never touches the database.
  virtual std::shared_ptr<const PreparedFeed> CachedFeed(std::string_view lang, int category, int maxPlayers) {
    (void)lang, (void)category, (void)maxPlayers;
    return nullptr;
  }
  virtual std::optional<bool> CachedSoft(std::string_view app, std::string_view version, int platform) {
    (void)app, (void)version, (void)platform;
    return std::nullopt;
  }

  // Adds one vote or report; returns only once it is durably committed. NotFound
  // for an unknown id. The vote that prunes a challenge moves the content counter.
  virtual StoreResult<bool> Vote(std::int64_t id, VoteKind kind) = 0;

  // Whether writes work. While they are failing, each call (at most one a
  // second) first tries a harmless write again, reopening the database when
  // it was opened read-only, so a database made writable again is seen
  // without a restart. Never blocks for longer than one write.
  virtual WriteHealth CheckWrites() { return {}; }

  // Operator side.
  // Inserts or updates by (lang, category, title, question); returns rows added.
  virtual StoreResult<int> Import(const std::vector<ChallengeRow>& rows) = 0;
  // Import, then remove the challenges of each language and category that rows
  // holds which rows no longer lists: a new set of cards replaces the old one.
  virtual StoreResult<ImportCounts> Replace(const std::vector<ChallengeRow>& rows) = 0;
  virtual StoreResult<std::vector<ChallengeRow>> Export(std::optional<std::string> lang,
                                                        std::optional<int> category) = 0;
  virtual StoreResult<std::vector<SoftRow>> ListSoft() = 0;
  virtual StoreResult<bool> SetSoft(const SoftRow& row) = 0;
  // Least liked first.
  virtual StoreResult<std::vector<ChallengeRow>> Stats() = 0;
  // Integrity check of the underlying database ("ok" on success).
  virtual StoreResult<std::string> IntegrityCheck() = 0;
  // Current schema version after migrations.
  virtual StoreResult<int> SchemaVersion() = 0;
};

// Opens "postgresql://..." / "postgres://..." with PostgreSQL, anything else as a
// SQLite file path (created, migrated and seeded when new). nullptr and *error on failure.
std::unique_ptr<Store> OpenStore(const std::string& pathOrUrl, const StoreOptions& options, std::string* error);

}  // namespace tovalo::server
