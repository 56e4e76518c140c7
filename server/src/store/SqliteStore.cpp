// SQLite storage: one writer connection (votes batched by a writer thread into
// one IMMEDIATE transaction each round), a small pool of reader connections.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "store/Backends.h"
#include "store/ConnectionPool.h"
#include "store/Content.h"
#include "store/Schema.h"
#include "store/Transaction.h"
#include "store/WriteState.h"

namespace tovalo::server {

namespace {

// Limit for two separate waits in Open: SQLite's own busy handler, and the hand-written retry
// around the switch to WAL, which that handler does not cover.
constexpr int kBusyTimeoutMs = 5000;
constexpr size_t kMaxReaders = 16;
// Bounds one transaction. With 5000 votes waiting, the writer commits 4096 in one round and the
// other 904 in the next, together with whatever arrived meanwhile.
constexpr size_t kMaxVoteBatch = 4096;

// A threshold of 0 in ?4 or ?6 switches that half of the filter off. The dislike test stays in
// integers and is strict: with ?5 = 60 and ?6 = 10, a row with good 3 and bad 7 gives 700 > 600
// and is hidden, while good 4 and bad 6 gives 600 > 600, which is false, so it stays.
const char* const kFeedSql =
    "SELECT id, colortemp, title, question FROM Corvane"
    " WHERE lang = ?1 AND category = ?2 AND players <= ?3"
    " AND NOT ((?4 > 0 AND reports >= ?4) OR (?6 > 0 AND good + bad >= ?6 AND bad * 100 > ?5 * (good + bad)))"
    " ORDER BY id";
const char* const kSoftSql = "SELECT soft FROM Soft_manager WHERE app = ?1 AND version = ?2 AND platform = ?3";
const char* const kVoteGoodSql = "UPDATE Corvane SET good = good + 1 WHERE id = ?1 RETURNING good, bad, reports";
const char* const kVoteBadSql = "UPDATE Corvane SET bad = bad + 1 WHERE id = ?1 RETURNING good, bad, reports";
const char* const kVoteReportSql =
    "UPDATE Corvane SET reports = reports + 1 WHERE id = ?1 RETURNING good, bad, reports";
// The last condition makes an identical row count as no change. Without it every repeated import
// would report changes and move the content version.
const char* const kUpdateRowSql =
    "UPDATE Corvane SET colortemp = ?1, players = ?2"
    " WHERE lang = ?3 AND category = ?4 AND title = ?5 AND question = ?6"
    " AND (colortemp <> ?1 OR players <> ?2)";
// Parameters are numbered as in kUpdateRowSql, not in column order, so that ImportRows can bind
// both statements with the same code. Renumber one only together with the other.
const char* const kInsertRowSql =
    "INSERT INTO Corvane (lang, category, colortemp, title, question, players)"
    " VALUES (?3, ?4, ?1, ?5, ?6, ?2) ON CONFLICT (lang, category, title, question) DO NOTHING";
const char* const kBumpVersionSql = "UPDATE content_version SET version = version + 1 WHERE id = 1";
const char* const kContentVersionSql = "SELECT version FROM content_version WHERE id = 1";
const char* const kCategoryRowsSql = "SELECT id, title, question FROM Corvane WHERE lang = ?1 AND category = ?2";
const char* const kDeleteRowSql = "DELETE FROM Corvane WHERE id = ?1";
// A NULL parameter disables its filter. Export relies on this by leaving ?1 or ?2 unbound.
const char* const kExportSql =
    "SELECT id, lang, category, colortemp, title, question, players, good, bad, reports FROM Corvane"
    " WHERE (?1 IS NULL OR lang = ?1) AND (?2 IS NULL OR category = ?2) ORDER BY lang, category, id";
// Worst balance first: good 2, bad 5 (-3) comes before good 4, bad 4 (0). Among equal balances the
// more disliked row leads, so 10 against 10 comes before 1 against 1.
const char* const kStatsSql =
    "SELECT id, lang, category, colortemp, title, question, players, good, bad, reports FROM Corvane"
    " ORDER BY good - bad, bad DESC, id";
const char* const kListSoftSql =
    "SELECT app, version, platform, soft FROM Soft_manager ORDER BY app, version, platform";
const char* const kSetSoftSql =
    "INSERT INTO Soft_manager (app, version, platform, soft) VALUES (?1, ?2, ?3, ?4)"
    " ON CONFLICT (app, version, platform) DO UPDATE SET soft = excluded.soft";

// One SQLite connection with its cached statements. It does no locking of its own: the user must
// make sure that one thread at a time works with it, through writeMu_ for the writer and through
// lending for the readers.
class Conn {
 public:
  // Statements go first, because a connection with unfinalized statements is not really released
  // by sqlite3_close_v2 until the last of them is gone.
  ~Conn() {
    for (auto& [sql, stmt] : stmts_) sqlite3_finalize(stmt);
    if (db_) sqlite3_close_v2(db_);
  }

