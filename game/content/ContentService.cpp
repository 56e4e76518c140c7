/*
 * Turns a statement post into form fields and sends it to the content address, or to the vote
 * address for votes. Configured addresses win over the origin given to UseOrigin, which must be
 * set before a send that relies on it.
 */
#include "ContentService.h"

#include "game/core/AppLinks.h"

tovalo::Form StatementPost::ToForm() const {
  tovalo::Form form{{tovalo::wire::kQueryField, query}};
  // Left out when unset; a row number of 0 is still sent.
  if (rownbr) form.push_back({tovalo::wire::kRownbrField, std::to_string(*rownbr)});
  return form;
}

namespace {
std::string& Origin() {
  static std::string origin;
  return origin;
}
}  // namespace

void ContentService::UseOrigin(std::string origin) { Origin() = std::move(origin); }

std::string ContentService::BaseUrl() {
  std::string configured = AppLinks::ContentBase;
  return configured.empty() ? Origin() : configured;
}

std::string ContentService::VoteBaseUrl() {
  std::string configured = AppLinks::VoteBase;
  if (!configured.empty()) return configured;
  if (std::string(AppLinks::ContentBase).empty()) return Origin();
  std::string base = BaseUrl();
  const std::string plain = "http://";
  if (base.compare(0, plain.size(), plain) == 0) return "https://" + base.substr(plain.size());
  return base;
}

std::shared_ptr<tovalo::WebRequest> ContentService::Send(tovalo::WebClient& web, const StatementPost& post) {
  return web.PostForm(Address(post), post.ToForm());
}

std::shared_ptr<tovalo::WebRequest> ContentService::SendVote(tovalo::WebClient& web, const StatementPost& post) {
  return web.PostForm(VoteBaseUrl() + post.path, post.ToForm());
}
