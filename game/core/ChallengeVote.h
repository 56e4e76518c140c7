// A like or dislike of a challenge, sent to the content service and forgotten.
#pragma once

#include <cstdint>
#include <string>

#include "engine/Services.h"

namespace ChallengeVote {

// The counter update the service runs for the rating; only the id is spliced in.
std::string Statement(bool islike, std::int32_t id);

// Posts the rating; nobody waits for the answer.
void Post(tovalo::WebClient& web, bool islike, std::int32_t id);

// Posts a report of the challenge the same way.
void PostReport(tovalo::WebClient& web, std::int32_t id);

}  // namespace ChallengeVote
