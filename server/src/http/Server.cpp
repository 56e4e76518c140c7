#include "http/Server.h"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace tovalo::server::http {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;

namespace {

// One line per request: time, peer, method, target, status, body bytes,
// microseconds from the complete request to the written answer. Never the body.
// Each I/O thread fills a buffer of its own (its lock is only ever contended
// by the flush timer), so the threads never queue on one lock; the timer
// writes every buffer out with one write(2) of whole lines each.
class AccessLog {
 public:
  explicit AccessLog(bool enabled) : enabled_(enabled), id_(++lastId_) {}

  void Write(const std::string& peer, std::string_view method, std::string_view target, unsigned status,
             std::size_t bytes, long long micros) {
    if (!enabled_) return;
    Buffer& b = Mine();
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::lock_guard<std::mutex> lock(b.mu);
    if (t != b.second) {
      std::tm tm{};
      ::gmtime_r(&t, &tm);
      std::snprintf(b.stamp, sizeof b.stamp, "%04d-%02d-%02dT%02d:%02d:%02d.", tm.tm_year + 1900, tm.tm_mon + 1,
                    tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
      b.second = t;
    }
    std::string& line = b.text;
    line += b.stamp;
    line += static_cast<char>('0' + ms / 100);
    line += static_cast<char>('0' + ms / 10 % 10);
    line += static_cast<char>('0' + ms % 10);
    line += "Z ";
    line += peer;
    line += ' ';
    Clean(method.empty() ? std::string_view("-") : method, &line);
    line += ' ';
    Clean(target.empty() ? std::string_view("-") : target, &line);
    Number(status, &line);
    Number(bytes, &line);
    Number(micros, &line);
    line += '\n';
    if (line.size() > kFlushBytes) Out(&line);
  }

  // Called by a timer and at the end: one write per buffer instead of one per request.
  void Flush() {
    std::lock_guard<std::mutex> registry(registryMu_);
    for (auto& b : buffers_) {
      std::lock_guard<std::mutex> lock(b->mu);
      Out(&b->text);
    }
  }

 private:
  static constexpr std::size_t kFlushBytes = 64 * 1024;

  struct Buffer {
    std::mutex mu;
    std::string text;
    std::time_t second = -1;
    char stamp[64] = {};
  };

  Buffer& Mine() {
    thread_local std::uint64_t owner = 0;
    thread_local Buffer* mine = nullptr;
    if (owner != id_) {
      std::lock_guard<std::mutex> registry(registryMu_);
      buffers_.push_back(std::make_unique<Buffer>());
      mine = buffers_.back().get();
      owner = id_;
    }
    return *mine;
  }

  template <typename N>
  static void Number(N n, std::string* out) {
    char buf[24];
    auto end = std::to_chars(buf, buf + sizeof buf, n).ptr;
    *out += ' ';
    out->append(buf, static_cast<std::size_t>(end - buf));
  }

  // Whole lines with one call; a reader that went away loses them (SIGPIPE is ignored).
  static void Out(std::string* text) {
    std::size_t done = 0;
    while (done < text->size()) {
      ssize_t n = ::write(STDOUT_FILENO, text->data() + done, text->size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    text->clear();
  }

  // A target is the client's text: control characters and spaces would let
  // it forge log lines or columns.
  static void Clean(std::string_view s, std::string* out) {
    if (s.size() > 256) s = s.substr(0, 256);
    for (char c : s) out->push_back((static_cast<unsigned char>(c) <= ' ' || c == 0x7f) ? '?' : c);
  }

  static inline std::atomic<std::uint64_t> lastId_{0};
  bool enabled_;
  std::uint64_t id_;
  std::mutex registryMu_;
  std::vector<std::unique_ptr<Buffer>> buffers_;
};

void FlushEvery(net::steady_timer& timer, AccessLog& log) {
  timer.expires_after(std::chrono::milliseconds(200));
  timer.async_wait([&timer, &log](beast::error_code ec) {
    if (ec) return;
    log.Flush();
    FlushEvery(timer, log);
  });
}

// Open connections per client address (LimiterKey). The map holds only
// addresses with a connection open, so it is bounded by maxConnections.
class PerAddress {
 public:
  explicit PerAddress(std::size_t cap) : cap_(cap) {}
  bool Take(const std::string& key) {
    std::lock_guard<std::mutex> lock(mu_);
    auto [it, added] = counts_.try_emplace(key, 0);
    if (it->second >= cap_) return false;
    ++it->second;
    return true;
  }
  void Give(const std::string& key) {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = counts_.find(key);
    if (it != counts_.end() && --it->second == 0) counts_.erase(it);
  }

 private:
  std::size_t cap_;
  std::mutex mu_;
  std::unordered_map<std::string, std::size_t> counts_;
};

struct Shared {
  const ServerOptions& options;
  const ServiceContext& ctx;
  net::thread_pool* handlerPool;  // nullptr: handle on the I/O thread
  AccessLog log;
  std::atomic<std::size_t> connections{0};
  PerAddress perAddress;
};

// A limit as its refusals name it: "16 KiB", "1500 bytes".
std::string Bytes(std::size_t n) {
  if (n >= 1024 && n % 1024 == 0) return std::to_string(n / 1024) + " KiB";
  return std::to_string(n) + " bytes";
}

bool IsFramingError(const beast::error_code& ec) {
  return &ec.category() == &bhttp::make_error_code(bhttp::error::bad_target).category() &&
         ec != bhttp::error::partial_message && ec != bhttp::error::end_of_stream;
}

// A phone on IPv6 may use any address of its /64, so the vote limiter counts
// per /64 there; IPv4 (also when mapped into IPv6) counts per address.
std::string LimiterKey(const net::ip::address& a) {
  if (a.is_v4()) return a.to_string();
  auto v6 = a.to_v6();
  if (v6.is_v4_mapped()) return net::ip::make_address_v4(net::ip::v4_mapped, v6).to_string();
  auto bytes = v6.to_bytes();
  for (std::size_t i = 8; i < bytes.size(); ++i) bytes[i] = 0;
  return net::ip::address_v6(bytes).to_string() + "/64";
}

template <class Stream>
class Session : public std::enable_shared_from_this<Session<Stream>> {
  static constexpr bool kTls = !std::is_same_v<Stream, beast::tcp_stream>;

 public:
  // key is the client's share of perAddress, taken by the listener; the session gives it back.
  template <class... Args>
  Session(Shared& shared, std::string peer, std::string key, Args&&... args)
      : shared_(shared), stream_(std::forward<Args>(args)...), peer_(std::move(peer)), limiterKey_(std::move(key)) {
    ++shared_.connections;
  }

  ~Session() {
    shared_.perAddress.Give(limiterKey_);
    --shared_.connections;
  }

  void Start() {
    auto self = this->shared_from_this();
    net::dispatch(stream_.get_executor(), [self] {
      if constexpr (kTls) {
        beast::get_lowest_layer(self->stream_).expires_after(self->shared_.options.headerDeadline);
        self->stream_.async_handshake(ssl::stream_base::server, [self](beast::error_code ec) {
          if (!ec) self->ReadHeader();
        });
      } else {
        self->ReadHeader();
      }
    });
  }

 private:
  const ServerOptions& Opt() const { return shared_.options; }

  void ReadHeader() {
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(Opt().headerLimit));
    parser_->body_limit(Opt().bodyLimit);
    // One deadline for the whole header, idle time before it included, and
    // one for the whole request that no pace of reading extends.
    auto now = std::chrono::steady_clock::now();
    requestEnd_ = now + Opt().requestDeadline;
    beast::get_lowest_layer(stream_).expires_at(std::min(now + Opt().headerDeadline, requestEnd_));
    bhttp::async_read_header(stream_, buffer_, *parser_,
                             beast::bind_front_handler(&Session::OnHeader, this->shared_from_this()));
  }

  void OnHeader(beast::error_code ec, std::size_t) {
    if (ec) return OnReadError(ec);
    start_ = std::chrono::steady_clock::now();
    const auto& h = parser_->get();
    // Refused on the announced length alone: the body is never read.
    if (auto len = parser_->content_length(); len && *len > Opt().bodyLimit) {
      return WriteError(bhttp::status::payload_too_large, "body over " + Bytes(Opt().bodyLimit));
    }
    if (parser_->is_done()) return Dispatch();
    auto expect = h.find(bhttp::field::expect);
    if (expect != h.end() && beast::iequals(expect->value(), "100-continue")) {
      continue_.emplace(bhttp::status::continue_, h.version());
      beast::get_lowest_layer(stream_).expires_after(Opt().writeDeadline);
      bhttp::async_write(stream_, *continue_, [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
        if (ec) return;
        self->ReadBody();
      });
      return;
    }
    ReadBody();
  }

  void ReadBody() {
    // A small body usually arrives with its header: take it from the buffer
    // here rather than through another round of the event loop.
    if (buffer_.size() > 0) {
      beast::error_code ec;
      std::size_t used = parser_->put(buffer_.data(), ec);
      buffer_.consume(used);
      if (ec && ec != bhttp::error::need_more) return OnReadError(ec);
      if (parser_->is_done()) return Dispatch();
    }
    // Idle limit: each read of the body gets its own deadline, within the request's.
    beast::get_lowest_layer(stream_).expires_at(
        std::min(std::chrono::steady_clock::now() + Opt().bodyIdle, requestEnd_));
    bhttp::async_read_some(stream_, buffer_, *parser_,
                           beast::bind_front_handler(&Session::OnBody, this->shared_from_this()));
  }

  void OnBody(beast::error_code ec, std::size_t) {
    if (ec) return OnReadError(ec);
    if (parser_->is_done()) return Dispatch();
    ReadBody();
  }

  void OnReadError(beast::error_code ec) {
    if (ec == bhttp::error::header_limit)
      return WriteError(bhttp::status::request_header_fields_too_large, "header over " + Bytes(Opt().headerLimit));
    if (ec == bhttp::error::body_limit)
      return WriteError(bhttp::status::payload_too_large, "body over " + Bytes(Opt().bodyLimit));
    if (IsFramingError(ec)) return WriteError(bhttp::status::bad_request, "malformed request: " + ec.message());
    // End of stream, timeout (the socket is already closed), reset: nothing to answer.
    if (ec != beast::error::timeout) Close();
  }

  void Dispatch() {
    req_ = parser_->release();
    if (shared_.handlerPool == nullptr) {
      reply_ = HandleSafely(req_, shared_.ctx, limiterKey_);
      return Write();
    }
    // Cached answers, static files and refusals on this thread; only what
    // waits on the database goes to the pool and comes back.
    if (auto now = HandleWithoutWaitingSafely(req_, shared_.ctx, limiterKey_)) {
      reply_ = std::move(*now);
      return Write();
    }
    auto self = this->shared_from_this();
    net::post(*shared_.handlerPool, [self] {
      self->reply_ = HandleSafely(self->req_, self->shared_.ctx, self->limiterKey_);
      net::post(self->stream_.get_executor(), [self] { self->Write(); });
    });
  }

  void WriteError(bhttp::status status, std::string reason) {
    if (!start_) start_ = std::chrono::steady_clock::now();
    if (parser_) {
      // Whatever of the request line was parsed, for the log line.
      req_.method_string(parser_->get().method_string());
      req_.target(parser_->get().target());
    }
    reply_ = Reply{};
    reply_.built = TextResponse(status, std::move(reason), 11, false);
    reply_.built.set(bhttp::field::server, "tovalo-server");
    if (parser_ && parser_->get().method() == bhttp::verb::head) DropBodyForHead(reply_.built);
    drain_ = true;
    Write();
  }

  void Write() {
    beast::get_lowest_layer(stream_).expires_after(Opt().writeDeadline);
    if (reply_.ready) {
      // The prebuilt bytes as they are: head, Connection field and blank line, body.
      closeAfter_ = drain_ || !req_.keep_alive();
      const Prebuilt& p = *reply_.ready;
      std::array<net::const_buffer, 3> buffers{net::buffer(p.head.data(), p.head.size()),
                                               net::buffer(HeadEnd(req_.version(), !closeAfter_)),
                                               net::buffer(p.body.data(), p.body.size())};
      return net::async_write(stream_, buffers, beast::bind_front_handler(&Session::OnWrite, this->shared_from_this()));
    }
    closeAfter_ = drain_ || reply_.built.need_eof();
    bhttp::async_write(stream_, reply_.built, beast::bind_front_handler(&Session::OnWrite, this->shared_from_this()));
  }

  void OnWrite(beast::error_code ec, std::size_t) {
    auto micros =
        start_
            ? std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - *start_).count()
            : 0;
    shared_.log.Write(peer_, Sv(req_.method_string()), Sv(req_.target()), reply_.Status(), reply_.BodyBytes(), micros);
    start_.reset();
    if (ec) return;
    if (closeAfter_) return Close();
    req_ = {};
    reply_ = {};
    ReadHeader();
  }

  void Close() {
    auto self = this->shared_from_this();
    auto& lowest = beast::get_lowest_layer(stream_);
    if constexpr (kTls) {
      lowest.expires_after(std::chrono::seconds(2));
      stream_.async_shutdown([self](beast::error_code) {
        beast::error_code ignored;
        beast::get_lowest_layer(self->stream_).socket().close(ignored);
      });
    } else {
      beast::error_code ignored;
      lowest.socket().shutdown(tcp::socket::shutdown_send, ignored);
      if (drain_) Drain();
    }
  }

  // After an early answer the client may still be sending; closing with
  // unread data would reset the connection and could destroy the answer.
  // Read and drop a bounded amount for a short while first.
  void Drain() {
    if (drained_ > 256 * 1024) return;
    auto& lowest = beast::get_lowest_layer(stream_);
    lowest.expires_after(std::chrono::seconds(2));
    lowest.async_read_some(net::buffer(scratch_),
                           [self = this->shared_from_this()](beast::error_code ec, std::size_t n) {
                             if (ec) return;
                             self->drained_ += n;
                             self->Drain();
                           });
  }

  Shared& shared_;
  Stream stream_;
  std::string peer_;
  std::string limiterKey_;
  beast::flat_buffer buffer_;
  std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
  std::optional<bhttp::response<bhttp::empty_body>> continue_;
  Request req_;
  Reply reply_;
  std::optional<std::chrono::steady_clock::time_point> start_;
  std::chrono::steady_clock::time_point requestEnd_;
  bool closeAfter_ = false;
  bool drain_ = false;
  std::size_t drained_ = 0;
  char scratch_[4096];
};

// One io_context per I/O thread: a connection lives on one thread for its
// whole life, so its handlers need no strand and the contexts share no locks.
class IoContexts {
 public:
  explicit IoContexts(int n) {
    for (int i = 0; i < n; ++i) {
      list_.push_back(std::make_unique<net::io_context>(1));
      guards_.emplace_back(net::make_work_guard(*list_.back()));
    }
  }
  net::io_context& First() { return *list_.front(); }
  net::io_context& Next() { return *list_[next_++ % list_.size()]; }
  void Run() {
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < list_.size(); ++i) threads.emplace_back([this, i] { list_[i]->run(); });
    list_.front()->run();
    for (auto& t : threads) t.join();
  }
  void Stop() {
    for (auto& c : list_) c->stop();
  }

