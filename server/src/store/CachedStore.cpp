// The one caching layer over both engines: feed texts and soft answers kept
// in memory (FeedCache.h), dropped when this instance changes the content and
// when the content counter in the database moves.
#include "store/Backends.h"
#include "store/FeedCache.h"

namespace tovalo::server {

namespace {

// Puts the caches in front of the two reads that requests repeat and passes everything else
// straight to the engine.
class CachedStore final : public Store {
 public:
  // caches outlive engine: the engine's ContentMoved points at them.
  CachedStore(std::shared_ptr<ContentCaches> caches, std::unique_ptr<Engine> engine)
      : caches_(std::move(caches)), engine_(std::move(engine)) {}

  // The version check comes first, so that a change made through another instance can drop old
  // texts before this lookup.
  StoreResult<std::string> FeedJson(std::string_view lang, int category, int maxPlayers) override {
    MaybeCheckContentVersion();
    return caches_->Feed(lang, category, maxPlayers, [&] { return engine_->FeedRows(lang, category, maxPlayers); });
  }

  StoreResult<bool> IsSoft(std::string_view app, std::string_view version, int platform) override {
    MaybeCheckContentVersion();
    return caches_->Soft(app, version, platform, [&] { return engine_->ReadSoft(app, version, platform); });
  }

  // Neither checks the version nor hands over a way to read, so this call itself never reaches the
  // engine.
  std::shared_ptr<const PreparedFeed> CachedFeed(std::string_view lang, int category, int maxPlayers) override {
    return caches_->CachedFeed(lang, category, maxPlayers);
  }

  std::optional<bool> CachedSoft(std::string_view app, std::string_view version, int platform) override {
    return caches_->CachedSoft(app, version, platform);
  }

  // Writes drop nothing here: the engine calls ContentMoved itself when a commit moved the
  // counter, so a vote that prunes nothing leaves the caches alone.
  StoreResult<bool> Vote(std::int64_t id, VoteKind kind) override { return engine_->Vote(id, kind); }
  WriteHealth CheckWrites() override { return engine_->CheckWrites(); }
  StoreResult<int> Import(const std::vector<ChallengeRow>& rows) override { return engine_->Import(rows); }
  StoreResult<ImportCounts> Replace(const std::vector<ChallengeRow>& rows) override { return engine_->Replace(rows); }
  StoreResult<std::vector<ChallengeRow>> Export(std::optional<std::string> lang, std::optional<int> category) override {
    return engine_->Export(std::move(lang), category);
  }
  StoreResult<std::vector<SoftRow>> ListSoft() override { return engine_->ListSoft(); }
  StoreResult<bool> SetSoft(const SoftRow& row) override { return engine_->SetSoft(row); }
  StoreResult<std::vector<ChallengeRow>> Stats() override { return engine_->Stats(); }
  StoreResult<std::string> IntegrityCheck() override { return engine_->IntegrityCheck(); }
  StoreResult<int> SchemaVersion() override { return engine_->SchemaVersion(); }

 private:
  void MaybeCheckContentVersion() {
    caches_->MaybeRefresh([this]() -> std::optional<std::int64_t> {
      auto v = engine_->ContentVersion();
      // A failed read becomes nullopt, so an error is not mistaken for a counter value.
      return v ? std::optional<std::int64_t>(v.value) : std::nullopt;
    });
  }

  // Declared before engine_ because members are destroyed in reverse order: the engine, whose
  // callback holds a raw pointer to the caches, must go first.
  std::shared_ptr<ContentCaches> caches_;
  std::unique_ptr<Engine> engine_;
};

}  // namespace

std::unique_ptr<Store> OpenStore(const std::string& pathOrUrl, const StoreOptions& options, std::string* error) {
  std::string ignored;
  if (!error) error = &ignored;
  if (pathOrUrl.empty()) {
    *error = "no database given";
    return nullptr;
  }
  // Created before the engine, so on the early returns below the engine is destroyed first here
  // too.
  auto caches = std::make_shared<ContentCaches>(options.prepareFeed);
  ContentMoved moved = [c = caches.get()] { c->Invalidate(); };
  // Only these two prefixes, in lower case, choose Postgres; any other text, such as
  // "data/game.db", is opened as an SQLite path.
  const bool postgres = pathOrUrl.rfind("postgresql://", 0) == 0 || pathOrUrl.rfind("postgres://", 0) == 0;
  std::unique_ptr<Engine> engine = postgres ? OpenPostgresEngine(pathOrUrl, options, std::move(moved), error)
                                            : OpenSqliteEngine(pathOrUrl, options, std::move(moved), error);
  if (!engine) return nullptr;
  // A database whose counter cannot be read fails at opening, not at the first request.
  auto v = engine->ContentVersion();
  if (!v) {
    *error = v.error;
    return nullptr;
  }
  // Records the starting counter before the store is handed out, and before caches is moved from
  // on the next line.
  caches->Seen(v.value);
  return std::make_unique<CachedStore>(std::move(caches), std::move(engine));
}

}  // namespace tovalo::server