  bool Open(const std::string& path, bool create, std::string* error) {
    // NOMUTEX drops SQLite's per-connection mutex, so sharing one Conn between threads without
    // outside locking would corrupt its state.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    // SQLite usually hands back a handle even when opening fails. It stays in db_ so that the
    // error text and code can still be read; the destructor closes it.
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
      *error = "cannot open " + path + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
      return false;
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    // Durability is configuration: check that each setting took, not just that it was asked for.
    // Turning a new file to WAL promotes a read lock to an exclusive one, and SQLite
    // answers SQLITE_BUSY at once, without the busy handler, when another
    // connection is promoting too (it would deadlock otherwise): two servers, or
    // migrate and serve, starting on one new file. Retry that step until the
    // busy timeout runs out.
    std::string mode;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    for (int attempt = 0;; ++attempt) {
      if (QueryText("PRAGMA journal_mode=WAL", &mode, error)) break;
      // Only lock contention is retried. Any other error ends the loop at once, with the message
      // QueryText left in error.
      if (!Busy() || std::chrono::steady_clock::now() >= deadline) return false;
      // The pause grows from 1 ms in steps of 3 up to 22 ms, then starts again at 1, so that
      // competing processes do not wait long after the lock is released.
      std::this_thread::sleep_for(std::chrono::milliseconds(1 + (attempt % 8) * 3));
    }
    if (mode != "wal") {
      *error = path + ": journal_mode is '" + mode + "', WAL could not be enabled";
      return false;
    }
    std::string sync;
    // Unlike WAL mode, which is stored in the file, synchronous belongs to the connection, so
    // readers and a reopened writer have to set it again.
    if (!Exec("PRAGMA synchronous=FULL", error) || !QueryText("PRAGMA synchronous", &sync, error)) return false;
    if (sync != "2") {
      *error = path + ": synchronous is " + sync + ", FULL (2) could not be set";
      return false;
    }
    return true;
  }

  sqlite3* db() const { return db_; }

  // Whether the last failure was lock contention (worth another try).
  bool Busy() const {
    // The low byte of an extended code is the primary code: SQLITE_BUSY_SNAPSHOT is 517, and 517 &
    // 0xff is 5, SQLITE_BUSY.
    int rc = sqlite3_extended_errcode(db_) & 0xff;
    return rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
  }

  // A write into a file that was unlinked or replaced would be lost at the next
  // start, and WAL mode does not notice it on its own.
  bool Moved(std::string* error) {
    int moved = 0;
    // A failing check counts as moved too, so writing goes on only when SQLite positively confirms
    // that the file is in place.
    if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK || moved) {
      *error = "the database file was removed or replaced while open";
      return true;
    }
    return false;
  }
  std::string Err() const { return sqlite3_errmsg(db_); }
  int Code() const { return sqlite3_extended_errcode(db_); }
  // SQLite opens a file it may not write read-only, without a word.
  bool ReadOnly() const { return sqlite3_db_readonly(db_, "main") == 1; }

  // Runs several ';'-separated statements in turn and stops at the first that fails. Those before
  // it have taken effect, so a multi-statement step needs a surrounding transaction.
  bool Exec(const char* sql, std::string* error) {
    char* msg = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
      *error = msg ? msg : Err();
      sqlite3_free(msg);
      return false;
    }
    return true;
  }

  // A write transaction takes the write lock at once. A file removed or replaced
  // under the connection fails both ends: what is written there is lost.
  bool Begin(std::string* error) { return !Moved(error) && Exec("BEGIN IMMEDIATE", error); }
  // The second check catches a file replaced during the transaction. COMMIT has then already
  // succeeded, yet the result is false; a Rollback after it finds autocommit on and does nothing.
  bool Commit(std::string* error) { return Exec("COMMIT", error) && !Moved(error); }
  // A failed COMMIT may have ended the transaction already.
  void Rollback() {
    std::string ignored;
    if (!sqlite3_get_autocommit(db_)) Exec("ROLLBACK", &ignored);
  }

