// PostgreSQL storage: a pool of connections with prepared statements. Every
// call runs in autocommit except imports, soft settings and migrations (a
// Transaction each); with
// synchronous_commit on, an UPDATE that returned has been flushed.
#include <libpq-fe.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>

#include "store/Backends.h"
#include "store/ConnectionPool.h"
#include "store/Content.h"
#include "store/Schema.h"
#include "store/Transaction.h"
#include "store/WriteState.h"

namespace tovalo::server {

namespace {

// At most this many calls talk to the server at once; the next one waits inside Borrow until a
// connection comes back.
constexpr size_t kMaxConnections = 16;

// The name identifies the statement on the server and in PgConn's list of prepared ones, so two
// different texts must not share a name.
struct Prepared {
  const char* name;
  const char* sql;
};

// The prune rules are $4 reports, $5 percent of dislikes and $6 votes needed; zero in $4 or $6
// turns that rule off. The share is compared by multiplying, which avoids integer division: with
// $5 = 60 and $6 = 10, 3 good and 7 bad give 700 > 600 and hide the row, while 4 and 6 give 600 >
// 600, which is false, so it stays.
constexpr Prepared kFeed{"feed",
                         "SELECT id, colortemp, title, question FROM Corvane"
                         " WHERE lang = $1 AND category = $2::int AND players <= $3::int"
                         " AND NOT (($4::int > 0 AND reports >= $4::int) OR ($6::int > 0 AND good + bad >= $6::int"
                         " AND bad * 100 > $5::int * (good + bad))) ORDER BY id"};
constexpr Prepared kSoft{"soft",
                         "SELECT soft FROM Soft_manager WHERE app = $1 AND version = $2 AND platform = $3::int"};
// One statement per vote: the counter, and the content counter too when this
// vote is the one that prunes the challenge ($2..$4: the prune rules), so that
// every instance drops its cached feeds.
std::string VoteSql(const std::string& column) {
  // The same rule as in kFeed, but numbered differently: here $2 is reports, $3 the percentage and
  // $4 the votes needed. A change to one must be made in the other, or the counter would move for
  // challenges the feed still shows.
  auto pruned = [](const std::string& g, const std::string& b, const std::string& r) {
    return "(($2::int > 0 AND " + r + " >= $2::int) OR ($4::int > 0 AND " + g + " + " + b + " >= $4::int AND " + b +
           " * 100 > $3::int * (" + g + " + " + b + ")))";
  };
  auto before = [&](const char* name) { return column == name ? std::string(name) + " - 1" : std::string(name); };
  // v adds the vote and returns the new counts, b moves the content counter if they call for it,
  // and the last SELECT gives one row holding 0 or 1, or no row when the id is unknown. It reads
  // from v because the parts of one statement do not see each other's changes in the tables. With
  // a report limit of 3 and no share rule, the report that takes a row from 2 to 3 moves the
  // counter, while the one from 3 to 4 does not.
  return "WITH v AS (UPDATE Corvane SET " + column + " = " + column +
         " + 1 WHERE id = $1::bigint RETURNING good, bad, reports),"
         " b AS (UPDATE content_version SET version = version + 1 WHERE id = 1 AND EXISTS (SELECT 1 FROM v WHERE " +
         pruned("good", "bad", "reports") + " AND NOT " + pruned(before("good"), before("bad"), before("reports")) +
         ") RETURNING version)"
         " SELECT (SELECT count(*) FROM b) FROM v";
}
// These strings must stand before the Prepared values below, which keep pointers into them, and
// must never change afterwards.
const std::string kVoteGoodSql = VoteSql("good"), kVoteBadSql = VoteSql("bad"), kVoteReportSql = VoteSql("reports");
const Prepared kVoteGood{"vote_good", kVoteGoodSql.c_str()};
const Prepared kVoteBad{"vote_bad", kVoteBadSql.c_str()};
const Prepared kVoteReport{"vote_report", kVoteReportSql.c_str()};
constexpr Prepared kVersion{"content_version", "SELECT version FROM content_version WHERE id = 1"};

// Touches a row only when a value differs, so the count of affected rows tells whether anything
// changed. Votes and reports are left alone. The parameters are numbered as in kInsertRowSql,
// which lets ImportRows pass one list to both.
const char* const kUpdateRowSql =
    "UPDATE Corvane SET colortemp = $1::int, players = $2::int"
    " WHERE lang = $3 AND category = $4::int AND title = $5 AND question = $6"
    " AND (colortemp <> $1::int OR players <> $2::int)";
// A row that exists already is skipped without an error and counts as 0 affected.
const char* const kInsertRowSql =
    "INSERT INTO Corvane (lang, category, colortemp, title, question, players)"
    " VALUES ($3, $4::int, $1::int, $5, $6, $2::int) ON CONFLICT (lang, category, title, question) DO NOTHING";
// A NULL parameter switches its filter off. The columns must stay in the order ReadRow expects.
const char* const kExportSql =
    "SELECT id, lang, category, colortemp, title, question, players, good, bad, reports FROM Corvane"
    " WHERE ($1::text IS NULL OR lang = $1) AND ($2::int IS NULL OR category = $2::int)"
    " ORDER BY lang, category, id";
// Worst score first: 2 good and 5 bad (-3) come before 10 and 9 (1). Among equal scores the one
// with more bad votes leads. Same column order as kExportSql, for ReadRow.
const char* const kStatsSql =
    "SELECT id, lang, category, colortemp, title, question, players, good, bad, reports FROM Corvane"
    " ORDER BY good - bad, bad DESC, id";
const char* const kSetSoftSql =
    "INSERT INTO Soft_manager (app, version, platform, soft) VALUES ($1, $2, $3::int, $4::int)"
    " ON CONFLICT (app, version, platform) DO UPDATE SET soft = excluded.soft";

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

// Text that PostgreSQL can hold: no NUL, valid UTF-8. Anything else cannot match a row.
bool Storable(std::string_view s) { return s.find('\0') == std::string_view::npos && content::IsValidUtf8(s); }

// Owns one libpq connection together with the names of the statements prepared on it. Failures of
// statements pass through Check, which decides whether the connection may go back to the pool. It
// has no lock, so one thread uses it at a time, which the pool's lease arranges.
class PgConn {
 public:
  // A failed PQconnectdb still hands out an object that must be finished, so this covers
  // connections that never opened as well.
  ~PgConn() {
    if (c_) PQfinish(c_);
  }

