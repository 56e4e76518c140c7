// The request handler: one HTTP request in, one response out, no sockets.
// The connection code calls it and turns any exception into a 500.
#pragma once

#include <boost/beast/http.hpp>
#include <string>
#include <string_view>

#include "store/Store.h"

namespace tovalo::server::http {

class RateLimiter;
class StaticFiles;

using Request = boost::beast::http::request<boost::beast::http::string_body>;
using Response = boost::beast::http::response<boost::beast::http::string_body>;

// Beast's string_view is Boost's; the rest of the code speaks std.
inline std::string_view Sv(boost::beast::string_view s) { return {s.data(), s.size()}; }

inline constexpr char kFeedPath[] = "/QARN/getcontentjson.php";
inline constexpr char kSoftPath[] = "/Vyk/getcategorycontentpost.php";
inline constexpr char kVotePath[] = "/QV/postupdate.php";

struct ServiceContext {
  Store* store = nullptr;
  const StaticFiles* files = nullptr;  // none: only the posts and /healthz
  RateLimiter* voteLimiter = nullptr;  // none: votes are not limited
};

// peer names the client for the vote limiter (its address, or its /64 on IPv6).
Response HandleRequest(const Request& req, const ServiceContext& ctx, const std::string& peer);

// HandleRequest with every exception turned into a 500: the one boundary
// where a fault of the handler or the store becomes an answer.
Response HandleSafely(const Request& req, const ServiceContext& ctx, const std::string& peer) noexcept;

// Whether handling may wait on the store for long (a vote waits for its
// commit, the soft lookup and the health check query it every time). Feed
// answers come from the store's cache and static files from the page cache:
// those run on the I/O thread, which saves two thread hops per request.
bool MayBlock(const Request& req);

// A plain-text answer with a short reason; shared with the connection code
// for the answers it gives before a request is complete (400, 413, 431).
Response TextResponse(boost::beast::http::status status, std::string text, unsigned version = 11,
                      bool keepAlive = false);

}  // namespace tovalo::server::http
