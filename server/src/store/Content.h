// Challenge files (JSON and CSV), the feed text and the seed folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/Store.h"

namespace tovalo::server::content {

// Values for rows whose file does not name their language or category.
struct RowDefaults {
  std::optional<std::string> lang;
  std::optional<int> category;
};

// Empty when the row may be stored, else the reason it may not.
std::string CheckRow(const ChallengeRow& row);

// JSON: an array of challenge objects, or an object {"lang", "category",
// "challenges": [...]}. Unknown members (id, good, bad...) are passed over.
bool ParseJson(std::string_view text, const RowDefaults& defaults, std::vector<ChallengeRow>* rows, std::string* error);

// CSV with a header line naming the columns (title and question required;
// lang, category, colortemp, players optional). Quoted fields may hold commas,
// doubled quotes and line breaks.
bool ParseCsv(std::string_view text, const RowDefaults& defaults, std::vector<ChallengeRow>* rows, std::string* error);

// The game's feed: [{"id","colortemp","title","question"}...] in the given order.
std::string FeedJson(const std::vector<ChallengeRow>& rows);

// Export format, read back by ParseJson.
std::string ExportJson(const std::vector<ChallengeRow>& rows);

// Reads DIR/<lang>/category-<n>.json for every language folder.
bool LoadSeed(const std::string& dir, std::vector<ChallengeRow>* rows, std::string* error);

// Where the seed files are when StoreOptions::seedDir is empty: the installed
// share/tovalo/content beside the executable, else the source tree's
// content/, else ./content.
std::string DefaultSeedDir();

bool IsValidUtf8(std::string_view s);

}  // namespace tovalo::server::content
