// Recogniser of the three statement shapes the game posts. It never runs the
// text: it tokenises it, matches it against one fixed shape and hands back the
// checked values, which the store binds into its own prepared statements.
// Pure code with no dependency beyond the standard library (fuzzed).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tovalo::server::http {

struct FeedQuery {
  std::string lang;  // two lower-case letters
  std::int32_t category = 0;
  std::int32_t maxPlayers = 0;
};

struct SoftQuery {
  std::string app;
  std::string version;
  std::int32_t platform = 0;
};

// The counter a vote post adds one to.
enum class VoteCounter { Good, Bad, Report };

struct VoteQuery {
  std::int32_t id = 0;
  VoteCounter counter = VoteCounter::Good;
};

template <typename T>
struct Recognised {
  bool ok = false;
  T value{};
  std::string error;  // short reason when !ok
};

// "SELECT id, colortemp, title, question FROM Corvane WHERE lang = 'xx'
//  AND category = N AND players <= N"
Recognised<FeedQuery> RecogniseFeed(std::string_view text);
// "Select soft from Soft_manager where app = '...' AND version = '...' AND platform = N"
Recognised<SoftQuery> RecogniseSoft(std::string_view text);
// "UPDATE Corvane SET good = good+1 WHERE id=N" (or bad = bad+1, or reports = reports+1)
Recognised<VoteQuery> RecogniseVote(std::string_view text);

// A decimal int32 as the game writes one: optional '-', no '+', no leading
// zeros, no spaces. Also used for "rownbr".
bool ParseInt32(std::string_view s, std::int32_t* out);

}  // namespace tovalo::server::http