  bool Open(const std::string& url, std::string* error) {
    c_ = PQconnectdb(url.c_str());
    if (!c_ || PQstatus(c_) != CONNECTION_OK) {
      *error = std::string("cannot connect to PostgreSQL: ") + (c_ ? PQerrorMessage(c_) : "out of memory");
      Trim(error);
      return false;
    }
    // Notices ("already exists, skipping") are expected chatter, not errors.
    PQsetNoticeProcessor(
        c_, [](void*, const char*) {}, nullptr);
    // Text goes in and comes out as UTF-8 whatever the environment's client encoding says.
    if (PQsetClientEncoding(c_, "UTF8") != 0) {
      *error = "cannot set the client encoding to UTF8";
      return false;
    }
    // Durability and text handling are configuration: refuse to run without them.
    std::string v;
    if (!Show("synchronous_commit", &v, error)) return false;
    // Only "off" is refused: the other settings all wait at least for the local flush before a
    // commit returns.
    if (v == "off") {
      *error = "PostgreSQL synchronous_commit is off: acknowledged votes could be lost";
      return false;
    }
    if (!Show("fsync", &v, error)) return false;
    if (v != "on") {
      *error = "PostgreSQL fsync is " + v + ": acknowledged votes could be lost";
      return false;
    }
    if (!Show("server_encoding", &v, error)) return false;
    if (v != "UTF8") {
      *error = "PostgreSQL database encoding is " + v + ", UTF8 is needed";
      return false;
    }
    return true;
  }

