#include "http/Handler.h"

#include <cstdio>

#include "http/FormDecoder.h"
#include "http/RateLimiter.h"
#include "http/StaticFiles.h"
#include "http/Statement.h"

namespace tovalo::server::http {

namespace bhttp = boost::beast::http;

namespace {

constexpr char kServerName[] = "tovalo-server";

bool IsFormType(std::string_view ct) {
  std::size_t semi = ct.find(';');
  std::string_view media = ct.substr(0, semi);
  while (!media.empty() && media.back() == ' ') media.remove_suffix(1);
  constexpr std::string_view kForm = "application/x-www-form-urlencoded";
  if (media.size() != kForm.size()) return false;
  for (std::size_t i = 0; i < media.size(); ++i) {
    char c = media[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kForm[i]) return false;
  }
  return true;
}

Response StoreFailure(const Request& req, const std::string& what, const std::string& error) {
  // The reason goes to the operator's log, not to the client.
  std::fprintf(stderr, "tovalo-server: store error on %s: %s\n", what.c_str(), error.c_str());
  return TextResponse(bhttp::status::service_unavailable, "storage unavailable", req.version(), req.keep_alive());
}

Response Json(const Request& req, std::string body) {
  Response res{bhttp::status::ok, req.version()};
  res.set(bhttp::field::content_type, "application/json; charset=utf-8");
  res.set(bhttp::field::cache_control, "no-store");
  res.body() = std::move(body);
  res.keep_alive(req.keep_alive());
  res.prepare_payload();
  return res;
}

Response Text(const Request& req, std::string body) {
  Response res = TextResponse(bhttp::status::ok, std::move(body), req.version(), req.keep_alive());
  res.set(bhttp::field::cache_control, "no-store");
  return res;
}

Response BadRequest(const Request& req, std::string reason) {
  return TextResponse(bhttp::status::bad_request, std::move(reason), req.version(), req.keep_alive());
}

Response MethodNotAllowed(const Request& req, const char* allow) {
  Response res = TextResponse(bhttp::status::method_not_allowed, "method not allowed", req.version(),
                              req.keep_alive());
  res.set(bhttp::field::allow, allow);
  return res;
}

// "rownbr" is required and a decimal integer for the feed and soft posts;
// its value carries no meaning here.
bool CheckRownbr(const FormResult& form, std::string* reason) {
  const std::string* r = form.Find("rownbr");
  std::int32_t n = 0;
  if (r == nullptr) {
    *reason = "missing field rownbr";
    return false;
  }
  if (!ParseInt32(*r, &n)) {
    *reason = "rownbr is not a decimal integer";
    return false;
  }
  return true;
}

// Only the fields a post uses are allowed: an extra one is a client that
// means something this service does not do.
bool CheckFields(const FormResult& form, bool withRownbr, std::string* reason) {
  for (const auto& f : form.fields) {
    if (f.name == "query" || (withRownbr && f.name == "rownbr")) continue;
    *reason = "unexpected field " + f.name.substr(0, 32);
    return false;
  }
  if (form.Find("query") == nullptr) {
    *reason = "missing field query";
    return false;
  }
  return true;
}

Response HandlePost(const Request& req, std::string_view path, const ServiceContext& ctx,
                    const std::string& peer) {
  if (req.method() != bhttp::verb::post) return MethodNotAllowed(req, "POST");
  auto ct = req.find(bhttp::field::content_type);
  if (ct != req.end() && !IsFormType(Sv(ct->value()))) {
    return TextResponse(bhttp::status::unsupported_media_type, "expected application/x-www-form-urlencoded",
                        req.version(), req.keep_alive());
  }
  const bool vote = path == kVotePath;
  // Checked before the form is even decoded, so a flood costs little.
  if (vote && ctx.voteLimiter != nullptr && !ctx.voteLimiter->Allow(peer)) {
    Response res = TextResponse(bhttp::status::too_many_requests, "too many votes", req.version(), req.keep_alive());
    res.set(bhttp::field::retry_after, "1");
    return res;
  }
  FormResult form = DecodeForm(req.body());
  if (!form.ok) return BadRequest(req, form.error);
  std::string reason;
  if (!CheckFields(form, !vote, &reason)) return BadRequest(req, reason);
  if (!vote && !CheckRownbr(form, &reason)) return BadRequest(req, reason);
  const std::string& query = *form.Find("query");

  if (path == kFeedPath) {
    auto q = RecogniseFeed(query);
    if (!q.ok) return BadRequest(req, q.error);
    auto r = ctx.store->FeedJson(q.value.lang, q.value.category, q.value.maxPlayers);
    if (r.status != StoreStatus::Ok) return StoreFailure(req, "feed", r.error);
    return Json(req, std::move(r.value));
  }
  if (path == kSoftPath) {
    auto q = RecogniseSoft(query);
    if (!q.ok) return BadRequest(req, q.error);
    auto r = ctx.store->IsSoft(q.value.app, q.value.version, q.value.platform);
    if (r.status != StoreStatus::Ok) return StoreFailure(req, "soft", r.error);
    return Text(req, r.value ? "11" : "10");
  }
  auto q = RecogniseVote(query);
  if (!q.ok) return BadRequest(req, q.error);
  auto r = ctx.store->Vote(q.value.id, q.value.good ? VoteKind::Good : VoteKind::Bad);
  if (r.status == StoreStatus::NotFound) {
    return TextResponse(bhttp::status::not_found, "no challenge with that id", req.version(), req.keep_alive());
  }
  if (r.status != StoreStatus::Ok) return StoreFailure(req, "vote", r.error);
  return Text(req, "ok");
}

Response HandleHealth(const Request& req, const ServiceContext& ctx) {
  if (req.method() != bhttp::verb::get && req.method() != bhttp::verb::head) {
    return MethodNotAllowed(req, "GET, HEAD");
  }
  auto r = ctx.store->SchemaVersion();
  if (r.status != StoreStatus::Ok) return StoreFailure(req, "health check", r.error);
  Response res = Text(req, "ok");
  if (req.method() == bhttp::verb::head) res.body().clear();
  return res;
}

bool EtagMatches(std::string_view header, std::string_view etag) {
  // A list of tags, possibly weak ("W/"), or "*".
  std::size_t pos = 0;
  while (pos < header.size()) {
    std::size_t comma = header.find(',', pos);
    if (comma == std::string_view::npos) comma = header.size();
    std::string_view tag = header.substr(pos, comma - pos);
    while (!tag.empty() && tag.front() == ' ') tag.remove_prefix(1);
    while (!tag.empty() && tag.back() == ' ') tag.remove_suffix(1);
    if (tag.substr(0, 2) == "W/") tag.remove_prefix(2);
    if (tag == "*" || tag == etag) return true;
    pos = comma + 1;
  }
  return false;
}

Response HandleStatic(const Request& req, const ServiceContext& ctx) {
  auto file = ctx.files->Resolve(Sv(req.target()));
  if (!file) return TextResponse(bhttp::status::not_found, "not found", req.version(), req.keep_alive());
  if (req.method() != bhttp::verb::get && req.method() != bhttp::verb::head) {
    return MethodNotAllowed(req, "GET, HEAD");
  }
  bool notModified = false;
  auto inm = req.find(bhttp::field::if_none_match);
  if (inm != req.end()) {
    notModified = EtagMatches(Sv(inm->value()), file->etag);
  } else if (auto ims = req.find(bhttp::field::if_modified_since); ims != req.end()) {
    auto t = StaticFiles::ParseHttpDate(Sv(ims->value()));
    notModified = t && file->mtime <= *t;
  }
  Response res{notModified ? bhttp::status::not_modified : bhttp::status::ok, req.version()};
  res.set(bhttp::field::etag, file->etag);
  res.set(bhttp::field::last_modified, file->lastModified);
  res.set(bhttp::field::cache_control, file->cacheControl);
  res.keep_alive(req.keep_alive());
  if (notModified) return res;
  res.set(bhttp::field::content_type, file->contentType);
  if (req.method() == bhttp::verb::head) {
    res.content_length(file->size);
    return res;
  }
  if (!StaticFiles::Read(*file, &res.body())) {
    return TextResponse(bhttp::status::internal_server_error, "cannot read file", req.version(), false);
  }
  res.prepare_payload();
  return res;
}

}  // namespace

Response TextResponse(bhttp::status status, std::string text, unsigned version, bool keepAlive) {
  Response res{status, version};
  res.set(bhttp::field::content_type, "text/plain; charset=utf-8");
  res.body() = std::move(text);
  res.keep_alive(keepAlive);
  res.prepare_payload();
  return res;
}

Response HandleSafely(const Request& req, const ServiceContext& ctx, const std::string& peer) noexcept {
  try {
    return HandleRequest(req, ctx, peer);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tovalo-server: request failed: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "tovalo-server: request failed\n");
  }
  // Closing after a fault: whatever state the connection was in is suspect.
  Response res = TextResponse(bhttp::status::internal_server_error, "internal error", req.version(), false);
  res.set(bhttp::field::server, kServerName);
  return res;
}

bool MayBlock(const Request& req) {
  std::string_view target = Sv(req.target());
  std::string_view path = target.substr(0, target.find('?'));
  return path == kVotePath || path == kSoftPath || path == "/healthz";
}

Response HandleRequest(const Request& req, const ServiceContext& ctx, const std::string& peer) {
  std::string_view target = Sv(req.target());
  std::string_view path = target.substr(0, target.find('?'));
  Response res;
  if (path == kFeedPath || path == kSoftPath || path == kVotePath) {
    res = HandlePost(req, path, ctx, peer);
  } else if (path == "/healthz") {
    res = HandleHealth(req, ctx);
  } else if (ctx.files != nullptr) {
    res = HandleStatic(req, ctx);
  } else {
    res = TextResponse(bhttp::status::not_found, "not found", req.version(), req.keep_alive());
  }
  res.set(bhttp::field::server, kServerName);
  return res;
}

}  // namespace tovalo::server::http
