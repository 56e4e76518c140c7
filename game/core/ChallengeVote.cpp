/*
 * Writes a rating as an UPDATE text for one id and posts it to the vote host, with no row number
 * and the returned request dropped.
 */
#include "ChallengeVote.h"

#include "game/content/ContentService.h"

namespace ChallengeVote {

std::string Statement(bool islike, std::int32_t id) {
  const char* prefix =
      islike ? "UPDATE Corvane SET good = good+1 WHERE id=" : "UPDATE Corvane SET bad = bad+1 WHERE id=";
  return prefix + std::to_string(id);
}

void Post(tovalo::WebClient& web, bool islike, std::int32_t id) {
  ContentService::SendVote(web, StatementPost{ContentService::VotePath, Statement(islike, id), std::nullopt});
}

}  // namespace ChallengeVote