  // Reads only the first column of the first row. NULL becomes an empty string; a result without
  // rows also returns true but leaves out untouched, so a caller must give it a meaningful
  // starting value.
  bool QueryText(const char* sql, std::string* out, std::string* error) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK) {
      *error = Err();
      return false;
    }
    int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
      auto t = sqlite3_column_text(s, 0);
      *out = t ? reinterpret_cast<const char*>(t) : "";
    } else if (rc != SQLITE_DONE) {
      *error = Err();
    }
    sqlite3_finalize(s);
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
  }

  // Cached prepared statement, reset and unbound.
  sqlite3_stmt* Prepare(const char* sql, std::string* error) {
    // The cache is keyed by the pointer, not by the text. Pass only constants that live as long as
    // the program: a temporary buffer could reuse an old address and get the wrong statement. SQL
    // built at run time goes through Exec instead.
    auto it = stmts_.find(sql);
    if (it != stmts_.end()) {
      sqlite3_reset(it->second);
      sqlite3_clear_bindings(it->second);
      // Each SQL constant has one statement per connection, so preparing it again resets a use
      // that is still being stepped.
      return it->second;
    }
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) {
      *error = Err();
      return nullptr;
    }
    stmts_[sql] = s;
    return s;
  }

 private:
  sqlite3* db_ = nullptr;
  std::unordered_map<const char*, sqlite3_stmt*> stmts_;
};

// Resets a statement when the scope ends so that it holds no read snapshot.
struct Done {
  // The error message must be read before this guard goes out of scope. In the return statements
  // below that holds, because the result is built before local objects are destroyed.
  sqlite3_stmt* s;
  ~Done() {
    if (s) sqlite3_reset(s);
  }
};

using Tx = Transaction<Conn>;

void BindText(sqlite3_stmt* s, int i, std::string_view v) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so the view may end before the statement runs.
  // The length is passed because a view need not be null-terminated. Parameters count from 1,
  // whereas result columns count from 0.
  sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
}

std::string ColText(sqlite3_stmt* s, int i) {
  auto t = sqlite3_column_text(s, i);
  // The byte count is asked for after the text, when it refers to the UTF-8 form, and it keeps
  // text after an embedded zero byte. NULL reads as an empty string.
  return t ? std::string(reinterpret_cast<const char*>(t), sqlite3_column_bytes(s, i)) : std::string();
}

// Reads by position, so the column lists of kExportSql and kStatsSql must keep exactly this order.
ChallengeRow ReadRow(sqlite3_stmt* s) {
  ChallengeRow r;
  r.id = sqlite3_column_int64(s, 0);
  r.lang = ColText(s, 1);
  r.category = sqlite3_column_int(s, 2);
  r.colortemp = sqlite3_column_int(s, 3);
  r.title = ColText(s, 4);
  r.question = ColText(s, 5);
  r.players = sqlite3_column_int(s, 6);
  r.good = sqlite3_column_int64(s, 7);
  r.bad = sqlite3_column_int64(s, 8);
  r.reports = sqlite3_column_int64(s, 9);
  return r;
}

// Inserts new rows and updates changed ones inside the caller's transaction.
bool ImportRows(Conn& c, const std::vector<ChallengeRow>& rows, int* added, bool* changed, std::string* error) {
  sqlite3_stmt* upd = c.Prepare(kUpdateRowSql, error);
  sqlite3_stmt* ins = upd ? c.Prepare(kInsertRowSql, error) : nullptr;
  if (!ins) return false;
  for (const auto& r : rows) {
    // Update comes before insert. A new row gives 0 changes, then 1, and counts as added; a known
    // row with other players gives 1, then a conflict with 0, and is only changed; an identical
    // row gives 0 twice. A duplicate later in the list meets the row just inserted, so it is not
    // added again.
    for (sqlite3_stmt* s : {upd, ins}) {
      Done d{s};
      sqlite3_reset(s);
      sqlite3_bind_int(s, 1, r.colortemp);
      sqlite3_bind_int(s, 2, r.players);
      BindText(s, 3, r.lang);
      sqlite3_bind_int(s, 4, r.category);
      BindText(s, 5, r.title);
      BindText(s, 6, r.question);
      if (sqlite3_step(s) != SQLITE_DONE) {
        *error = c.Err();
        return false;
      }
      if (sqlite3_changes(c.db()) > 0) {
        *changed = true;
        if (s == ins) ++*added;
      }
    }
  }
  // One increment covers the whole import and belongs to the same transaction, so the counter
  // cannot move without the rows, nor the rows without the counter.
  if (*changed) {
    sqlite3_stmt* b = c.Prepare(kBumpVersionSql, error);
    if (!b) return false;
    Done d{b};
    if (sqlite3_step(b) != SQLITE_DONE) {
      *error = c.Err();
      return false;
    }
  }
  return true;
}