  // Prepared on first use: the statements need the schema, which may not exist yet.
  Result Run(const Prepared& p, std::initializer_list<const char*> params) {
    // The server keeps prepared statements per session, hence the set per connection. A name is
    // added only after success, so a failed prepare is tried again on the next use, and its result
    // goes back to the caller for Check to report.
    if (!prepared_.count(p.name)) {
      Result r(PQprepare(c_, p.name, p.sql, 0, nullptr), PQclear);
      if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) return r;
      prepared_.insert(p.name);
    }
    // Just the pointers are copied: the strings behind them must live until the call returns. A
    // null pointer is sent as SQL NULL.
    std::vector<const char*> v(params);
    return Result(PQexecPrepared(c_, p.name, static_cast<int>(v.size()), v.data(), nullptr, nullptr, 0), PQclear);
  }

  // Runs one statement without keeping it prepared, for calls that are rare or that need their own
  // text. Parameters travel apart from the SQL, so their values need no quoting.
  Result Sql(const char* sql, std::initializer_list<const char*> params = {}) {
    std::vector<const char*> v(params);
    return Result(PQexecParams(c_, sql, static_cast<int>(v.size()), nullptr, v.data(), nullptr, nullptr, 0), PQclear);
  }

  // Checks a result; on failure records the reason and marks the connection
  // for closing when the link itself is gone.
  bool Check(const Result& r, ExecStatusType want, std::string* error) {
    if (r && PQresultStatus(r.get()) == want) return true;
    *error = r ? PQresultErrorMessage(r.get()) : PQerrorMessage(c_);
    if (error->empty()) *error = PQerrorMessage(c_);
    Trim(error);
    // An ordinary SQL error leaves the link usable, so only a lost one marks the connection.
    if (PQstatus(c_) != CONNECTION_OK) broken_ = true;
    return false;
  }

  // Simple query protocol: one call may hold several statements.
  bool Exec(const char* sql, std::string* error) {
    // PQexec returns the last statement's result, or that of the first one to fail, so the text
    // must not end in a statement that returns rows.
    return Check(Result(PQexec(c_, sql), PQclear), PGRES_COMMAND_OK, error);
  }

  bool Begin(std::string* error) { return Exec("BEGIN", error); }
  // PostgreSQL answers COMMIT without an error even when it rolls back a transaction in which a
  // statement failed. Callers therefore check each statement before they commit.
  bool Commit(std::string* error) { return Exec("COMMIT", error); }
  // The message is dropped, but Check still marks the connection if the link is gone, so the pool
  // will not lend it again.
  void Rollback() {
    std::string ignored;
    Exec("ROLLBACK", &ignored);
  }

  // Asked by the pool on return. PQstatus gives the last known state without contacting the
  // server, so a link that died while idle shows up in the next call that uses it.
  bool healthy() const { return !broken_ && PQstatus(c_) == CONNECTION_OK; }
  void MarkBroken() { broken_ = true; }

 private:
  static void Trim(std::string* s) {
    while (!s->empty() && (s->back() == '\n' || s->back() == ' ')) s->pop_back();
  }

  bool Show(const char* name, std::string* out, std::string* error) {
    // SHOW takes no parameters, so the name is joined into the text; it must be a fixed word from
    // the code.
    Result r = Sql((std::string("SHOW ") + name).c_str());
    if (!Check(r, PGRES_TUPLES_OK, error)) return false;
    *out = PQntuples(r.get()) > 0 ? PQgetvalue(r.get(), 0, 0) : "";
    return true;
  }

