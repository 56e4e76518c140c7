/*
 * Turns one HTTP request into one Reply, without touching sockets. Dispatch checks Host, looks the
 * path up in kRoutes, and falls back to a static file or a 404. The feed, soft and vote handlers
 * refuse non-posts, decode the form, recognise its statement and then ask the store. A request may
 * pass through twice: first without waiting, where nullopt means the database is needed, then
 * again from the start with waiting allowed. A Reply holds either prebuilt bytes, whose views must
 * stay backed by live memory, or a Beast response that Dispatch finishes with Server and the HEAD
 * rule.
 */
#include "http/Handler.h"

#include <cstdio>

#include "http/AcceptEncoding.h"
#include "http/FailureLog.h"
#include "http/FormDecoder.h"
#include "http/Gzip.h"
#include "http/RateLimiter.h"
#include "http/SecurityHeaders.h"
#include "http/StaticFiles.h"
#include "http/Statement.h"

namespace tovalo::server::http {

namespace bhttp = boost::beast::http;

namespace {

// Written into the prebuilt heads by PostHead, and onto Beast responses by Dispatch and
// InternalError.
constexpr char kServerName[] = "tovalo-server";
constexpr std::string_view kJsonType = "application/json; charset=utf-8";

// Compares the media type alone, ignoring ASCII case and anything from the first ';' on:
// "Application/X-WWW-Form-Urlencoded ; charset=UTF-8" matches once the space before the ';' is
// cut.
bool IsFormType(std::string_view ct) {
  // With no ';', semi is npos and substr takes the whole value.
  std::size_t semi = ct.find(';');
  std::string_view media = ct.substr(0, semi);
  while (!media.empty() && media.back() == ' ') media.remove_suffix(1);
  constexpr std::string_view kForm = "application/x-www-form-urlencoded";
  if (media.size() != kForm.size()) return false;
  for (std::size_t i = 0; i < media.size(); ++i) {
    char c = media[i];
    // Only the header's side is folded, so kForm has to stay in lower case.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kForm[i]) return false;
  }
  return true;
}

// The fields every answer of the posts carries.
HeadBuilder PostHead(std::string_view contentType) {
  // The status is fixed at 200, so refusals and failures go through TextResponse instead.
  HeadBuilder h(200, "OK");
  h.Field("Server", kServerName);
  h.Field("Content-Type", contentType);
  ForEachSecurityField(AnswerKind::Service, kServiceCsp,
                       [&](std::string_view n, std::string_view v) { h.Field(n, v); });
  return h;
}

// The two soft answers never change: made once.
struct SoftAnswers {
  // Heads only; the bodies are the wire constants. Each head's Content-Length comes from the body
  // it is paired with in Answer, so the two must be changed together.
  std::string soft, normal;
  SoftAnswers() {
    auto make = [](std::string_view body) { return PostHead("text/plain; charset=utf-8").Length(body.size()).Take(); };
    soft = make(wire::kSoftAnswer);
    normal = make(wire::kNormalAnswer);
  }
  Prebuilt Answer(bool isSoft, bool head) const {
    Prebuilt p;
    p.head = isSoft ? soft : normal;
    if (!head) p.body = isSoft ? wire::kSoftAnswer : wire::kNormalAnswer;
    return p;
  }
};

// Built on the first call, which C++ makes thread-safe for a local static, and kept until exit.
// That is why the views handed out by Answer need no owner in Prebuilt::keep.
const SoftAnswers& SoftAnswer() {
  static const SoftAnswers answers;
  return answers;
}

Reply Built(Response res) {
  Reply r;
  r.built = std::move(res);
  return r;
}

Reply Ready(Prebuilt p) {
  Reply r;
  r.ready = std::move(p);
  return r;
}

void LogStoreError(const std::string& what, const std::string& error) {
  // One log for the whole process. The kind joins the operation and the error text, so the same
  // error on "feed" and on "vote" is held back separately. With 500 equal failures inside the
  // ten-second interval, the first is printed and the next line after it reports 499 more.
  static FailureLog log;
  if (auto line = log.Line(what + "|" + error, "tovalo-server: store error on " + what + ": " + error))
    std::fprintf(stderr, "%s\n", line->c_str());
}

Reply StoreFailure(const Request& req, const std::string& what, const std::string& error) {
  // The reason goes to the operator's log, not to the client.
  LogStoreError(what, error);
  return Built(
      TextResponse(bhttp::status::service_unavailable, "storage unavailable", req.version(), req.keep_alive()));
}

Reply Text(const Request& req, std::string body) {
  return Built(TextResponse(bhttp::status::ok, std::move(body), req.version(), req.keep_alive()));
}

Reply BadRequest(const Request& req, std::string reason) {
  return Built(TextResponse(bhttp::status::bad_request, std::move(reason), req.version(), req.keep_alive()));
}

// allow becomes the Allow field, so it must list the methods the calling route really takes.
Reply MethodNotAllowed(const Request& req, const char* allow) {
  Response res = TextResponse(bhttp::status::method_not_allowed, "method not allowed", req.version(), req.keep_alive());
  res.set(bhttp::field::allow, allow);
  return Built(std::move(res));
}

Reply NotFound(const Request& req, const char* what = "not found") {
  return Built(TextResponse(bhttp::status::not_found, what, req.version(), req.keep_alive()));
}

// An absent field and an empty one both give an empty view. The view points into req and must not
// outlive it.
std::string_view FieldOf(const Request& req, bhttp::field f) {
  auto it = req.find(f);
  return it == req.end() ? std::string_view() : Sv(it->value());
}

// "rownbr" is required and a decimal integer for the feed and soft posts;
// its value carries no meaning here.
bool CheckRownbr(const FormResult& form, std::string* reason) {
  const std::string* r = form.Find(wire::kRownbrField);
  std::int32_t n = 0;
  if (r == nullptr) {
    *reason = "missing field rownbr";
    return false;
  }
  // n exists only to give ParseInt32 somewhere to write; the number is dropped.
  if (!ParseInt32(*r, &n)) {
    *reason = "rownbr is not a decimal integer";
    return false;
  }
  return true;
}

// Only the fields a post uses are allowed: an extra one is a client that
// means something this service does not do.
bool CheckFields(const FormResult& form, bool withRownbr, std::string* reason) {
  // The refusal quotes at most 32 bytes of an unexpected name, so a huge field name is not echoed
  // whole.
  for (const auto& f : form.fields) {
    if (f.name == wire::kQueryField || (withRownbr && f.name == wire::kRownbrField)) continue;
    *reason = "unexpected field " + f.name.substr(0, 32);
    return false;
  }
  if (form.Find(wire::kQueryField) == nullptr) {
    *reason = "missing field query";
    return false;
  }
  return true;
}

// The refusal of a request to a post's path that is not a form post, if it is not.
std::optional<Reply> RefuseNonPost(const Request& req) {
  // The method is tested first, so a GET with a wrong Content-Type gets 405, not 415. A post with
  // no Content-Type at all is let through and judged by its form.
  if (req.method() != bhttp::verb::post) return MethodNotAllowed(req, "POST");
  auto ct = req.find(bhttp::field::content_type);
  if (ct != req.end() && !IsFormType(Sv(ct->value()))) {
    return Built(TextResponse(bhttp::status::unsupported_media_type, "expected application/x-www-form-urlencoded",
                              req.version(), req.keep_alive()));
  }
  return std::nullopt;
}

// The statement a post carries in its form, or nullopt and *refusal (a 400)
// when the form is not one the post takes.
std::optional<std::string> PostQuery(const Request& req, bool withRownbr, Reply* refusal) {
  FormResult form = DecodeForm(req.body());
  // Holds the first problem found: a form that does not decode, then its fields, then the value of
  // rownbr. A feed post of just "query=x" thus ends in "missing field rownbr".
  std::string reason;
  if (!form.ok) {
    reason = form.error;
  } else if (CheckFields(form, withRownbr, &reason) && (!withRownbr || CheckRownbr(form, &reason))) {
    // Find cannot give nullptr here, because CheckFields has just required the query field. The
    // text is copied out since form dies on return.
    return *form.Find(wire::kQueryField);
  }
  *refusal = BadRequest(req, std::move(reason));
  return std::nullopt;
}

}  // namespace

namespace routes {

std::optional<Reply> Feed(const Request& req, const ServiceContext& ctx, const std::string&, bool cacheOnly) {
  if (auto refused = RefuseNonPost(req)) return refused;
  Reply refusal;
  std::optional<std::string> query = PostQuery(req, true, &refusal);
  if (!query) return refusal;
  auto q = RecogniseFeed(*query);
  if (!q.ok) return BadRequest(req, q.error);
  const bool gzip = AcceptsGzip(FieldOf(req, bhttp::field::accept_encoding));
  // The cast is unchecked: whatever the store keeps as a prepared feed must be a FeedAnswers. The
  // shared_ptr holds it alive even if the store drops it meanwhile.
  auto cached = std::static_pointer_cast<const FeedAnswers>(
      ctx.store->CachedFeed(q.value.lang, q.value.category, q.value.maxPlayers));
  // Bad forms and unknown statements were refused above, so the first pass already answers those;
  // only a well-formed query that misses the cache goes on to the second.
  if (!cached && cacheOnly) return std::nullopt;
  if (!cached) {
    auto r = ctx.store->FeedJson(q.value.lang, q.value.category, q.value.maxPlayers);
    if (r.status != StoreStatus::Ok) return StoreFailure(req, "feed", r.error);
    // Filled by the call above when the store prepares feeds; a store
    // that does not (or a change in between) gets them made here.
    cached = std::static_pointer_cast<const FeedAnswers>(
        ctx.store->CachedFeed(q.value.lang, q.value.category, q.value.maxPlayers));
    // This copy is not given to the store; it lives only as long as the reply that owns it through
    // keep.
    if (!cached) cached = std::make_shared<const FeedAnswers>(r.value);
  }
  Prebuilt p = cached->Answer(false, gzip);
  // p's head and body are views into *cached. Without this owner they would dangle as soon as the
  // local pointer goes and the store replaces its feed.
  p.keep = cached;
  return Ready(std::move(p));
}

std::optional<Reply> Soft(const Request& req, const ServiceContext& ctx, const std::string&, bool cacheOnly) {
  if (auto refused = RefuseNonPost(req)) return refused;
  Reply refusal;
  std::optional<std::string> query = PostQuery(req, true, &refusal);
  if (!query) return refusal;
  auto q = RecogniseSoft(*query);
  if (!q.ok) return BadRequest(req, q.error);
  // Three states: empty means not cached, while false is a cached "not soft". The tests below ask
  // whether there is a value, not what it is.
  std::optional<bool> soft = ctx.store->CachedSoft(q.value.app, q.value.version, q.value.platform);
  if (!soft && cacheOnly) return std::nullopt;
  if (!soft) {
    auto r = ctx.store->IsSoft(q.value.app, q.value.version, q.value.platform);
    if (r.status != StoreStatus::Ok) return StoreFailure(req, "soft", r.error);
    soft = r.value;
  }
  return Ready(SoftAnswer().Answer(*soft, false));
}

std::optional<Reply> Vote(const Request& req, const ServiceContext& ctx, const std::string& peer, bool cacheOnly) {
  if (auto refused = RefuseNonPost(req)) return refused;
  // Gives up before the limiter is asked, so a pass that cannot store the vote does not use up the
  // peer's allowance.
  if (cacheOnly) return std::nullopt;
  // Checked before the form is even decoded, so a flood costs little.
  if (ctx.voteLimiter != nullptr && !ctx.voteLimiter->Allow(peer)) {
    Response res = TextResponse(bhttp::status::too_many_requests, "too many votes", req.version(), req.keep_alive());
    res.set(bhttp::field::retry_after, "1");
    return Built(std::move(res));
  }
  Reply refusal;
  std::optional<std::string> query = PostQuery(req, false, &refusal);
  if (!query) return refusal;
  auto q = RecogniseVote(*query);
  if (!q.ok) return BadRequest(req, q.error);
  // Any counter other than Good and Report is stored as Bad, so a new VoteCounter value needs its
  // own case here.
  const VoteKind kind = q.value.counter == VoteCounter::Good     ? VoteKind::Good
                        : q.value.counter == VoteCounter::Report ? VoteKind::Report
                                                                 : VoteKind::Bad;
  auto r = ctx.store->Vote(q.value.id, kind);
  // An unknown id is the client's mistake: it gets a 404 and no log line, and must be told apart
  // before the general failure test below.
  if (r.status == StoreStatus::NotFound) return NotFound(req, "no challenge with that id");
  if (r.status != StoreStatus::Ok) return StoreFailure(req, "vote", r.error);
  return Text(req, "ok");
}

// cacheOnly is ignored, since the route is Wait::Always and Dispatch does not call it in the pass
// without waiting.
std::optional<Reply> Health(const Request& req, const ServiceContext& ctx, const std::string&, bool) {
  if (req.method() != bhttp::verb::get && req.method() != bhttp::verb::head) {
    return MethodNotAllowed(req, "GET, HEAD");
  }
  auto r = ctx.store->SchemaVersion();
  if (r.status != StoreStatus::Ok) return StoreFailure(req, "health check", r.error);
  // Reads working is not enough: a database that takes no votes is not well.
  WriteHealth w = ctx.store->CheckWrites();
  if (!w.ok) {
    // The full error goes to the log, while the client is told only w.problem.
    LogStoreError("writes", w.error);
    return Built(TextResponse(bhttp::status::service_unavailable, "writes failing: " + w.problem, req.version(),
                              req.keep_alive()));
  }
  return Text(req, "ok");
}

}  // namespace routes

namespace {

// The refusals of the app's paths carry the app's policy, as its files do.
Reply WithAppPolicy(Reply r, const StaticFiles& files) {
  // set replaces a field of the same name, so the app's policy takes the place of the service's.
  // It acts on built alone and would have no effect on a ready reply.
  if (!files.csp().empty()) r.built.set("Content-Security-Policy", files.csp());
  return r;
}

// ctx.files must not be null; Dispatch tests it. The file is looked up before the method, so a
// POST to an unknown path gets 404 rather than 405.
Reply HandleStatic(const Request& req, const ServiceContext& ctx) {
  const StaticEntry* file = ctx.files->Find(Sv(req.target()));
  if (!file) return WithAppPolicy(NotFound(req), *ctx.files);
  if (req.method() != bhttp::verb::get && req.method() != bhttp::verb::head) {
    return WithAppPolicy(MethodNotAllowed(req, "GET, HEAD"), *ctx.files);
  }
  // HEAD is passed on here because Dispatch strips bodies only from built replies.
  return Ready(
      StaticFiles::Answer(*file, req.method() == bhttp::verb::head, FieldOf(req, bhttp::field::accept_encoding),
                          FieldOf(req, bhttp::field::if_none_match), FieldOf(req, bhttp::field::if_modified_since)));
}

// HTTP/1.1 requires exactly one Host; HTTP/1.0 may leave it out. Never two.
const char* HostProblem(const Request& req) {
  // Beast writes the version as major times ten plus minor, so 11 is HTTP/1.1 and 10 is HTTP/1.0.
  std::size_t hosts = req.count(bhttp::field::host);
  if (hosts > 1) return "more than one Host header";
  if (hosts == 0 && req.version() >= 11) return "missing Host header";
  return nullptr;
}

// Gives nullopt only when withoutWaiting is set. Handle relies on this when it dereferences the
// result, so a route handler must not return nullopt unless cacheOnly is true.
std::optional<Reply> Dispatch(const Request& req, const ServiceContext& ctx, const std::string& peer,
                              bool withoutWaiting) {
  std::optional<Reply> reply;
  if (const char* problem = HostProblem(req)) {
    reply = BadRequest(req, problem);
  } else if (const Route* route = FindRoute(Sv(req.target()))) {
    // Tested after Host, so a request with a bad Host is refused at once even on a route that
    // always waits.
    if (withoutWaiting && route->wait == Wait::Always) return std::nullopt;
    reply = route->handle(req, ctx, peer, withoutWaiting && route->wait == Wait::OnMiss);
    if (!reply) return std::nullopt;
  } else if (ctx.files != nullptr) {
    reply = HandleStatic(req, ctx);
  } else {
    reply = NotFound(req);
  }
  // A ready reply is left alone: its head is finished bytes, and built is just an empty response
  // beside it.
  if (!reply->ready) {
    reply->built.set(bhttp::field::server, kServerName);
    if (req.method() == bhttp::verb::head) DropBodyForHead(reply->built);
  }
  return reply;
}

Reply InternalError(const Request& req) {
  // Closing after a fault: whatever state the connection was in is suspect.
  Response res = TextResponse(bhttp::status::internal_server_error, "internal error", req.version(), false);
  // An exception skips the end of Dispatch, so Server has to be set here.
  res.set(bhttp::field::server, kServerName);
  return Built(std::move(res));
}

}  // namespace

// Compresses once, so later requests only pick a version. Both heads carry Vary, the plain one
// too, so that a shared cache does not give one client's encoding to another. If Gzip returns
// nothing, headGzip_ stays empty and Answer falls back to plain.
FeedAnswers::FeedAnswers(const std::string& json) : json_(json), gzip_(Gzip(json)) {
  headPlain_ = PostHead(kJsonType).Field("Vary", "Accept-Encoding").Length(json_.size()).Take();
  if (!gzip_.empty()) {
    headGzip_ = PostHead(kJsonType)
                    .Field("Vary", "Accept-Encoding")
                    .Field("Content-Encoding", "gzip")
                    .Length(gzip_.size())
                    .Take();
  }
}

// The result points into this object and leaves keep empty; the caller has to set the owner, as
// Feed does.
Prebuilt FeedAnswers::Answer(bool head, bool gzip) const {
  Prebuilt p;
  const bool z = gzip && !gzip_.empty();
  p.head = z ? headGzip_ : headPlain_;
  if (!head) p.body = z ? gzip_ : json_;
  return p;
}

// "gzip;q=0, *" gives false, since gzip's own weight beats the star; "br, *;q=0.5" gives true
// through the star; "identity" alone gives false.
bool AcceptsGzip(std::string_view acceptEncoding) {
  if (acceptEncoding.empty()) return false;
  Coding c = ParseAcceptEncoding(acceptEncoding);
  return Weight(c, c.gzip, false) > 0;
}

const Route* FindRoute(std::string_view target) {
  // Only an exact path matches: "/healthz?x=1" finds the route, "/healthz/" does not. The pointer
  // returned is into the constant table and stays valid.
  std::string_view path = target.substr(0, target.find('?'));
  for (const Route& r : kRoutes) {
    if (r.path == path) return &r;
  }
  return nullptr;
}

Response TextResponse(bhttp::status status, std::string text, unsigned version, bool keepAlive) {
  Response res{status, version};
  res.set(bhttp::field::content_type, "text/plain; charset=utf-8");
  ForEachSecurityField(AnswerKind::Service, kServiceCsp, [&](std::string_view n, std::string_view v) {
    res.set(boost::beast::string_view(n.data(), n.size()), boost::beast::string_view(v.data(), v.size()));
  });
  res.body() = std::move(text);
  // Beast picks the Connection field by version: keepAlive false adds "close" on HTTP/1.1 and
  // nothing on HTTP/1.0.
  res.keep_alive(keepAlive);
  // Takes Content-Length from the body, so it must come after the body is set.
  res.prepare_payload();
  return res;
}

void DropBodyForHead(Response& res) {
  // The length a GET would get, and no body: bytes after the head would be
  // read as the start of the next answer on a kept-alive connection.
  res.content_length(res.body().size());
  // Cleared only after its size was recorded. Running prepare_payload after this would overwrite
  // that length with one for an empty body.
  res.body().clear();
}

Reply Handle(const Request& req, const ServiceContext& ctx, const std::string& peer) {
  return *Dispatch(req, ctx, peer, false);
}

std::optional<Reply> HandleWithoutWaiting(const Request& req, const ServiceContext& ctx, const std::string& peer) {
  return Dispatch(req, ctx, peer, true);
}

Reply HandleSafely(const Request& req, const ServiceContext& ctx, const std::string& peer) noexcept {
  try {
    return Handle(req, ctx, peer);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tovalo-server: request failed: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "tovalo-server: request failed\n");
  }
  return InternalError(req);
}