 private:
  std::vector<std::unique_ptr<net::io_context>> list_;
  std::vector<net::executor_work_guard<net::io_context::executor_type>> guards_;
  std::atomic<std::size_t> next_{0};
};

class Listener : public std::enable_shared_from_this<Listener> {
 public:
  Listener(IoContexts& contexts, Shared& shared, ssl::context* tls)
      : contexts_(contexts), acceptor_(contexts.First()), retry_(contexts.First()), shared_(shared), tls_(tls) {}

  bool Bind(const tcp::endpoint& ep, std::string* error) {
    beast::error_code ec;
    acceptor_.open(ep.protocol(), ec);
    if (!ec) acceptor_.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) acceptor_.bind(ep, ec);
    if (!ec) acceptor_.listen(net::socket_base::max_listen_connections, ec);
    if (ec) {
      *error = ec.message();
      return false;
    }
    return true;
  }

  tcp::endpoint Local() const { return acceptor_.local_endpoint(); }

  void Accept() {
    acceptor_.async_accept(contexts_.Next(), beast::bind_front_handler(&Listener::OnAccept, shared_from_this()));
  }

 private:
  void OnAccept(beast::error_code ec, tcp::socket socket) {
    if (ec == net::error::operation_aborted) return;
    if (ec) {
      // Out of descriptors or memory: accepting again at once would spin;
      // give the open connections a moment to finish.
      retry_.expires_after(std::chrono::milliseconds(50));
      retry_.async_wait([self = shared_from_this()](beast::error_code e) {
        if (!e) self->Accept();
      });
      return;
    }
    // Past the cap a new connection is closed at once: the descriptors and
    // memory of the ones being served come first.
    if (shared_.connections.load() >= shared_.options.maxConnections) {
      socket.close(ec);
      return Accept();
    }
    auto remote = socket.remote_endpoint(ec);
    if (ec) {  // already gone
      socket.close(ec);
      return Accept();
    }
    std::string key = LimiterKey(remote.address());
    if (!shared_.perAddress.Take(key)) {
      socket.close(ec);
      return Accept();
    }
    socket.set_option(tcp::no_delay(true), ec);
    std::string peer = remote.address().to_string();
    if (tls_ != nullptr) {
      std::make_shared<Session<beast::ssl_stream<beast::tcp_stream>>>(shared_, std::move(peer), std::move(key),
                                                                      std::move(socket), *tls_)
          ->Start();
    } else {
      std::make_shared<Session<beast::tcp_stream>>(shared_, std::move(peer), std::move(key), std::move(socket))
          ->Start();
    }
    Accept();
  }

