// What only the PostgreSQL engine has: its durability settings are checked.
#include <gtest/gtest.h>

#include "store_support.h"

namespace tovalo::server {
namespace {

TEST(PostgresStore, RefusesDatabaseWithoutSynchronousCommit) {
  auto db = testing::MakeTestDb("postgres");
  TOVALO_REQUIRE_DB(db);
  StoreOptions o;
  o.seed = false;
  ASSERT_TRUE(testing::Open(*db, o));
  // An operator's setting that would let acknowledged votes vanish in a crash.
  db->Query("DO $$ BEGIN EXECUTE format('ALTER DATABASE %I SET synchronous_commit = off', current_database()); END $$");
  std::string error;
  EXPECT_EQ(OpenStore(db->Location(), o, &error), nullptr);
  EXPECT_NE(error.find("synchronous_commit"), std::string::npos) << error;
  db->Query("DO $$ BEGIN EXECUTE format('ALTER DATABASE %I RESET synchronous_commit', current_database()); END $$");
  EXPECT_TRUE(testing::Open(*db, o));
}

TEST(PostgresStore, UnreachableServerIsReported) {
  std::string error;
  // Port 1 on loopback: nothing listens there.
  EXPECT_EQ(OpenStore("postgresql://nobody@127.0.0.1:1/none?connect_timeout=2", {}, &error), nullptr);
  EXPECT_NE(error.find("cannot connect to PostgreSQL"), std::string::npos) << error;
}

}  // namespace
}  // namespace tovalo::server