  PGconn* c_ = nullptr;
  bool broken_ = false;
  std::set<std::string> prepared_;
};

using Tx = Transaction<PgConn>;

// Reads by position: the query must give id, lang, category, colortemp, title, question, players,
// good, bad, reports in that order. Number columns must not be NULL, because that arrives as empty
// text and the conversion throws.
ChallengeRow ReadRow(PGresult* r, int i) {
  ChallengeRow row;
  row.id = std::stoll(PQgetvalue(r, i, 0));
  row.lang = PQgetvalue(r, i, 1);
  row.category = std::stoi(PQgetvalue(r, i, 2));
  row.colortemp = std::stoi(PQgetvalue(r, i, 3));
  row.title.assign(PQgetvalue(r, i, 4), PQgetlength(r, i, 4));
  row.question.assign(PQgetvalue(r, i, 5), PQgetlength(r, i, 5));
  row.players = std::stoi(PQgetvalue(r, i, 6));
  row.good = std::stoll(PQgetvalue(r, i, 7));
  row.bad = std::stoll(PQgetvalue(r, i, 8));
  row.reports = std::stoll(PQgetvalue(r, i, 9));
  return row;
}

// Must run inside the caller's transaction on the same connection, so that rows and counter change
// together. For each row it tries the update, then the insert: a known row is changed or left
// alone and its insert is skipped, a new one misses the update and is inserted. Both added and
// changed build on the values the caller passes in.
bool ImportRows(PgConn& c, const std::vector<ChallengeRow>& rows, int* added, bool* changed, std::string* error) {
  for (const auto& r : rows) {
    std::string colortemp = std::to_string(r.colortemp), players = std::to_string(r.players),
                category = std::to_string(r.category);
    for (const char* sql : {kUpdateRowSql, kInsertRowSql}) {
      Result res = c.Sql(sql, {colortemp.c_str(), players.c_str(), r.lang.c_str(), category.c_str(), r.title.c_str(),
                               r.question.c_str()});
      if (!c.Check(res, PGRES_COMMAND_OK, error)) return false;
      // PQcmdTuples gives the affected count as text.
      if (std::string_view(PQcmdTuples(res.get())) != "0") {
        *changed = true;
        // Comparing pointers is enough, since sql is one of the two constants listed in the loop.
        if (sql == kInsertRowSql) ++*added;
      }
    }
  }
  // One step for the whole import, and none when the rows were already as given, so repeating an
  // import does not empty caches elsewhere.
  if (*changed) return c.Exec("UPDATE content_version SET version = version + 1 WHERE id = 1", error);
  return true;
}

// Removes, inside the caller's transaction, the rows of each language and
// category of keep that keep does not list.
bool RemoveMissing(PgConn& c, const KeptRows& keep, int* removed, std::string* error) {
  // Ids stay text, since they only go back as parameters. A language and category pair that keep
  // does not mention is never queried, so its rows stay.
  std::vector<std::string> gone;
  for (const auto& [where, keys] : keep) {
    const std::string category = std::to_string(where.second);
    Result res = c.Sql("SELECT id, title, question FROM Corvane WHERE lang = $1 AND category = $2::int",
                       {where.first.c_str(), category.c_str()});
    if (!c.Check(res, PGRES_TUPLES_OK, error)) return false;
    for (int i = 0; i < PQntuples(res.get()); ++i) {
      // Rows are matched on title and question, which with language and category form the key used
      // by the insert's conflict rule. A reworded question is thus a new row, and the old one goes
      // with its votes.
      std::pair<std::string, std::string> key{std::string(PQgetvalue(res.get(), i, 1), PQgetlength(res.get(), i, 1)),
                                              std::string(PQgetvalue(res.get(), i, 2), PQgetlength(res.get(), i, 2))};
      if (!keys.count(key)) gone.emplace_back(PQgetvalue(res.get(), i, 0));
    }
  }
  for (const auto& id : gone) {
    Result res = c.Sql("DELETE FROM Corvane WHERE id = $1::bigint", {id.c_str()});
    if (!c.Check(res, PGRES_COMMAND_OK, error)) return false;
  }
  *removed = static_cast<int>(gone.size());
  // After an import that also changed rows the counter moves twice in one transaction; readers
  // only compare it for difference, so that does no harm.
  return gone.empty() || c.Exec("UPDATE content_version SET version = version + 1 WHERE id = 1", error);
}

// A failed write as the health check names it (the message is the server's).
const char* Problem(const std::string& error) {
  if (error.find("read-only") != std::string::npos) return "read-only database";
  if (error.find("No space left") != std::string::npos || error.find("could not extend") != std::string::npos)
    return "disk full";
  // This wording comes from PgConn::Open; the texts tested above are the server's.
  if (error.find("cannot connect") != std::string::npos) return "database unreachable";
  return "write failed";
}

// The storage calls on top of the pool. Each one borrows a connection, runs its statements, checks
// the results and returns the connection when the lease goes out of scope. Calls may therefore run
// side by side, and a method holding a lease should not call another that borrows, since it could
// wait on itself when the pool is used up. Changes to content call moved_ after the write has gone
// through.
class PgEngine final : public Engine {
 public:
  PgEngine(std::string url, StoreOptions options, ContentMoved moved)
      : url_(std::move(url)), options_(std::move(options)), moved_(std::move(moved)) {}