  IoContexts& contexts_;
  tcp::acceptor acceptor_;
  net::steady_timer retry_;
  Shared& shared_;
  ssl::context* tls_;
};

bool ParseEndpoint(const std::string& text, tcp::endpoint* ep, std::string* error) {
  std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) {
    *error = "expected ADDRESS:PORT, got '" + text + "'";
    return false;
  }
  std::string host = text.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  std::string portText = text.substr(colon + 1);
  unsigned long port = 0;
  for (char c : portText) {
    if (c < '0' || c > '9' || port > 65535) {
      *error = "bad port in '" + text + "'";
      return false;
    }
    port = port * 10 + static_cast<unsigned long>(c - '0');
  }
  if (port > 65535) {
    *error = "bad port in '" + text + "'";
    return false;
  }
  beast::error_code ec;
  auto addr = net::ip::make_address(host, ec);
  if (ec) {
    *error = "bad address '" + host + "' (a numeric IPv4 or IPv6 address is expected)";
    return false;
  }
  *ep = tcp::endpoint(addr, static_cast<unsigned short>(port));
  return true;
}

std::string Show(const tcp::endpoint& ep) {
  std::string a = ep.address().to_string();
  if (ep.address().is_v6()) a = "[" + a + "]";
  return a + ":" + std::to_string(ep.port());
}

