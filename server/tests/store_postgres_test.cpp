// What only the PostgreSQL engine has: its durability settings are checked.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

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

// A database turned read-only under a running store: the failed vote shows
// in CheckWrites, and writes are seen working again once it is writable.
TEST(PostgresStore, ReadOnlyDatabaseIsReportedAndRecovers) {
  auto db = testing::MakeTestDb("postgres");
  TOVALO_REQUIRE_DB(db);
  StoreOptions o;
  o.seed = false;
  auto s = testing::Open(*db, o);
  ASSERT_TRUE(s);
  ASSERT_TRUE(s->Import({testing::Row("en", 0, "X", "x")}));
  auto id = s->Export(std::nullopt, std::nullopt).value.at(0).id;
  EXPECT_TRUE(s->CheckWrites().ok);
  // New sessions are read-only; the store's open ones are ended, as in a failover to a standby.
  // From the cluster's own database: a session of the read-only one could not turn it back.
  std::string name = db->Location();
  name = name.substr(0, name.find('?'));
  name = name.substr(name.rfind('/') + 1);
  auto readOnly = [&](const char* on) {
    testing::PgQuery(testing::PgUrlFromEnv(), "ALTER DATABASE " + name + " SET default_transaction_read_only = " + on);
    testing::PgQuery(testing::PgUrlFromEnv(),
                     "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" + name + "'");
  };
  readOnly("on");
  // The first call may meet a connection that was ended: it is dropped, and the next one is read-only.
  StoreResult<bool> r;
  for (int i = 0; i < 3; ++i) r = s->Vote(id, VoteKind::Good);
  EXPECT_EQ(r.status, StoreStatus::Error);
  WriteHealth w = s->CheckWrites();
  EXPECT_FALSE(w.ok);
  EXPECT_EQ(w.problem, "read-only database") << w.error;

  readOnly("off");
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!s->CheckWrites().ok && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(s->CheckWrites().ok);
  EXPECT_EQ(s->Vote(id, VoteKind::Good).status, StoreStatus::Ok);
  EXPECT_EQ(db->Query("SELECT good FROM Corvane WHERE id = " + std::to_string(id)), "1");
}

TEST(PostgresStore, UnreachableServerIsReported) {
  std::string error;
  // Port 1 on loopback: nothing listens there.
  EXPECT_EQ(OpenStore("postgresql://nobody@127.0.0.1:1/none?connect_timeout=2", {}, &error), nullptr);
  EXPECT_NE(error.find("cannot connect to PostgreSQL"), std::string::npos) << error;
}

}  // namespace
}  // namespace tovalo::server