std::optional<Reply> HandleWithoutWaitingSafely(const Request& req, const ServiceContext& ctx,
                                                const std::string& peer) noexcept {
  try {
    return HandleWithoutWaiting(req, ctx, peer);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tovalo-server: request failed: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "tovalo-server: request failed\n");
  }
  // A fault becomes a 500 rather than nullopt, so the caller does not take it for a cache miss and
  // run the request again.
  return InternalError(req);
}

// Reads back the layout HeadBuilder writes: lines ending in CRLF, with ": " between name and
// value. The status line is skipped and rebuilt from p.status, which must therefore agree with it.
Response ToResponse(const Reply& reply, const Request& req) {
  if (!reply.ready) return reply.built;
  const Prebuilt& p = *reply.ready;
  Response res{static_cast<bhttp::status>(p.status), req.version()};
  std::string_view head = p.head;
  std::size_t eol = head.find("\r\n");
  head.remove_prefix(eol + 2);
  while (!head.empty()) {
    eol = head.find("\r\n");
    std::string_view line = head.substr(0, eol);
    head.remove_prefix(eol + 2);
    std::size_t colon = line.find(':');
    // In "Server: tovalo-server" the colon is at 6, so the name is the first 6 bytes and the value
    // starts at 8, past the space.
    auto name = line.substr(0, colon), value = line.substr(colon + 2);
    // insert, unlike set, keeps fields that occur more than once.
    res.insert(boost::beast::string_view(name.data(), name.size()),
               boost::beast::string_view(value.data(), value.size()));
  }
  // Copied, so the response outlives reply and its keep. Content-Length stays as the head gave it,
  // which for a HEAD is the full length beside an empty body.
  res.body() = std::string(p.body);
  res.keep_alive(req.keep_alive());
  return res;
}

Response HandleRequest(const Request& req, const ServiceContext& ctx, const std::string& peer) {
  return ToResponse(HandleSafely(req, ctx, peer), req);
}

}  // namespace tovalo::server::http
