// The HTTP(S) front of the content service: listeners, connections, the
// thread pools and the access log. Requests go to HandleRequest.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "http/Handler.h"

namespace tovalo::server::http {

struct ServerOptions {
  std::string listen = "127.0.0.1:8080";
  std::string tlsListen;  // empty: no HTTPS listener
  std::string tlsCert;
  std::string tlsKey;
  int ioThreads = 4;
  // Threads for the requests that wait on the store (see MayBlock); 0 runs
  // everything on the I/O threads.
  int handlerThreads = 32;
  std::chrono::milliseconds headerDeadline{10000};
  std::chrono::milliseconds bodyIdle{5000};
  // Header and body together, counted from when the connection waits for the
  // request: a body fed a byte at a time within bodyIdle still ends here.
  std::chrono::milliseconds requestDeadline{15000};
  std::chrono::milliseconds writeDeadline{30000};
  std::chrono::milliseconds keepAliveIdle{60000};
  std::size_t headerLimit = 8 * 1024;
  std::size_t bodyLimit = 16 * 1024;
  // Lowered at start to what the descriptor limit (RLIMIT_NOFILE) leaves room for.
  std::size_t maxConnections = 10000;
  // Per client address (per /64 on IPv6, as the vote limiter counts), so that
  // one source cannot hold the whole of maxConnections.
  std::size_t maxPerAddress = 100;
  bool accessLog = true;
};

// Binds the listeners, prints "listening on HOST:PORT" (and "listening (tls)
// on HOST:PORT") on stdout, then serves until SIGINT or SIGTERM.
// Returns 0 after a clean stop, 1 when a listener cannot be set up, 2 for
// an address that is not ADDRESS:PORT.
int RunServer(const ServerOptions& options, const ServiceContext& ctx);

}  // namespace tovalo::server::http
