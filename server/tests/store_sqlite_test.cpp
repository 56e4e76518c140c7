// What only the SQLite engine has: the durability pragmas and their check.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "http/Handler.h"
#include "store_support.h"

namespace tovalo::server {
namespace {

TEST(SqliteStore, DurabilitySettingsAreCheckedAtOpen) {
  testing::SqliteTestDb db;
  StoreOptions o;
  o.seed = false;
  {
    auto s = testing::Open(db, o);
    ASSERT_TRUE(s);
    // WAL is a property of the file, visible to any other connection.
    EXPECT_EQ(db.Query("PRAGMA journal_mode"), "wal");
  }
  // An in-memory database cannot do WAL: the store must refuse it, not run without.
  std::string error;
  EXPECT_EQ(OpenStore(":memory:", o, &error), nullptr);
  EXPECT_NE(error.find("WAL"), std::string::npos) << error;
}

TEST(SqliteStore, UnopenablePathIsReported) {
  testing::TempDir dir;
  std::string error;
  EXPECT_EQ(OpenStore((dir.path() / "missing" / "tovalo.db").string(), {}, &error), nullptr);
  EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
  StoreOptions o;
  o.seedDir = (dir.path() / "no-content").string();
  EXPECT_EQ(OpenStore((dir.path() / "new.db").string(), o, &error), nullptr);
  EXPECT_NE(error.find("seed folder"), std::string::npos) << error;
}

// While `denied` is set, the main database file is opened read-only, as
// SQLite's own unix VFS does when the file's permissions refuse writing.
// Permissions never refuse root, who runs these tests in CI; this refuses
// everyone. Registered as the default VFS for one test.
class ReadOnlyOpens {
 public:
  static inline std::atomic<bool> denied{false};

  ReadOnlyOpens() {
    real_ = sqlite3_vfs_find(nullptr);
    vfs_ = *real_;
    vfs_.zName = "tovalo-test-read-only";
    vfs_.pNext = nullptr;
    vfs_.xOpen = &Open;
    sqlite3_vfs_register(&vfs_, 1);
  }
  ~ReadOnlyOpens() {
    sqlite3_vfs_unregister(&vfs_);
    sqlite3_vfs_register(real_, 1);
    denied = false;
  }

 private:
  static int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    if (denied && (flags & SQLITE_OPEN_MAIN_DB) && (flags & SQLITE_OPEN_READWRITE))
      flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    return real_->xOpen(real_, name, file, flags, outFlags);
  }
  static inline sqlite3_vfs* real_ = nullptr;
  sqlite3_vfs vfs_{};
};

// A server started on a file it may only read keeps serving the feed, says
// that writes fail (to CheckWrites and /healthz) instead of "ok", and takes
// votes again once the file can be written, without a restart.
TEST(SqliteStore, ReadOnlyFileIsReportedAndRecovers) {
  struct Way {
    const char* what;
    void (*deny)(const std::string& path);
    void (*allow)(const std::string& path);
    bool needsNonRoot;
  };
  const Way ways[] = {
      {"opened read-only", [](const std::string&) { ReadOnlyOpens::denied = true; },
       [](const std::string&) { ReadOnlyOpens::denied = false; }, false},
      {"mode 0444", [](const std::string& p) { ::chmod(p.c_str(), 0444); },
       [](const std::string& p) { ::chmod(p.c_str(), 0644); }, true},
  };
  ReadOnlyOpens vfs;
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    if (way.needsNonRoot && ::geteuid() == 0) continue;  // root writes whatever the mode says
    testing::SqliteTestDb db;
    StoreOptions o;
    o.seed = false;
    std::int64_t id = 0;
    {
      auto s = testing::Open(db, o);
      ASSERT_TRUE(s);
      ASSERT_TRUE(s->Import({testing::Row("en", 0, "X", "x")}));
      id = s->Export(std::nullopt, std::nullopt).value.at(0).id;
    }
    way.deny(db.Location());
    auto s = testing::Open(db, o);
    ASSERT_TRUE(s) << "a file that can only be read still serves the feed";
    http::ServiceContext ctx;
    ctx.store = s.get();
    auto health = [&] {
      http::Request req{boost::beast::http::verb::get, "/healthz", 11};
      req.set(boost::beast::http::field::host, "t");
      return http::HandleRequest(req, ctx, "10.0.0.1");
    };

    WriteHealth w = s->CheckWrites();
    EXPECT_FALSE(w.ok);
    EXPECT_EQ(w.problem, "read-only database");
    EXPECT_EQ(s->Vote(id, VoteKind::Good).status, StoreStatus::Error);
    auto feed = s->FeedJson("en", 0, 9);
    ASSERT_TRUE(feed) << feed.error;
    EXPECT_NE(feed.value.find("\"x\""), std::string::npos);
    auto refused = health();
    EXPECT_EQ(refused.result_int(), 503u);
    EXPECT_EQ(refused.body(), "writes failing: read-only database");

    way.allow(db.Location());
    // The store tries again at most once a second: a few seconds at most.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    unsigned status = 0;
    while ((status = health().result_int()) != 200 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(status, 200u);
    EXPECT_TRUE(s->CheckWrites().ok);
    EXPECT_EQ(s->Vote(id, VoteKind::Good).status, StoreStatus::Ok);
    s.reset();
    EXPECT_EQ(db.Query("SELECT good FROM Corvane WHERE id = " + std::to_string(id)), "1");
  }
}

}  // namespace
}  // namespace tovalo::server