// Each connection holds a descriptor, and the store, the listeners and the
// I/O threads need theirs too: a cap above the descriptor limit would end in
// failed accepts and failed database opens instead of refused connections.
// The soft limit is raised towards the hard one first; a cap that still does
// not fit is lowered, with a line saying so.
std::size_t ConnectionCap(std::size_t wanted, int ioThreads) {
  const rlim_t headroom = 128 + 4 * static_cast<rlim_t>(ioThreads);
  rlimit rl{};
  if (::getrlimit(RLIMIT_NOFILE, &rl) != 0) return wanted;
  const rlim_t want = static_cast<rlim_t>(wanted) + headroom;
  if (rl.rlim_cur != RLIM_INFINITY && rl.rlim_cur < want &&
      (rl.rlim_max == RLIM_INFINITY || rl.rlim_cur < rl.rlim_max)) {
    rlimit raised = rl;
    raised.rlim_cur = rl.rlim_max == RLIM_INFINITY ? want : std::min(want, rl.rlim_max);
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) rl = raised;
  }
  if (rl.rlim_cur == RLIM_INFINITY || rl.rlim_cur >= want) return wanted;
  rlim_t fits = rl.rlim_cur > 2 * headroom ? rl.rlim_cur - headroom : rl.rlim_cur / 2;
  std::size_t cap = std::max<std::size_t>(1, static_cast<std::size_t>(fits));
  std::fprintf(stderr,
               "tovalo-server serve: --max-connections lowered from %zu to %zu: the process may open %llu "
               "descriptors (RLIMIT_NOFILE)\n",
               wanted, cap, static_cast<unsigned long long>(rl.rlim_cur));
  return cap;
}

}  // namespace