  bool Init(std::string* error) {
    auto c = pool_.Borrow();
    if (!c) {
      *error = c.error;
      return false;
    }
    if (!Migrate(*c, error)) {
      // Makes the pool drop this connection, so that nothing from the failed attempt is carried
      // into later calls.
      c->MarkBroken();
      return false;
    }
    return true;
  }

  StoreResult<std::vector<ChallengeRow>> FeedRows(std::string_view lang, int category, int maxPlayers) override {
    using R = std::vector<ChallengeRow>;
    // No row can match such a language, so the answer is an empty feed rather than an error from
    // the server.
    if (!Storable(lang)) return Okay(R{});
    auto c = pool_.Borrow();
    if (!c) return Fail<R>(c.error);
    std::string langText(lang);
    std::string cat = std::to_string(category), mp = std::to_string(maxPlayers), error;
    // Passed in the order of $4 to $6 in kFeed; all three are plain numbers, so a swap would raise
    // no error and hide the wrong rows.
    const std::string reports = std::to_string(options_.prune.reports),
                      share = std::to_string(options_.prune.dislikePercent),
                      votes = std::to_string(options_.prune.minVotes);
    Result r =
        c->Run(kFeed, {langText.c_str(), cat.c_str(), mp.c_str(), reports.c_str(), share.c_str(), votes.c_str()});
    if (!c->Check(r, PGRES_TUPLES_OK, &error)) return Fail<R>(error);
    // Just the four selected columns are filled; the other members keep their initial values,
    // which is enough for FeedJson.
    std::vector<ChallengeRow> rows(PQntuples(r.get()));
    for (size_t i = 0; i < rows.size(); ++i) {
      int k = static_cast<int>(i);
      rows[i].id = std::stoll(PQgetvalue(r.get(), k, 0));
      rows[i].colortemp = std::stoi(PQgetvalue(r.get(), k, 1));
      rows[i].title.assign(PQgetvalue(r.get(), k, 2), PQgetlength(r.get(), k, 2));
      rows[i].question.assign(PQgetvalue(r.get(), k, 3), PQgetlength(r.get(), k, 3));
    }
    return Okay(std::move(rows));
  }

  StoreResult<bool> ReadSoft(std::string_view app, std::string_view version, int platform) override {
    // Text that cannot be stored gets the same answer as an app without a row below.
    if (!Storable(app) || !Storable(version)) return Okay(options_.softWhenUnknown);
    auto c = pool_.Borrow();
    if (!c) return Fail<bool>(c.error);
    std::string a(app), v(version), p = std::to_string(platform), error;
    Result r = c->Run(kSoft, {a.c_str(), v.c_str(), p.c_str()});
    if (!c->Check(r, PGRES_TUPLES_OK, &error)) return Fail<bool>(error);
    if (PQntuples(r.get()) == 0) return Okay(options_.softWhenUnknown);
    return Okay(std::string_view(PQgetvalue(r.get(), 0, 0)) != "0");
  }

  StoreResult<bool> Vote(std::int64_t id, VoteKind kind) override {
    auto c = pool_.Borrow();
    // Votes report failures through WriteFailed, so that the health check learns of them,
    // including when no connection could be had.
    if (!c) return WriteFailed<bool>(c.error);
    std::string ids = std::to_string(id), error;
    const std::string reports = std::to_string(options_.prune.reports),
                      share = std::to_string(options_.prune.dislikePercent),
                      votes = std::to_string(options_.prune.minVotes);
    const Prepared& statement = kind == VoteKind::Good ? kVoteGood : kind == VoteKind::Bad ? kVoteBad : kVoteReport;
    Result r = c->Run(statement, {ids.c_str(), reports.c_str(), share.c_str(), votes.c_str()});
    if (!c->Check(r, PGRES_TUPLES_OK, &error)) return WriteFailed<bool>(error);
    // Set before the rows are counted: a vote for an unknown id is the caller's mistake and no
    // sign of trouble with the database.
    writes_.Ok();
    // The statement returns a row for each challenge updated, so none means the id does not exist.
    if (PQntuples(r.get()) == 0) {
      StoreResult<bool> nf;
      nf.status = StoreStatus::NotFound;
      return nf;
    }
    // The number of counter rows moved by this vote. At "0" the cached feeds remain, so ordinary
    // votes do not cause them to be read again.
    if (std::string_view(PQgetvalue(r.get(), 0, 0)) != "0") moved_();
    return Okay(true);
  }

