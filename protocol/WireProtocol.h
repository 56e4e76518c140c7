// What the game and tovalo-server say to each other: the three paths of the
// content service and the statement texts the game posts to them. Both
// programs include this one file, so the shapes cannot drift apart. Header
// only, standard library only (the game also compiles it to WebAssembly).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tovalo::wire {

// Paths, appended to the service's base address.
inline constexpr const char* kFeedPath = "/QARN/getcontentjson.php";
inline constexpr const char* kSoftPath = "/Vyk/getcategorycontentpost.php";
inline constexpr const char* kVotePath = "/QV/postupdate.php";

// Form fields of every post; "rownbr" goes with the feed and soft posts only.
inline constexpr const char* kQueryField = "query";
inline constexpr const char* kRownbrField = "rownbr";
inline constexpr std::int32_t kFeedRownbr = 5;
inline constexpr std::int32_t kSoftRownbr = 1;

// The feed statement: lang is two lower-case letters. The game keeps this text
// per language in its localization data ("QUERYSELECT", with "%mode%" for the
// category and the roster size appended); these pieces are that text.
inline constexpr std::string_view kFeedHead = "SELECT id, colortemp, title, question FROM Corvane WHERE lang = '";
inline constexpr std::string_view kFeedCategory = "' AND category = ";
inline constexpr std::string_view kFeedPlayers = " AND players <= ";

inline std::string FeedStatement(std::string_view lang, std::int32_t category, std::int32_t maxPlayers) {
  std::string s(kFeedHead);
  s.append(lang).append(kFeedCategory).append(std::to_string(category));
  s.append(kFeedPlayers).append(std::to_string(maxPlayers));
  return s;
}

// Where the category goes in a language's feed text.
inline constexpr std::string_view kFeedCategoryMarker = "%mode%";

// A language's feed text, as its localization data holds it.
inline std::string FeedTemplate(std::string_view lang) {
  std::string s(kFeedHead);
  s.append(lang).append(kFeedCategory).append(kFeedCategoryMarker).append(kFeedPlayers);
  return s;
}

// The statement the game posts from a language's feed text: the category at
// every marker, the roster size appended. FeedStatementFrom(FeedTemplate(l),
// c, n) is FeedStatement(l, c, n).
inline std::string FeedStatementFrom(std::string_view feedTemplate, std::int32_t category, std::int32_t players) {
  const std::string value = std::to_string(category);
  std::string s;
  for (std::size_t at = 0;;) {
    const std::size_t marker = feedTemplate.find(kFeedCategoryMarker, at);
    if (marker == std::string_view::npos) {
      s.append(feedTemplate.substr(at));
      break;
    }
    s.append(feedTemplate.substr(at, marker - at)).append(value);
    at = marker + kFeedCategoryMarker.size();
  }
  s.append(std::to_string(players));
  return s;
}

// The soft-wording lookup; the answer "11" means soft.
inline constexpr std::string_view kSoftHead = "Select soft from Soft_manager where app = '";
inline constexpr std::string_view kSoftVersion = "' AND version = '";
inline constexpr std::string_view kSoftPlatform = "' AND platform = ";
inline constexpr std::string_view kSoftAnswer = "11";
// The platform number the game names in its lookup.
inline constexpr std::int32_t kSoftPlatformNumber = 1;
inline constexpr std::string_view kNormalAnswer = "10";

inline std::string SoftStatement(std::string_view app, std::string_view version, std::int32_t platform) {
  std::string s(kSoftHead);
  s.append(app).append(kSoftVersion).append(version).append(kSoftPlatform).append(std::to_string(platform));
  return s;
}

// A like or a dislike of one challenge: the prefix, then the id.
inline constexpr std::string_view kVoteGoodPrefix = "UPDATE Corvane SET good = good+1 WHERE id=";
inline constexpr std::string_view kVoteBadPrefix = "UPDATE Corvane SET bad = bad+1 WHERE id=";

inline std::string VoteStatement(bool good, std::int32_t id) {
  std::string s(good ? kVoteGoodPrefix : kVoteBadPrefix);
  s.append(std::to_string(id));
  return s;
}

// A report of one challenge (offensive, broken, unsafe), posted like a vote:
// a third counter, which the service uses to drop a card from every feed.
inline constexpr std::string_view kReportPrefix = "UPDATE Corvane SET reports = reports+1 WHERE id=";

inline std::string ReportStatement(std::int32_t id) {
  std::string s(kReportPrefix);
  s.append(std::to_string(id));
  return s;
}

}  // namespace tovalo::wire
