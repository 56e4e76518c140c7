// The request handler: one HTTP request in, one answer out, no sockets.
// The connection code calls it and turns any exception into a 500.
#pragma once

#include <boost/beast/http.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "http/Prebuilt.h"
#include "protocol/WireProtocol.h"
#include "store/Store.h"

namespace tovalo::server::http {

class RateLimiter;
class StaticFiles;

using Request = boost::beast::http::request<boost::beast::http::string_body>;
using Response = boost::beast::http::response<boost::beast::http::string_body>;

// Beast's string_view is Boost's; the rest of the code speaks std.
inline std::string_view Sv(boost::beast::string_view s) { return {s.data(), s.size()}; }

inline constexpr const char* kFeedPath = wire::kFeedPath;
inline constexpr const char* kSoftPath = wire::kSoftPath;
inline constexpr const char* kVotePath = wire::kVotePath;
inline constexpr const char* kHealthPath = "/healthz";

struct ServiceContext {
  Store* store = nullptr;
  const StaticFiles* files = nullptr;  // none: only the posts and /healthz
  RateLimiter* voteLimiter = nullptr;  // none: votes are not limited
};

// An answer: prebuilt bytes, or a response that Beast writes.
struct Reply {
  std::optional<Prebuilt> ready;
  Response built;

  unsigned Status() const { return ready ? ready->status : built.result_int(); }
  std::size_t BodyBytes() const { return ready ? ready->body.size() : built.body().size(); }
};

// Where a route's answer comes from, which decides the thread it runs on.
enum class Wait {
  Never,   // memory only: answered on the I/O thread
  OnMiss,  // the store's cache, else the database: the I/O thread tries the cache first
  Always,  // the database every time (a vote waits for its commit): the handler pool
};

// What answers one route. cacheOnly (the I/O thread trying a Wait::OnMiss
// route): give nothing rather than wait on the database.
using RouteHandler = std::optional<Reply> (*)(const Request& req, const ServiceContext& ctx, const std::string& peer,
                                              bool cacheOnly);

// The answers of the service's own paths, one per route.
namespace routes {
std::optional<Reply> Feed(const Request& req, const ServiceContext& ctx, const std::string& peer, bool cacheOnly);
std::optional<Reply> Soft(const Request& req, const ServiceContext& ctx, const std::string& peer, bool cacheOnly);
std::optional<Reply> Vote(const Request& req, const ServiceContext& ctx, const std::string& peer, bool cacheOnly);
std::optional<Reply> Health(const Request& req, const ServiceContext& ctx, const std::string& peer, bool cacheOnly);
}  // namespace routes

struct Route {
  std::string_view path;
  Wait wait;
  RouteHandler handle;
};

// The one table of the service's own paths and what answers each; anything
// else is a static file (Wait::Never) or 404.
inline constexpr Route kRoutes[] = {
    {wire::kFeedPath, Wait::OnMiss, &routes::Feed},
    {wire::kSoftPath, Wait::OnMiss, &routes::Soft},
    {wire::kVotePath, Wait::Always, &routes::Vote},
    {kHealthPath, Wait::Always, &routes::Health},
};

// The route of a request target (query ignored), or nullptr.
const Route* FindRoute(std::string_view target);

// peer names the client for the vote limiter (its address, or its /64 on IPv6).
Reply Handle(const Request& req, const ServiceContext& ctx, const std::string& peer);

// The answer that needs no waiting: everything but a cache miss or a route
// that always waits, for which it gives nothing (run Handle on the pool).
std::optional<Reply> HandleWithoutWaiting(const Request& req, const ServiceContext& ctx, const std::string& peer);

// Handle and HandleWithoutWaiting with every exception turned into a 500:
// the one boundary where a fault of the handler or the store becomes an answer.
Reply HandleSafely(const Request& req, const ServiceContext& ctx, const std::string& peer) noexcept;
std::optional<Reply> HandleWithoutWaitingSafely(const Request& req, const ServiceContext& ctx,
                                                const std::string& peer) noexcept;

// Handle as one Beast response (prebuilt bytes parsed back): for tests and tools.
Response HandleRequest(const Request& req, const ServiceContext& ctx, const std::string& peer);
Response ToResponse(const Reply& reply, const Request& req);

// The ready answers of one feed, made once per cache fill: the JSON as it is
// and gzip-compressed, each with its head.
class FeedAnswers final : public PreparedFeed {
 public:
  explicit FeedAnswers(const std::string& json);
  Prebuilt Answer(bool head, bool gzip) const;

 private:
  std::string json_, gzip_, headPlain_, headGzip_;
};

// Whether Accept-Encoding allows gzip (q > 0).
bool AcceptsGzip(std::string_view acceptEncoding);

// A plain-text answer with a short reason; shared with the connection code
// for the answers it gives before a request is complete (400, 413, 431).
// Carries the security fields of the service's answers (SecurityHeaders.h).
Response TextResponse(boost::beast::http::status status, std::string text, unsigned version = 11,
                      bool keepAlive = false);

// The answer to a HEAD: the same head, Content-Length included, and no body.
void DropBodyForHead(Response& res);

}  // namespace tovalo::server::http