  WriteHealth CheckWrites() override {
    // Tries the database only when a retry is due; otherwise the last known state is returned
    // without borrowing a connection.
    if (writes_.RetryDue()) {
      auto c = pool_.Borrow();
      std::string error;
      if (!c) {
        writes_.Failed(Problem(c.error), c.error);
      } else if (c->Exec("UPDATE content_version SET version = version WHERE id = 1", &error)) {
        writes_.Ok();
      } else {
        writes_.Failed(Problem(error), error);
      }
    }
    return writes_.Now();
  }

  StoreResult<int> Import(const std::vector<ChallengeRow>& rows) override {
    auto r = Write(rows, false);
    return r ? Okay(r.value.added) : Fail<int>(r.error);
  }

  StoreResult<ImportCounts> Replace(const std::vector<ChallengeRow>& rows) override { return Write(rows, true); }

  // Shared by Import and Replace; replace adds the removal of rows not in the list, for the
  // languages and categories the list mentions. With an empty list nothing is removed.
  StoreResult<ImportCounts> Write(const std::vector<ChallengeRow>& rows, bool replace) {
    // All rows are checked before a connection is taken, so one bad row refuses the whole list and
    // the database is not touched.
    for (const auto& r : rows) {
      std::string why = content::CheckRow(r);
      if (!why.empty()) return Fail<ImportCounts>("refused row \"" + r.title + "\": " + why);
    }
    auto c = pool_.Borrow();
    if (!c) return Fail<ImportCounts>(c.error);
    ImportCounts counts;
    bool changed = false;
    std::string error;
    {
      // The steps stop at the first failure, and Commit comes last. Removal follows the import in
      // the same transaction, so other connections never see the new rows beside the old ones. The
      // block ends the transaction's scope before moved_ is called.
      Tx tx(*c, &error);
      if (!tx || !ImportRows(*c, rows, &counts.added, &changed, &error) ||
          (replace && !RemoveMissing(*c, KeysOf(rows), &counts.removed, &error)) || !tx.Commit(&error))
        return Fail<ImportCounts>(error);
    }
    // After the commit, since a feed read again before it would still hold the old rows. Nothing
    // is announced when the import changed nothing. The connection is still lent at this point.
    if (changed || counts.removed > 0) moved_();
    return Okay(counts);
  }

  StoreResult<std::vector<ChallengeRow>> Export(std::optional<std::string> lang, std::optional<int> category) override {
    // Held in a named string because the parameter list keeps only a pointer to it; an absent
    // filter goes as null and matches everything.
    std::string cat = category ? std::to_string(*category) : "";
    return QueryRows(kExportSql, {lang ? lang->c_str() : nullptr, category ? cat.c_str() : nullptr});
  }

  StoreResult<std::vector<SoftRow>> ListSoft() override {
    auto c = pool_.Borrow();
    if (!c) return Fail<std::vector<SoftRow>>(c.error);
    std::string error;
    Result r = c->Sql("SELECT app, version, platform, soft FROM Soft_manager ORDER BY app, version, platform");
    if (!c->Check(r, PGRES_TUPLES_OK, &error)) return Fail<std::vector<SoftRow>>(error);
    std::vector<SoftRow> out;
    for (int i = 0; i < PQntuples(r.get()); ++i) {
      out.push_back({PQgetvalue(r.get(), i, 0), PQgetvalue(r.get(), i, 1), std::stoi(PQgetvalue(r.get(), i, 2)),
                     std::string_view(PQgetvalue(r.get(), i, 3)) != "0"});
    }
    return Okay(std::move(out));
  }