// A failed write as the health check names it.
const char* Problem(int code) {
  // Extended codes are reduced to their primary code: SQLITE_IOERR_WRITE is 778, and 778 & 0xff is
  // 10, SQLITE_IOERR.
  switch (code & 0xff) {
    case SQLITE_READONLY: return "read-only database";
    case SQLITE_FULL: return "disk full";
    case SQLITE_IOERR: return "i/o error";
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return "database busy";
    case SQLITE_CANTOPEN: return "cannot open the database";
    default: return "write failed";
  }
}

// A harmless write: it changes no value, but it has to reach the disk.
const char* const kProbeSql = "UPDATE content_version SET version = version WHERE id = 1";

// Removes, inside the caller's transaction, the rows of each language and
// category of keep that keep does not list.
bool RemoveMissing(Conn& c, const KeptRows& keep, int* removed, std::string* error) {
  // Ids are collected first and deleted afterwards, so no row disappears under a SELECT that is
  // still stepping through the table.
  std::vector<std::int64_t> gone;
  // Only pairs named in keep are looked at. A language and category that keep does not mention
  // retains all its rows, and an empty keep removes nothing.
  for (const auto& [where, keys] : keep) {
    sqlite3_stmt* s = c.Prepare(kCategoryRowsSql, error);
    if (!s) return false;
    Done d{s};
    BindText(s, 1, where.first);
    sqlite3_bind_int(s, 2, where.second);
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW)
      if (!keys.count({ColText(s, 1), ColText(s, 2)})) gone.push_back(sqlite3_column_int64(s, 0));
    if (rc != SQLITE_DONE) {
      *error = c.Err();
      return false;
    }
  }
  for (std::int64_t id : gone) {
    sqlite3_stmt* s = c.Prepare(kDeleteRowSql, error);
    if (!s) return false;
    Done d{s};
    sqlite3_bind_int64(s, 1, id);
    if (sqlite3_step(s) != SQLITE_DONE) {
      *error = c.Err();
      return false;
    }
  }
  *removed = static_cast<int>(gone.size());
  // When ImportRows has already counted in the same transaction, the version moves by two. Readers
  // of the counter should test for a difference, not for a step of one.
  return gone.empty() || c.Exec(kBumpVersionSql, error);
}

// Votes pass through a queue to the writer thread, while Import, Replace and SetSoft write on the
// calling thread; writeMu_ puts both in turn on the single writer connection. Reads borrow their
// own connections and, thanks to WAL, go on during a write.
class SqliteEngine final : public Engine {
 public:
  SqliteEngine(std::string path, StoreOptions options, ContentMoved moved)
      : path_(std::move(path)), options_(std::move(options)), moved_(std::move(moved)) {}

  ~SqliteEngine() override {
    {
      // stop_ changes under the mutex; otherwise the writer could test it, miss the notification
      // and sleep on, and the join below would hang.
      std::lock_guard lk(queueMu_);
      stop_ = true;
    }
    queueCv_.notify_all();
    // The loop empties the queue before it returns, so votes accepted earlier still get their
    // answer. The thread does not exist if Init failed before starting it.
    if (writerThread_.joinable()) writerThread_.join();
  }

  bool Init(std::string* error) {
    // The only place that may create the file. Readers and Reopen pass false, so a database that
    // vanished is reported rather than replaced by an empty one.
    if (!writer_->Open(path_, true, error)) return false;
    if (!Migrate(error)) return false;
    if (writer_->ReadOnly()) writes_.Failed("read-only database", path_ + " can only be read: votes cannot be stored");
    // Started last: Migrate uses writer_ without taking writeMu_, which is fine only while no
    // other thread exists here.
    writerThread_ = std::thread([this] { WriterLoop(); });
    return true;
  }

  WriteHealth CheckWrites() override {
    // Without a due retry the call does not touch writeMu_, so a health check need not wait behind
    // a long import.
    if (writes_.RetryDue()) {
      std::lock_guard lk(writeMu_);
      if (Reopen()) Probe();
    }
    return writes_.Now();
  }

