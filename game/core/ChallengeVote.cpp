/*
 * Builds the statement for a like, a dislike or a report and hands it to ContentService::SendVote
 * with the vote path, dropping the returned request, so no outcome is seen here.
 */
#include "ChallengeVote.h"

#include "game/content/ContentService.h"

namespace ChallengeVote {

std::string Statement(bool islike, std::int32_t id) { return tovalo::wire::VoteStatement(islike, id); }

void Post(tovalo::WebClient& web, bool islike, std::int32_t id) {
  ContentService::SendVote(web, StatementPost{ContentService::VotePath, Statement(islike, id), std::nullopt});
}

void PostReport(tovalo::WebClient& web, std::int32_t id) {
  ContentService::SendVote(web,
                           StatementPost{ContentService::VotePath, tovalo::wire::ReportStatement(id), std::nullopt});
}

}  // namespace ChallengeVote