  StoreResult<bool> SetSoft(const SoftRow& row) override {
    // Refused here, while ReadSoft answers with the default: a setting that cannot be kept must
    // not look as if it had been.
    if (!Storable(row.app) || !Storable(row.version)) return Fail<bool>("app and version must be UTF-8 text");
    auto c = pool_.Borrow();
    if (!c) return Fail<bool>(c.error);
    std::string p = std::to_string(row.platform), error;
    {
      Tx tx(*c, &error);
      if (!tx) return Fail<bool>(error);
      Result r = c->Sql(kSetSoftSql, {row.app.c_str(), row.version.c_str(), p.c_str(), row.soft ? "1" : "0"});
      // Soft answers are cached like feeds: other instances learn of the change by the counter.
      if (!c->Check(r, PGRES_COMMAND_OK, &error) ||
          !c->Exec("UPDATE content_version SET version = version + 1 WHERE id = 1", &error) || !tx.Commit(&error))
        return Fail<bool>(error);
    }
    // Called even when the stored value was the same already, as the counter moved in that case
    // too.
    moved_();
    return Okay(true);
  }

  StoreResult<std::vector<ChallengeRow>> Stats() override { return QueryRows(kStatsSql, {}); }

  // What it finds is a successful answer with text other than "ok"; a failed result means the
  // check itself could not run.
  StoreResult<std::string> IntegrityCheck() override {
    // PostgreSQL checks its own pages; here the service's invariants are checked.
    auto c = pool_.Borrow();
    if (!c) return Fail<std::string>(c.error);
    std::string error;
    Result r = c->Sql(
        "SELECT (SELECT count(*) FROM Corvane WHERE good < 0 OR bad < 0 OR colortemp NOT BETWEEN 0 AND 4),"
        " (SELECT count(*) FROM content_version)");
    if (!c->Check(r, PGRES_TUPLES_OK, &error)) return Fail<std::string>(error);
    // Both counts are subqueries of a SELECT without a table, so there is one row to read even
    // when the tables are empty.
    std::string bad = PQgetvalue(r.get(), 0, 0), versions = PQgetvalue(r.get(), 0, 1);
    // Only the first finding is returned: rows out of range hide a wrong number of counter rows.
    if (bad != "0") return Okay(bad + " challenge rows out of range");
    if (versions != "1") return Okay("content_version holds " + versions + " rows");
    return Okay(std::string("ok"));
  }

  StoreResult<int> SchemaVersion() override {
    auto c = pool_.Borrow();
    if (!c) return Fail<int>(c.error);
    std::string error;
    // MAX over an empty table is NULL; COALESCE makes it 0, the version before the first step.
    Result r = c->Sql("SELECT COALESCE(MAX(version), 0) FROM schema_version");
    if (!c->Check(r, PGRES_TUPLES_OK, &error)) return Fail<int>(error);
    return Okay(std::stoi(PQgetvalue(r.get(), 0, 0)));
  }

  StoreResult<std::int64_t> ContentVersion() override {
    auto c = pool_.Borrow();
    if (!c) return Fail<std::int64_t>(c.error);
    std::string error;
    Result r = c->Run(kVersion, {});
    if (!c->Check(r, PGRES_TUPLES_OK, &error)) return Fail<std::int64_t>(error);
    // Reported as a failure rather than as 0, which a caller could take for a counter that has
    // moved.
    if (PQntuples(r.get()) == 0) return Fail<std::int64_t>("content_version is empty");
    return Okay<std::int64_t>(std::stoll(PQgetvalue(r.get(), 0, 0)));
  }

 private:
  // For queries that select the ten columns of ReadRow, in its order.
  StoreResult<std::vector<ChallengeRow>> QueryRows(const char* sql, std::initializer_list<const char*> params) {
    using R = std::vector<ChallengeRow>;
    auto c = pool_.Borrow();
    if (!c) return Fail<R>(c.error);
    std::string error;
    Result r = c->Sql(sql, params);
    if (!c->Check(r, PGRES_TUPLES_OK, &error)) return Fail<R>(error);
    R out;
    for (int i = 0; i < PQntuples(r.get()); ++i) out.push_back(ReadRow(r.get(), i));
    return Okay(std::move(out));
  }

