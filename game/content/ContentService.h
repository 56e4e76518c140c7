// Requests to the content service: form posts that carry a statement.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/Services.h"
#include "protocol/WireProtocol.h"

struct StatementPost {
  std::string path;   // begins with "/"
  std::string query;  // the statement text
  std::optional<std::int32_t> rownbr;

  tovalo::Form ToForm() const;
};

class ContentService {
 public:
  static constexpr const char* ContentPath = tovalo::wire::kFeedPath;
  static constexpr const char* SoftPath = tovalo::wire::kSoftPath;
  static constexpr const char* VotePath = tovalo::wire::kVotePath;

  // Scheme and host of the service, a setting of the build; a build that
  // leaves it empty uses the origin the platform names (the page's own).
  static std::string BaseUrl();
  // Where votes go: their own setting, else the service's host over https
  // (the platform's origin as it is, when the service is that origin).
  static std::string VoteBaseUrl();
  // The origin the app was served from; the browser platform sets it at start.
  static void UseOrigin(std::string origin);

  static std::string Address(const StatementPost& post) { return BaseUrl() + post.path; }
  static std::shared_ptr<tovalo::WebRequest> Send(tovalo::WebClient& web, const StatementPost& post);
  static std::shared_ptr<tovalo::WebRequest> SendVote(tovalo::WebClient& web, const StatementPost& post);
};
