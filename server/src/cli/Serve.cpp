// `tovalo-server serve`: options, the store, then the HTTP service.
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

#include "cli/Args.h"
#include "cli/Commands.h"
#include "http/RateLimiter.h"
#include "http/Server.h"
#include "http/StaticFiles.h"
#include "store/Store.h"
#include "util/InstallPaths.h"

namespace tovalo::server {

namespace {

// The whole-number options: their range is checked, and their refusal
// written, from this one table.
struct NumberOption {
  // The same name registers the option with ParseArgs and looks up its value later, so the two
  // cannot disagree.
  const char* name;
  long lo, hi;
  // A plain function pointer, so the lambdas in the table cannot capture anything. The vote
  // settings are not part of ServerOptions, hence the two extra pointers.
  void (*apply)(long, http::ServerOptions*, double* voteRate, double* voteBurst);
};

// A new row is enough to have an option registered, range-checked and applied; only the usage text
// needs its own line. The casts run after the range check, so each upper bound must fit the target
// type.
const NumberOption kNumbers[] = {
    {"vote-rate", 0, 1000000, [](long n, http::ServerOptions*, double* r, double*) { *r = static_cast<double>(n); }},
    {"vote-burst", 1, 1000000, [](long n, http::ServerOptions*, double*, double* b) { *b = static_cast<double>(n); }},
    {"threads", 1, 256, [](long n, http::ServerOptions* o, double*, double*) { o->ioThreads = static_cast<int>(n); }},
    {"handler-threads", 0, 1024,
     [](long n, http::ServerOptions* o, double*, double*) { o->handlerThreads = static_cast<int>(n); }},
    {"max-connections", 1, 1000000,
     [](long n, http::ServerOptions* o, double*, double*) { o->maxConnections = static_cast<std::size_t>(n); }},
    {"header-timeout-ms", 50, 600000,
     [](long n, http::ServerOptions* o, double*, double*) { o->headerDeadline = std::chrono::milliseconds(n); }},
    {"body-idle-ms", 50, 600000,
     [](long n, http::ServerOptions* o, double*, double*) { o->bodyIdle = std::chrono::milliseconds(n); }},
    {"request-timeout-ms", 50, 600000,
     [](long n, http::ServerOptions* o, double*, double*) { o->requestDeadline = std::chrono::milliseconds(n); }},
    {"max-connections-per-address", 1, 1000000,
     [](long n, http::ServerOptions* o, double*, double*) { o->maxPerAddress = static_cast<std::size_t>(n); }},
    {"header-limit", 1024, 1024 * 1024,
     [](long n, http::ServerOptions* o, double*, double*) { o->headerLimit = static_cast<std::size_t>(n); }},
    {"body-limit", 1024, 1024 * 1024,
     [](long n, http::ServerOptions* o, double*, double*) { o->bodyLimit = static_cast<std::size_t>(n); }},
};

// When a challenge leaves every feed (the store's prune rules).
struct PruneOption {
  const char* name;
  long lo, hi;
  // A pointer to member says which rule the row sets, so one loop can fill all of them.
  int PruneRules::*field;
};

const PruneOption kPruneOptions[] = {
    {"prune-reports", 0, 1000000, &PruneRules::reports},
    {"prune-dislike-percent", 0, 100, &PruneRules::dislikePercent},
    {"prune-min-votes", 0, 1000000, &PruneRules::minVotes},
};

// Limits and defaults are written out by hand here. The vote defaults, 10 and 20, have to match
// the initial values in CmdServe.
constexpr char kUsage[] =
    "usage: tovalo-server serve --db PATH_OR_URL [options]\n"
    "\n"
    "Serves the game's three posts, /healthz and the web app's files.\n"
    "\n"
    "options:\n"
    "  --listen ADDR:PORT        plain HTTP listener (default 127.0.0.1:8080; port 0 picks a free one)\n"
    "  --db PATH_OR_URL          SQLite file (created and seeded when new) or postgresql://...\n"
    "  --static DIR|none         the web app's folder, read into memory at start (default:\n"
    "                            share/tovalo/web of the installed tree, else the built app\n"
    "                            of the build tree, else none)\n"
    "  --csp TEXT                Content-Security-Policy of the static files (default: the app's own)\n"
    "  --tls-listen ADDR:PORT    also serve HTTPS here (default with a certificate: port 8443)\n"
    "  --tls-cert FILE           PEM certificate chain\n"
    "  --tls-key FILE            PEM private key\n"
    "  --vote-rate N             votes per second per source address (default 10; 0 = unlimited)\n"
    "  --vote-burst N            votes saved up per address (default 20)\n"
    "  --threads N               I/O threads (default: number of cores, at most 64)\n"
    "  --handler-threads N       threads for the posts that wait on the store (default 32; 0 = on I/O threads)\n"
    "  --soft-when-unknown yes|no  soft wording for an app version without a row (default yes)\n"
    "  --max-connections N       open connections served at once; more are closed (default 10000,\n"
    "                            lowered at start to fit the descriptor limit, RLIMIT_NOFILE)\n"
    "  --max-connections-per-address N  open connections of one client address, IPv6 per /64;\n"
    "                            more are closed (default 100)\n"
    "  --header-timeout-ms N     deadline for a whole request header (default 10000)\n"
    "  --body-idle-ms N          longest pause inside a request body (default 5000)\n"
    "  --request-timeout-ms N    deadline for a whole request, header and body, from when the\n"
    "                            connection waits for it (default 15000)\n"
    "  --header-limit N          largest request header in bytes (default 8192)\n"
    "  --body-limit N            largest request body in bytes (default 16384)\n"
    "  --prune-reports N         a challenge with N reports leaves every feed (default 5; 0 = never)\n"
    "  --prune-dislike-percent R so does one with more than R % dislikes ... (default 75)\n"
    "  --prune-min-votes M       ... among at least M likes and dislikes (default 20; 0 = never)\n"
    "  --no-access-log           no access-log line per request on stdout\n"
    "  --help                    this text\n";

int Usage(const std::string& problem) {
  std::fprintf(stderr, "tovalo-server serve: %s\n\n%s", problem.c_str(), kUsage);
  return 2;
}

// Lists the installed folder before the built one, so that an installed tree is preferred.
std::string DefaultStaticDir() {
#ifdef TOVALO_APP_DIR
  const std::string built = TOVALO_APP_DIR;
#else
  const std::string built;
#endif
  std::string installed = InstalledDataDir();
  // Without an installed data folder the candidate stays empty; appending "/web" to it would name
  // a folder at the root of the file system.
  return FirstFolder({installed.empty() ? std::string() : installed + "/web", built});
}

}  // namespace

// Settles all options first, then loads the static files, opens the store and runs the server.
// Mistakes in the options return 2 before anything is opened; a failing folder or database returns
// 1.
int CmdServe(int argc, char** argv) {
  http::ServerOptions opt;
  unsigned cores = std::thread::hardware_concurrency();
  // hardware_concurrency may return 0 when the count is unknown, which gives 2 threads here; 128
  // cores give 64. --threads may go above that, up to 256.
  opt.ioThreads = static_cast<int>(cores == 0 ? 2 : (cores > 64 ? 64 : cores));
  double voteRate = 10;
  double voteBurst = 20;
  StoreOptions storeOptions;
  http::StaticOptions staticOptions;

  std::vector<OptionDef> defs = {{"listen", true},
                                 {"static", true},
                                 {"csp", true},
                                 {"tls-listen", true},
                                 {"tls-cert", true},
                                 {"tls-key", true},
                                 {"soft-when-unknown", true},
                                 {"no-access-log", false}};
  // OptionDef keeps only the pointer to the name. These point at string literals in the tables, so
  // they stay valid.
  for (const auto& n : kNumbers) defs.push_back({n.name, true});
  for (const auto& n : kPruneOptions) defs.push_back({n.name, true});
  Parsed p;
  std::string error;
  if (!ParseArgs(argc, argv, defs, &p, &error)) return Usage(error);
  // Has to come before the --db check, so that "serve --help" works on its own.
  if (p.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (!p.positional.empty()) return Usage("unexpected argument " + p.positional[0]);
  // Parsed starts with a default database path, so the path alone cannot tell whether --db was
  // given; serve insists on an explicit one.
  if (!p.dbGiven) return Usage("--db is required");
  // Null means the option was not given; an option given with an empty value yields a pointer to
  // an empty string. The pointers lead into p.opts, so p must not change while they are in use.
  auto opt_of = [&](const char* name) -> const std::string* {
    auto it = p.opts.find(name);
    return it == p.opts.end() ? nullptr : &it->second;
  };
  // Walks the table, not the command line, so options are checked in table order and the first bad
  // one in that order is reported.
  for (const auto& n : kNumbers) {
    if (const std::string* v = opt_of(n.name)) {
      long value = 0;
      if (!ParseNumber(n.name, *v, n.lo, n.hi, &value, &error)) return Usage(error);
      n.apply(value, &opt, &voteRate, &voteBurst);
    }
  }
  if (const std::string* v = opt_of("listen")) opt.listen = *v;
  if (const std::string* v = opt_of("tls-listen")) opt.tlsListen = *v;
  if (const std::string* v = opt_of("tls-cert")) opt.tlsCert = *v;
  if (const std::string* v = opt_of("tls-key")) opt.tlsKey = *v;
  if (const std::string* v = opt_of("csp")) staticOptions.csp = *v;
  // A flag is stored with an empty value, so its presence is what counts, not its text.
  if (opt_of("no-access-log")) opt.accessLog = false;
  if (const std::string* v = opt_of("soft-when-unknown")) {
    if (*v != "yes" && *v != "no") return Usage("--soft-when-unknown takes yes or no");
    storeOptions.softWhenUnknown = *v == "yes";
  }
  for (const auto& n : kPruneOptions) {
    if (const std::string* v = opt_of(n.name)) {
      long value = 0;
      if (!ParseNumber(n.name, *v, n.lo, n.hi, &value, &error)) return Usage(error);
      storeOptions.prune.*n.field = static_cast<int>(value);
    }
  }
  std::string staticDir = DefaultStaticDir();
  // Replaces the default folder. "none" becomes an empty path, which skips the static files below.
  if (const std::string* v = opt_of("static")) staticDir = *v == "none" ? std::string() : *v;

  // Comparing the two emptiness tests refuses exactly the cases where one of the pair is given
  // without the other.
  if (opt.tlsCert.empty() != opt.tlsKey.empty()) return Usage("--tls-cert and --tls-key go together");
  if (!opt.tlsListen.empty() && opt.tlsCert.empty()) return Usage("--tls-listen needs --tls-cert and --tls-key");
  if (opt.tlsListen.empty() && !opt.tlsCert.empty()) {
    // A certificate alone: HTTPS on port 8443 of the plain listener's address.
    opt.tlsListen = opt.listen.substr(0, opt.listen.rfind(':')) + ":8443";
  }

  // Lives until the function ends, because the service context below points into it.
  std::optional<http::StaticFiles> files;
  if (!staticDir.empty()) {
    files = http::StaticFiles::Open(staticDir, staticOptions, &error);
    if (!files) {
      std::fprintf(stderr, "tovalo-server serve: %s\n", error.c_str());
      return 1;
    }
    std::printf("serving %zu files of %s\n", files->size(), staticDir.c_str());
  }

  // Each feed cache fill also makes its ready answers (gzip and headers).
  storeOptions.prepareFeed = [](const std::string& json) -> std::shared_ptr<const PreparedFeed> {
    // The shared pointer converts to the PreparedFeed type that the store's callback returns, so
    // the store options need not name the HTTP type.
    return std::make_shared<const http::FeedAnswers>(json);
  };
  // The options are handed over here, so the prune rules, the soft default and prepareFeed must
  // all be set before this call.
  std::unique_ptr<Store> store = OpenStore(p.db, storeOptions, &error);
  if (!store) {
    std::fprintf(stderr, "tovalo-server serve: cannot open the database: %s\n", error.c_str());
    return 1;
  }

  // A file SQLite may only read opens without a word: say so now rather
  // than with the first refused vote.
  if (WriteHealth w = store->CheckWrites(); !w.ok) {
    // Only a warning: the start goes on.
    std::fprintf(stderr,
                 "tovalo-server serve: warning: the database cannot be written (%s): %s; votes fail and /healthz "
                 "answers 503 until it can\n",
                 w.problem.c_str(), w.error.c_str());
  }

  // The context holds plain pointers to the limiter, the store and the files, all locals of this
  // function. They are declared before RunServer is called and destroyed only after it returns, so
  // nothing may go on using the context after that.
  http::RateLimiter limiter(voteRate, voteBurst);
  http::ServiceContext ctx;
  ctx.store = store.get();
  // Null tells the service that there are no static files; otherwise this is the address of the
  // object inside the optional.
  ctx.files = files ? &*files : nullptr;
  ctx.voteLimiter = &limiter;
  // The result becomes the exit code of the process.
  return http::RunServer(opt, ctx);
}

}  // namespace tovalo::server
