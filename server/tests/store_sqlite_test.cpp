// What only the SQLite engine has: the durability pragmas and their check.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tovalo::server
