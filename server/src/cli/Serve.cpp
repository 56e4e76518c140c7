// `tovalo-server serve`: options, the store, then the HTTP service.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "cli/Commands.h"
#include "http/RateLimiter.h"
#include "http/Server.h"
#include "http/StaticFiles.h"
#include "store/Store.h"

namespace tovalo::server {

namespace {

constexpr char kUsage[] =
    "usage: tovalo-server serve --db PATH_OR_URL [options]\n"
    "\n"
    "Serves the game's three posts, /healthz and (with --static) the web app's files.\n"
    "\n"
    "options:\n"
    "  --listen ADDR:PORT        plain HTTP listener (default 127.0.0.1:8080; port 0 picks a free one)\n"
    "  --db PATH_OR_URL          SQLite file (created and seeded when new) or postgresql://...\n"
    "  --static DIR              serve the web app's files from DIR (default: none)\n"
    "  --tls-listen ADDR:PORT    also serve HTTPS here (default with a certificate: port 8443)\n"
    "  --tls-cert FILE           PEM certificate chain\n"
    "  --tls-key FILE            PEM private key\n"
    "  --vote-rate N             votes per second per source address (default 10; 0 = unlimited)\n"
    "  --vote-burst N            votes saved up per address (default 20)\n"
    "  --threads N               I/O threads (default: number of cores, at most 64)\n"
    "  --handler-threads N       threads for the posts that wait on the store (default 32; 0 = on I/O threads)\n"
    "  --soft-when-unknown yes|no  soft wording for an app version without a row (default yes)\n"
"  --max-connections N       open connections served at once; more are closed (default 10000)\n"
    "  --header-timeout-ms N     deadline for a whole request header (default 10000)\n"
    "  --body-idle-ms N          longest pause inside a request body (default 5000)\n"
    "  --no-access-log           no access-log line per request on stdout\n"
    "  --help                    this text\n";

bool ParseCount(const char* s, long lo, long hi, long* out) {
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(s, &end, 10);
  if (errno != 0 || end == s || *end != '\0' || v < lo || v > hi) return false;
  *out = v;
  return true;
}

int Usage(const char* problem) {
  std::fprintf(stderr, "tovalo-server serve: %s\n\n%s", problem, kUsage);
  return 2;
}

}  // namespace

int CmdServe(int argc, char** argv) {
  http::ServerOptions opt;
  unsigned cores = std::thread::hardware_concurrency();
  opt.ioThreads = static_cast<int>(cores == 0 ? 2 : (cores > 64 ? 64 : cores));
  std::string db;
  std::string staticDir;
  double voteRate = 10;
  double voteBurst = 20;
  StoreOptions storeOptions;

  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--no-access-log") {
      opt.accessLog = false;
      continue;
    }
    if (i + 1 >= argc) return Usage(("missing value for " + a).c_str());
    const char* v = argv[++i];
    long n = 0;
    if (a == "--listen") {
      opt.listen = v;
    } else if (a == "--db") {
      db = v;
    } else if (a == "--static") {
      staticDir = v;
    } else if (a == "--tls-listen") {
      opt.tlsListen = v;
    } else if (a == "--tls-cert") {
      opt.tlsCert = v;
    } else if (a == "--tls-key") {
      opt.tlsKey = v;
    } else if (a == "--vote-rate") {
      if (!ParseCount(v, 0, 1000000, &n)) return Usage("--vote-rate takes a whole number from 0 to 1000000");
      voteRate = static_cast<double>(n);
    } else if (a == "--vote-burst") {
      if (!ParseCount(v, 1, 1000000, &n)) return Usage("--vote-burst takes a whole number from 1 to 1000000");
      voteBurst = static_cast<double>(n);
    } else if (a == "--threads") {
      if (!ParseCount(v, 1, 256, &n)) return Usage("--threads takes a number from 1 to 256");
      opt.ioThreads = static_cast<int>(n);
    } else if (a == "--handler-threads") {
      if (!ParseCount(v, 0, 1024, &n)) return Usage("--handler-threads takes a number from 0 to 1024");
      opt.handlerThreads = static_cast<int>(n);
    } else if (a == "--max-connections") {
      if (!ParseCount(v, 1, 1000000, &n)) return Usage("--max-connections takes a number from 1 to 1000000");
      opt.maxConnections = static_cast<std::size_t>(n);
    } else if (a == "--header-timeout-ms") {
      if (!ParseCount(v, 50, 600000, &n)) return Usage("--header-timeout-ms takes a number from 50 to 600000");
      opt.headerDeadline = std::chrono::milliseconds(n);
    } else if (a == "--body-idle-ms") {
      if (!ParseCount(v, 50, 600000, &n)) return Usage("--body-idle-ms takes a number from 50 to 600000");
      opt.bodyIdle = std::chrono::milliseconds(n);
    } else if (a == "--soft-when-unknown") {
      if (std::strcmp(v, "yes") == 0) {
        storeOptions.softWhenUnknown = true;
      } else if (std::strcmp(v, "no") == 0) {
        storeOptions.softWhenUnknown = false;
      } else {
        return Usage("--soft-when-unknown takes yes or no");
      }
    } else {
      return Usage(("unknown option " + a).c_str());
    }
  }
  if (db.empty()) return Usage("--db is required");
  if (opt.tlsCert.empty() != opt.tlsKey.empty()) return Usage("--tls-cert and --tls-key go together");
  if (!opt.tlsListen.empty() && opt.tlsCert.empty()) return Usage("--tls-listen needs --tls-cert and --tls-key");
  if (opt.tlsListen.empty() && !opt.tlsCert.empty()) {
    // A certificate alone: HTTPS on port 8443 of the plain listener's address.
    opt.tlsListen = opt.listen.substr(0, opt.listen.rfind(':')) + ":8443";
  }

  std::optional<http::StaticFiles> files;
  if (!staticDir.empty()) {
    std::string error;
    files = http::StaticFiles::Open(staticDir, &error);
    if (!files) {
      std::fprintf(stderr, "tovalo-server serve: %s\n", error.c_str());
      return 1;
    }
  }

  std::string error;
  std::unique_ptr<Store> store = OpenStore(db, storeOptions, &error);
  if (!store) {
    std::fprintf(stderr, "tovalo-server serve: cannot open the database: %s\n", error.c_str());
    return 1;
  }

  http::RateLimiter limiter(voteRate, voteBurst);
  http::ServiceContext ctx;
  ctx.store = store.get();
  ctx.files = files ? &*files : nullptr;
  ctx.voteLimiter = &limiter;
  return http::RunServer(opt, ctx);
}

}  // namespace tovalo::server