  // Lock, steps, version records and seed share one transaction. PostgreSQL can undo schema
  // changes too, so a failure before the commit leaves the database at the version it had.
  bool Migrate(PgConn& c, std::string* error) {
    auto fail = [&](std::string why) {
      *error = "migration failed: " + why;
      return false;
    };
    Tx tx(c, error);
    if (!tx) return fail(*error);
    // Instances starting together take turns; the lock ends with the transaction.
    std::string key = std::to_string(schema::kMigrationLockKey);
    // Must come before the version is read. An instance that waited here then sees the steps the
    // other one committed and skips them; with an earlier read it would run them twice.
    if (!c.Check(c.Sql("SELECT pg_advisory_xact_lock($1::bigint)", {key.c_str()}), PGRES_TUPLES_OK, error))
      return fail(*error);
    if (!c.Exec(schema::kSchemaVersionTable, error)) return fail(*error);
    Result cur = c.Sql("SELECT COALESCE(MAX(version), 0) FROM schema_version");
    if (!c.Check(cur, PGRES_TUPLES_OK, error)) return fail(*error);
    int current = std::stoi(PQgetvalue(cur.get(), 0, 0));
    // An older program must not work on a schema it does not know, so it stops before changing
    // anything.
    if (current > schema::LatestVersion())
      return fail("schema version " + std::to_string(current) + " is newer than this program knows (" +
                  std::to_string(schema::LatestVersion()) + ")");
    for (const auto& m : schema::Migrations()) {
      // With version 2 stored and steps up to 4 listed, steps 3 and 4 run, in the order of the
      // list, and each is recorded once it has succeeded.
      if (m.version <= current) continue;
      // Several statements in one step: the simple query protocol runs them all.
      if (!c.Exec(m.postgres, error)) return fail("step " + std::to_string(m.version) + ": " + *error);
      std::string v = std::to_string(m.version);
      if (!c.Check(c.Sql("INSERT INTO schema_version (version, applied_at) VALUES ($1::int, now()::text)", {v.c_str()}),
                   PGRES_COMMAND_OK, error))
        return fail(*error);
    }
    // current was read before the steps ran, so 0 means a new database. Later starts find a higher
    // number and do not bring back seed rows that were removed meanwhile. A seed that cannot be
    // loaded fails the migration, so the next start tries both again.
    if (current == 0 && options_.seed) {
      std::vector<ChallengeRow> rows;
      std::string dir = options_.seedDir.empty() ? content::DefaultSeedDir() : options_.seedDir;
      if (!content::LoadSeed(dir, &rows, error)) return fail(*error);
      int added = 0;
      bool changed = false;
      if (!ImportRows(c, rows, &added, &changed, error)) return fail(*error);
    }
    if (!tx.Commit(error)) return fail(*error);
    return true;
  }

  // Declared before pool_, whose opener reads it, so it outlives the pool on destruction.
  const std::string url_;
  const StoreOptions options_;
  const ContentMoved moved_;

  // A connection whose link broke is dropped; the next call opens a fresh one.
  ConnectionPool<PgConn> pool_{kMaxConnections,
                               [this](std::string* error) {
                                 auto c = std::make_unique<PgConn>();
                                 // A null result makes the pool give the slot back and wake a
                                 // waiting call, while the reason travels through error into the
                                 // lease.
                                 if (!c->Open(url_, error)) c.reset();
                                 return c;
                               },
                               [](const PgConn& c) { return c.healthy(); }};

  // Outcome of recent writes, for CheckWrites. Votes and its own probe report here; imports and
  // soft settings just return their errors.
  WriteState writes_;

  template <typename T>
  StoreResult<T> WriteFailed(std::string error) {
    // The message is used here before the next line moves it away.
    writes_.Failed(Problem(error), error);
    return Fail<T>(std::move(error));
  }
};

}  // namespace

// The one way in from outside: PgEngine is local to this namespace, so callers see it only as an
// Engine.
std::unique_ptr<Engine> OpenPostgresEngine(const std::string& url, const StoreOptions& options, ContentMoved moved,
                                           std::string* error) {
  return OpenInitialized<PgEngine>(url, options, std::move(moved), error);
}

}  // namespace tovalo::server
