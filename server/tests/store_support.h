// Fresh databases for the storage tests: a SQLite file in a temp folder, or a
// new database on the PostgreSQL cluster named by TOVALO_TEST_PG_URL.
#pragma once

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "store/Store.h"

namespace tovalo::server::testing {

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tovalo-store-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// One database, and a way to run SQL on it behind the store's back.
class TestDb {
 public:
  virtual ~TestDb() = default;
  virtual std::string Location() const = 0;
  // First column of the first row, "" when there is none; fails the test on error.
  virtual std::string Query(const std::string& sql) = 0;
  virtual bool IsPostgres() const = 0;
};

class SqliteTestDb final : public TestDb {
 public:
  std::string Location() const override { return (dir_.path() / "tovalo.db").string(); }
  std::string Query(const std::string& sql) override {
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open(Location().c_str(), &db) != SQLITE_OK) {
      ADD_FAILURE() << "open " << Location();
      sqlite3_close(db);
      return out;
    }
    sqlite3_busy_timeout(db, 5000);
    char* err = nullptr;
    auto cb = [](void* o, int n, char** v, char**) {
      auto* s = static_cast<std::string*>(o);
      if (s->empty() && n > 0 && v[0]) *s = v[0];
      return 0;
    };
    if (sqlite3_exec(db, sql.c_str(), cb, &out, &err) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << (err ? err : "?");
      sqlite3_free(err);
    }
    sqlite3_close(db);
    return out;
  }
  bool IsPostgres() const override { return false; }

 private:
  TempDir dir_;
};

inline const char* PgUrlFromEnv() {
  const char* url = std::getenv("TOVALO_TEST_PG_URL");
  return url && *url ? url : nullptr;
}

inline bool InCi() {
  const char* ci = std::getenv("CI");
  return ci && std::string(ci) == "true";
}

// Runs SQL on a libpq connection; returns the first value or "".
inline std::string PgQuery(const std::string& conninfo, const std::string& sql) {
  PGconn* c = PQconnectdb(conninfo.c_str());
  std::string out;
  if (PQstatus(c) != CONNECTION_OK) {
    ADD_FAILURE() << "connect: " << PQerrorMessage(c);
  } else {
    PQsetNoticeProcessor(
        c, [](void*, const char*) {}, nullptr);
    PGresult* r = PQexec(c, sql.c_str());
    auto st = PQresultStatus(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
      ADD_FAILURE() << sql << ": " << PQresultErrorMessage(r);
    } else if (st == PGRES_TUPLES_OK && PQntuples(r) > 0) {
      out = PQgetvalue(r, 0, 0);
    }
    PQclear(r);
  }
  PQfinish(c);
  return out;
}

class PgTestDb final : public TestDb {
 public:
  explicit PgTestDb(std::string baseUrl) : base_(std::move(baseUrl)) {
    static std::atomic<int> counter{0};
    name_ = "tovalo_t_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    PgQuery(base_, "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    PgQuery(base_, "CREATE DATABASE " + name_ + " ENCODING 'UTF8' TEMPLATE template0");
    // Same server, other database: replace the path of the URL.
    std::string u = base_;
    auto q = u.find('?');
    std::string query = q == std::string::npos ? "" : u.substr(q);
    if (q != std::string::npos) u.resize(q);
    auto slash = u.find('/', u.find("://") + 3);
    if (slash != std::string::npos) u.resize(slash);
    url_ = u + "/" + name_ + query;
  }
  ~PgTestDb() override { PgQuery(base_, "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)"); }
  std::string Location() const override { return url_; }
  std::string Query(const std::string& sql) override { return PgQuery(url_, sql); }
  bool IsPostgres() const override { return true; }

 private:
  std::string base_, name_, url_;
};

// Makes the database for an engine name, or skips (fails under CI) without PostgreSQL.
inline std::unique_ptr<TestDb> MakeTestDb(const std::string& engine) {
  if (engine == "sqlite") return std::make_unique<SqliteTestDb>();
  const char* url = PgUrlFromEnv();
  if (!url) return nullptr;
  return std::make_unique<PgTestDb>(url);
}

inline std::unique_ptr<Store> Open(const TestDb& db, StoreOptions options = {}) {
  std::string error;
  auto s = OpenStore(db.Location(), options, &error);
  EXPECT_NE(s, nullptr) << error;
  return s;
}

inline ChallengeRow Row(std::string lang, int category, std::string title, std::string question, int players = 2,
                        int colortemp = 0) {
  ChallengeRow r;
  r.lang = std::move(lang);
  r.category = category;
  r.title = std::move(title);
  r.question = std::move(question);
  r.players = players;
  r.colortemp = colortemp;
  return r;
}

}  // namespace tovalo::server::testing

// In a SetUp(): skips without PostgreSQL, except under CI where that is a failure.
#define TOVALO_REQUIRE_DB(db)                                                                     \
  do {                                                                                            \
    if (!(db)) {                                                                                  \
      if (::tovalo::server::testing::InCi()) FAIL() << "CI=true but TOVALO_TEST_PG_URL is unset"; \
      GTEST_SKIP() << "TOVALO_TEST_PG_URL is unset";                                              \
    }                                                                                             \
  } while (0)
