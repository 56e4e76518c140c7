// Versioned schema shared by both engines: numbered steps, applied in order
// inside one transaction, recorded in schema_version.
#pragma once

#include <vector>

namespace tovalo::server::schema {

struct Migration {
  int version;
  const char* sqlite;    // statements for SQLite (may hold several, ';'-separated)
  const char* postgres;  // the same step for PostgreSQL
};

const std::vector<Migration>& Migrations();
int LatestVersion();

// Created before any step so that the current version can be read.
inline constexpr const char* kSchemaVersionTable =
    "CREATE TABLE IF NOT EXISTS schema_version ("
    " version INTEGER PRIMARY KEY,"
    " applied_at TEXT NOT NULL)";

// Key of the PostgreSQL advisory lock that serialises migrations between instances.
inline constexpr long long kMigrationLockKey = 0x746F76616C6F;  // "tovalo"

}  // namespace tovalo::server::schema