  StoreResult<std::vector<ChallengeRow>> FeedRows(std::string_view lang, int category, int maxPlayers) override {
    using R = std::vector<ChallengeRow>;
    auto rd = readers_.Borrow();
    if (!rd) return Fail<R>(rd.error);
    std::string error;
    sqlite3_stmt* s = rd->Prepare(kFeedSql, &error);
    if (!s) return Fail<R>(error);
    // Declared after rd and therefore destroyed before it: the statement is reset while the
    // connection is still on loan.
    Done d{s};
    BindText(s, 1, lang);
    sqlite3_bind_int(s, 2, category);
    sqlite3_bind_int(s, 3, maxPlayers);
    sqlite3_bind_int(s, 4, options_.prune.reports);
    sqlite3_bind_int(s, 5, options_.prune.dislikePercent);
    sqlite3_bind_int(s, 6, options_.prune.minVotes);
    std::vector<ChallengeRow> rows;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
      // The query selects four columns; the other fields keep their defaults and must not be read
      // as stored values.
      ChallengeRow r;
      r.id = sqlite3_column_int64(s, 0);
      r.colortemp = sqlite3_column_int(s, 1);
      r.title = ColText(s, 2);
      r.question = ColText(s, 3);
      rows.push_back(std::move(r));
    }
    if (rc != SQLITE_DONE) return Fail<R>(rd->Err());
    return Okay(std::move(rows));
  }

  StoreResult<bool> ReadSoft(std::string_view app, std::string_view version, int platform) override {
    auto rd = readers_.Borrow();
    if (!rd) return Fail<bool>(rd.error);
    std::string error;
    sqlite3_stmt* s = rd->Prepare(kSoftSql, &error);
    if (!s) return Fail<bool>(error);
    Done d{s};
    BindText(s, 1, app);
    BindText(s, 2, version);
    sqlite3_bind_int(s, 3, platform);
    int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) return Okay(sqlite3_column_int(s, 0) != 0);
    // No matching row is a normal answer, not an error: the configured default applies.
    if (rc == SQLITE_DONE) return Okay(options_.softWhenUnknown);
    return Fail<bool>(rd->Err());
  }

  StoreResult<bool> Vote(std::int64_t id, VoteKind kind) override {
    // The request lives on this stack frame and the queue holds just its address. That works
    // because get() blocks until CommitBatch has set the result.
    VoteRequest req{id, kind, {}};
    auto done = req.result.get_future();
    {
      std::lock_guard lk(queueMu_);
      // Checked under the same lock as the push. A request queued after the writer's last look at
      // the queue would wait forever.
      if (stop_) return Fail<bool>("store is closing");
      queue_.push_back(&req);
    }
    queueCv_.notify_one();
    return done.get();
  }

  StoreResult<int> Import(const std::vector<ChallengeRow>& rows) override {
    auto r = Write(rows, false);
    return r ? Okay(r.value.added) : Fail<int>(r.error);
  }

  StoreResult<ImportCounts> Replace(const std::vector<ChallengeRow>& rows) override { return Write(rows, true); }

  StoreResult<ImportCounts> Write(const std::vector<ChallengeRow>& rows, bool replace) {
    // All rows are checked before the lock is taken, so one refused row rejects the whole list and
    // nothing is written.
    for (const auto& r : rows) {
      std::string why = content::CheckRow(r);
      if (!why.empty()) return Fail<ImportCounts>("refused row \"" + r.title + "\": " + why);
    }
    ImportCounts counts;
    bool changed = false;
    {
      std::lock_guard lk(writeMu_);
      std::string error;
      Tx tx(*writer_, &error);
      if (!tx || !ImportRows(*writer_, rows, &counts.added, &changed, &error) ||
          (replace && !RemoveMissing(*writer_, KeysOf(rows), &counts.removed, &error)) || !tx.Commit(&error))
        return Fail<ImportCounts>(error);
    }
    // Called after the commit and outside writeMu_, so the callback sees the new content and
    // cannot block other writers while it runs.
    if (changed || counts.removed > 0) moved_();
    return Okay(counts);
  }

  StoreResult<std::vector<ChallengeRow>> Export(std::optional<std::string> lang, std::optional<int> category) override {
    // A missing filter is left unbound, which means NULL. This depends on Prepare clearing the
    // bindings; otherwise the filter of an earlier call would still apply.
    return QueryRows(kExportSql, [&](sqlite3_stmt* s) {
      if (lang) BindText(s, 1, *lang);
      if (category) sqlite3_bind_int(s, 2, *category);
    });
  }

  StoreResult<std::vector<SoftRow>> ListSoft() override {
    auto rd = readers_.Borrow();
    if (!rd) return Fail<std::vector<SoftRow>>(rd.error);
    std::string error;
    sqlite3_stmt* s = rd->Prepare(kListSoftSql, &error);
    if (!s) return Fail<std::vector<SoftRow>>(error);
    Done d{s};
    std::vector<SoftRow> out;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
      out.push_back({ColText(s, 0), ColText(s, 1), sqlite3_column_int(s, 2), sqlite3_column_int(s, 3) != 0});
    }
    if (rc != SQLITE_DONE) return Fail<std::vector<SoftRow>>(rd->Err());
    return Okay(std::move(out));
  }

  StoreResult<bool> SetSoft(const SoftRow& row) override {
    {
      std::lock_guard lk(writeMu_);
      std::string error;
      Tx tx(*writer_, &error);
      if (!tx) return Fail<bool>(error);
      sqlite3_stmt* s = writer_->Prepare(kSetSoftSql, &error);
      if (!s) return Fail<bool>(error);
      {
        Done d{s};
        BindText(s, 1, row.app);
        BindText(s, 2, row.version);
        sqlite3_bind_int(s, 3, row.platform);
        sqlite3_bind_int(s, 4, row.soft ? 1 : 0);
        if (sqlite3_step(s) != SQLITE_DONE) return Fail<bool>(writer_->Err());
      }
      // Soft answers are cached like feeds: other instances learn of the change by the counter.
      if (!writer_->Exec(kBumpVersionSql, &error) || !tx.Commit(&error)) return Fail<bool>(error);
    }
    moved_();
    return Okay(true);
  }

  StoreResult<std::vector<ChallengeRow>> Stats() override {
    return QueryRows(kStatsSql, [](sqlite3_stmt*) {});
  }

  StoreResult<std::string> IntegrityCheck() override {
    auto rd = readers_.Borrow();
    if (!rd) return Fail<std::string>(rd.error);
    std::string out, error;
    // Damage is reported in the text, not in the status: SQLite answers "ok" for a sound file,
    // otherwise this is the first of possibly several findings.
    if (!rd->QueryText("PRAGMA integrity_check", &out, &error)) return Fail<std::string>(error);
    return Okay(out);
  }

  StoreResult<int> SchemaVersion() override {
    auto rd = readers_.Borrow();
    if (!rd) return Fail<int>(rd.error);
    std::string out, error;
    if (!rd->QueryText("SELECT COALESCE(MAX(version), 0) FROM schema_version", &out, &error)) return Fail<int>(error);
    return Okay(std::stoi(out));
  }

  StoreResult<std::int64_t> ContentVersion() override {
    auto rd = readers_.Borrow();
    if (!rd) return Fail<std::int64_t>(rd.error);
    std::string out, error;
    if (!rd->QueryText(kContentVersionSql, &out, &error)) return Fail<std::int64_t>(error);
    // If the query gives no row, out stays empty, and stoll would throw on that; it counts as
    // version 0.
    return Okay<std::int64_t>(std::stoll(out.empty() ? "0" : out));
  }

 private:
  struct VoteRequest {
    std::int64_t id;
    VoteKind kind;
    std::promise<StoreResult<bool>> result;
  };

  template <typename Bind>
  StoreResult<std::vector<ChallengeRow>> QueryRows(const char* sql, Bind bind) {
    using R = std::vector<ChallengeRow>;
    auto rd = readers_.Borrow();
    if (!rd) return Fail<R>(rd.error);
    std::string error;
    sqlite3_stmt* s = rd->Prepare(sql, &error);
    if (!s) return Fail<R>(error);
    Done d{s};
    bind(s);
    R out;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) out.push_back(ReadRow(s));
    if (rc != SQLITE_DONE) return Fail<R>(rd->Err());
    return Okay(std::move(out));
  }

  bool Migrate(std::string* error) {
    // The write lock is taken before the version is read. Of two processes starting together, the
    // second waits and then finds the steps of the first already recorded, so no step runs twice.
    Tx tx(*writer_, error);
    if (!tx) return false;
    auto fail = [&](std::string why) {
      *error = path_ + ": migration failed: " + why;
      return false;
    };
    std::string cur;
    if (!writer_->Exec(schema::kSchemaVersionTable, error) ||
        !writer_->QueryText("SELECT COALESCE(MAX(version), 0) FROM schema_version", &cur, error))
      return fail(*error);
    int current = std::stoi(cur);
    if (current > schema::LatestVersion())
      return fail("schema version " + cur + " is newer than this program knows (" +
                  std::to_string(schema::LatestVersion()) + ")");
    for (const auto& m : schema::Migrations()) {
      // With version 2 recorded and steps 1 to 4 known, only 3 and 4 run. Any failure leaves
      // before the commit, so steps are kept all together or not at all.
      if (m.version <= current) continue;
      if (!writer_->Exec(m.sqlite, error)) return fail("step " + std::to_string(m.version) + ": " + *error);
      std::string sql = "INSERT INTO schema_version (version, applied_at) VALUES (" + std::to_string(m.version) +
                        ", datetime('now'))";
      if (!writer_->Exec(sql.c_str(), error)) return fail(*error);
    }
    // current still holds the value read before the steps, so only a database without any recorded
    // step is seeded. Rows deleted later do not come back at the next start.
    if (current == 0 && options_.seed) {
      std::vector<ChallengeRow> rows;
      std::string dir = options_.seedDir.empty() ? content::DefaultSeedDir() : options_.seedDir;
      if (!content::LoadSeed(dir, &rows, error)) return fail(*error);
      int added = 0;
      bool changed = false;
      if (!ImportRows(*writer_, rows, &added, &changed, error)) return fail(*error);
    }
    if (!tx.Commit(error)) return fail(*error);
    return true;
  }

  void WriterLoop() {
    std::vector<VoteRequest*> batch;
    for (;;) {
      {
        std::unique_lock lk(queueMu_);
        queueCv_.wait(lk, [&] { return stop_ || !queue_.empty(); });
        // Tested on the queue rather than on stop_, so that a stop with votes still waiting leads
        // to further rounds first.
        if (queue_.empty()) return;  // stopping, nothing left to commit
        while (!queue_.empty() && batch.size() < kMaxVoteBatch) {
          batch.push_back(queue_.front());
          queue_.pop_front();
        }
      }
      // Runs without queueMu_, so new votes can queue up during the commit and form the next
      // batch.
      CommitBatch(batch);
      batch.clear();
    }
  }

  // A writer that was opened read-only (or whose file was replaced) stays so:
  // only a new connection sees the file writable again. False when the
  // writer still cannot write. Called with writeMu_ held.
  bool Reopen() {
    std::string error;
    if (!writer_->ReadOnly() && !writer_->Moved(&error)) return true;
    // Must come before the open below, since a new connection would pick up the old modes of the
    // two files.
    FollowFileMode();
    auto fresh = std::make_unique<Conn>();
    if (!fresh->Open(path_, false, &error)) {
      // Without a handle there is no error code to ask for, so the open failure is named directly.
      writes_.Failed(Problem(fresh->db() ? fresh->Code() : SQLITE_CANTOPEN), error);
      return false;
    }
    if (fresh->ReadOnly()) {
      writes_.Failed("read-only database", path_ + " can only be read: votes cannot be stored");
      return false;
    }
    // Destroys the old connection with all its cached statements. Pointers obtained from Prepare
    // earlier are invalid from here on, which is why CommitBatch reopens before it begins a
    // transaction.
    writer_ = std::move(fresh);
    return true;
  }

  // SQLite makes the -wal and -shm files with the database file's mode: made
  // while the file could only be read, they stay read-only after it can be
  // written, and so does every new connection. Once the file is writable,
  // give the two files of ours its mode, as SQLite does when it makes them.
  void FollowFileMode() const {
    struct stat db {};
    if (::access(path_.c_str(), W_OK) != 0 || ::stat(path_.c_str(), &db) != 0) return;
    for (const char* suffix : {"-wal", "-shm"}) {
      std::string p = path_ + suffix;
      struct stat st {};
      // Files of another user are left alone, and so are equal modes. With a database at 0644 and
      // a -shm file at 0444, the latter becomes 0644.
      if (::stat(p.c_str(), &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 0777) != (db.st_mode & 0777))
        ::chmod(p.c_str(), db.st_mode & 0777);
    }
  }

  // Called with writeMu_ held.
  void Probe() {
    std::string error;
    Tx tx(*writer_, &error);
    bool ok = tx && writer_->Exec(kProbeSql, &error) && tx.Commit(&error);
    Recorded(ok, error);
  }

  // Notes a write's outcome. Called with writeMu_ held and before the write's
  // transaction rolls back, which would clear the error code that names the problem.
  void Recorded(bool ok, const std::string& error) {
    if (ok) return writes_.Ok();
    writes_.Failed(Problem(writer_->Code()), error);
  }

  // One transaction for every waiting vote; each waiter learns its own result
  // only after COMMIT returned.
  void CommitBatch(const std::vector<VoteRequest*>& batch) {
    std::vector<StoreStatus> status(batch.size(), StoreStatus::Ok);
    std::string error;
    bool ok;
    bool pruned = false;
    {
      std::lock_guard lk(writeMu_);
      // Failing writes are retried with the votes that come, not only by the health check.
      if (writes_.RetryDue()) Reopen();
      Tx tx(*writer_, &error);
      ok = static_cast<bool>(tx);
      // Each statement is prepared only if the one before succeeded, so a non-null report proves
      // that the transaction and all three are ready.
      sqlite3_stmt* good = ok ? writer_->Prepare(kVoteGoodSql, &error) : nullptr;
      sqlite3_stmt* bad = good ? writer_->Prepare(kVoteBadSql, &error) : nullptr;
      sqlite3_stmt* report = bad ? writer_->Prepare(kVoteReportSql, &error) : nullptr;
      ok = report != nullptr;
      for (size_t i = 0; ok && i < batch.size(); ++i) {
        const VoteKind kind = batch[i]->kind;
        sqlite3_stmt* s = kind == VoteKind::Good ? good : kind == VoteKind::Bad ? bad : report;
        Done d{s};
        sqlite3_bind_int64(s, 1, batch[i]->id);
        int rc = sqlite3_step(s);
        // RETURNING yields the new counters as a row; the second step then has to finish the
        // statement with SQLITE_DONE. An unknown id gives SQLITE_DONE at once: only that vote
        // becomes NotFound and the rest of the batch goes on.
        if (rc == SQLITE_ROW) {
          pruned = pruned || PrunedByThisVote(options_.prune, kind, sqlite3_column_int64(s, 0),
                                              sqlite3_column_int64(s, 1), sqlite3_column_int64(s, 2));
          rc = sqlite3_step(s);
        } else if (rc == SQLITE_DONE) {
          status[i] = StoreStatus::NotFound;
        }
        if (rc != SQLITE_DONE) {
          error = writer_->Err();
          // An SQL error spoils the whole transaction, so every vote of the batch is answered with
          // this error, including those already stepped.
          ok = false;
        }
      }
      // Other instances drop their cached feeds when the counter moves.
      if (ok && pruned) ok = writer_->Exec(kBumpVersionSql, &error);
      if (ok) ok = tx.Commit(&error);
      Recorded(ok, error);
    }
    if (ok && pruned) moved_();
    for (size_t i = 0; i < batch.size(); ++i) {
      StoreResult<bool> r;
      if (!ok) {
        r.status = StoreStatus::Error;
        r.error = error;
      } else {
        r.status = status[i];
        r.value = status[i] == StoreStatus::Ok;
      }
      // The last use of the request: once the value is set, the waiting thread may return from
      // Vote and its stack frame is gone.
      batch[i]->result.set_value(std::move(r));
    }
  }

  const std::string path_;
  const StoreOptions options_;
  // Called on the writer thread after votes and on the caller's thread after imports and SetSoft,
  // so it has to cope with concurrent calls.
  const ContentMoved moved_;

  std::mutex writeMu_;  // guards writer_
  std::unique_ptr<Conn> writer_ = std::make_unique<Conn>();
  WriteState writes_;

  // Reader connections, lent for one call each.
  ConnectionPool<Conn> readers_{kMaxReaders, [this](std::string* error) {
                                  auto c = std::make_unique<Conn>();
                                  // An empty pointer tells the pool that opening failed; the
                                  // reason is already in error.
                                  if (!c->Open(path_, false, error)) c.reset();
                                  return c;
                                }};

  // Guards queue_ and stop_. It is not held together with writeMu_ anywhere here, so the two need
  // no locking order; keep it that way when adding code.
  std::mutex queueMu_;
  std::condition_variable queueCv_;
  std::deque<VoteRequest*> queue_;
  bool stop_ = false;
  std::thread writerThread_;
};

}  // namespace

std::unique_ptr<Engine> OpenSqliteEngine(const std::string& path, const StoreOptions& options, ContentMoved moved,
                                         std::string* error) {
  return OpenInitialized<SqliteEngine>(path, options, std::move(moved), error);
}

}  // namespace tovalo::server