int RunServer(const ServerOptions& requested, const ServiceContext& ctx) {
  // A log reader that goes away must not take the service with it.
  std::signal(SIGPIPE, SIG_IGN);
  ServerOptions options = requested;
  int ioThreads = options.ioThreads > 0 ? options.ioThreads : 1;
  options.maxConnections = ConnectionCap(options.maxConnections, ioThreads);
  IoContexts contexts(ioThreads);
  net::io_context& ioc = contexts.First();
  std::optional<net::thread_pool> pool;
  if (options.handlerThreads > 0) pool.emplace(static_cast<std::size_t>(options.handlerThreads));
  Shared shared{
      options, ctx, pool ? &*pool : nullptr, AccessLog(options.accessLog), {}, PerAddress(options.maxPerAddress)};

  std::string error;
  tcp::endpoint ep;
  if (!ParseEndpoint(options.listen, &ep, &error)) {
    std::fprintf(stderr, "tovalo-server serve: --listen: %s\n", error.c_str());
    return 2;
  }
  auto plain = std::make_shared<Listener>(contexts, shared, nullptr);
  if (!plain->Bind(ep, &error)) {
    std::fprintf(stderr, "tovalo-server serve: cannot listen on %s: %s\n", options.listen.c_str(), error.c_str());
    return 1;
  }

  std::optional<ssl::context> tlsContext;
  std::shared_ptr<Listener> secure;
  if (!options.tlsListen.empty()) {
    tcp::endpoint tep;
    if (!ParseEndpoint(options.tlsListen, &tep, &error)) {
      std::fprintf(stderr, "tovalo-server serve: --tls-listen: %s\n", error.c_str());
      return 2;
    }
    tlsContext.emplace(ssl::context::tls_server);
    beast::error_code ec;
    tlsContext->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                                ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1,
                            ec);
    if (!ec) tlsContext->use_certificate_chain_file(options.tlsCert, ec);
    if (ec) {
      std::fprintf(stderr, "tovalo-server serve: cannot load --tls-cert %s: %s\n", options.tlsCert.c_str(),
                   ec.message().c_str());
      return 1;
    }
    tlsContext->use_private_key_file(options.tlsKey, ssl::context::pem, ec);
    if (ec) {
      std::fprintf(stderr, "tovalo-server serve: cannot load --tls-key %s: %s\n", options.tlsKey.c_str(),
                   ec.message().c_str());
      return 1;
    }
    secure = std::make_shared<Listener>(contexts, shared, &*tlsContext);
    if (!secure->Bind(tep, &error)) {
      std::fprintf(stderr, "tovalo-server serve: cannot listen on %s: %s\n", options.tlsListen.c_str(), error.c_str());
      return 1;
    }
  }

  std::printf("listening on %s\n", Show(plain->Local()).c_str());
  if (secure) std::printf("listening (tls) on %s\n", Show(secure->Local()).c_str());
  std::fflush(stdout);

  plain->Accept();
  if (secure) secure->Accept();

  net::signal_set signals(ioc, SIGINT, SIGTERM);
  signals.async_wait([&contexts](beast::error_code, int) { contexts.Stop(); });
  net::steady_timer flushTimer(ioc);
  FlushEvery(flushTimer, shared.log);

  contexts.Run();
  if (pool) pool->join();
  std::fflush(stdout);
  shared.log.Flush();
  return 0;
}

}  // namespace tovalo::server::http
