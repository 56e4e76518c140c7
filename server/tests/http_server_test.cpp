// The real tovalo-server process on 127.0.0.1: the three answers, static
// files, TLS, the bounds on bad input, concurrent votes and votes that survive
// SIGKILL. SQLite always; PostgreSQL when TOVALO_TEST_PG_URL is set (and
// required when CI=true).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "store/Store.h"

namespace tovalo::server {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Tests that need a feed answer send this text through Enc. RefusedStatementsChangeNothing sends
// the same text with a UNION or a second statement added and expects 400, so the wording here has
// to stay one the server accepts.
constexpr char kFeedQ[] =
    "SELECT id, colortemp, title, question FROM Corvane WHERE lang = 'en' AND category = 0 AND players <= 3";

// Encodes a form value the way the server's form decoding expects it. The plus in "good+1" is byte
// 0x2B and becomes "%2B" (hex[2], hex[11]); sent bare it would be decoded as a space and the
// statement would no longer match.
std::string Enc(std::string_view s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // Taken as unsigned: a byte above 127 in a signed char would be negative, which std::isalnum
  // does not accept and which would index before the start of hex.
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_') {
      out.push_back(static_cast<char>(c));
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Returns the whole file, or an empty string when it cannot be opened. Start relies on that while
// it polls for an output file the child has not created yet, and so does the snapshot of a "-wal"
// file that does not exist.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A temp folder per test, removed afterwards.
struct TempDir {
  fs::path path;
  TempDir() {
    // The counter separates folders within one process and the pid separates test processes
    // running side by side. remove_all then clears anything an earlier process with the same pid
    // left behind.
    static std::atomic<int> n{0};
    path = fs::temp_directory_path() / ("tovalo-http-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
};

// One tovalo-server child. Its stdout (the "listening on" lines and the
// access log) goes to a file so it can never block on a full pipe.
class ServerProcess {
 public:
  // beforeExec runs in the child (limits, user) just before the server starts.
  bool Start(const fs::path& dir, std::vector<std::string> args, void (*beforeExec)() = nullptr) {
    // Each start gets its own output file. With a reused name, the polling below could read the
    // previous run's "listening on" line, and so its old port, before the new child has truncated
    // the file.
    out_ = dir / ("server-" + std::to_string(starts_++) + ".out");
    // Port 0 lets the kernel pick a free port, so tests can run in parallel. The port really used
    // is read back from the child's output.
    std::vector<std::string> argv = {TOVALO_SERVER_BIN, "serve", "--listen", "127.0.0.1:0"};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_ = ::fork();
    if (pid_ == 0) {
      // Runs before the output files are opened, so a hook that changes the user also decides who
      // creates those files: that user needs write access to dir.
      if (beforeExec != nullptr) beforeExec();
      std::FILE* o = std::freopen(out_.c_str(), "w", stdout);
      std::FILE* e = std::freopen((out_.string() + ".err").c_str(), "w", stderr);
      (void)o, (void)e;
      // execv wants a null-terminated array of char pointers. They point into the strings of argv,
      // which must stay unchanged until the call.
      std::vector<char*> cargv;
      for (auto& a : argv) cargv.push_back(a.data());
      cargv.push_back(nullptr);
      ::execv(cargv[0], cargv.data());
      // Reached only when execv failed. _Exit skips the exit handlers and static destructors
      // inherited from the test process; the parent sees the child end and fails at once instead
      // of waiting out the 30 seconds.
      std::_Exit(127);
    }
    auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
      std::string text = ReadFile(out_);
      port = Port(text, "listening on ");
      tlsPort = Port(text, "listening (tls) on ");
      // A port of 0 means the line has not been written yet, so the file is read again 20 ms
      // later.
      if (port != 0) return true;
      int status = 0;
      // WNOHANG makes this a poll. When the child has already ended, this call reaps it, and pid_
      // is reset so that a later Signal cannot hit an unrelated process that was given the same
      // number.
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      std::this_thread::sleep_for(20ms);
    }
    ADD_FAILURE() << "server did not start: " << ReadFile(out_.string() + ".err");
    return false;
  }
  // Cannot be caught, so the server gets no chance to flush or close anything. Like Stop, it
  // returns only once the process is gone, so the database and the log can be read right
  // afterwards.
  void Kill() { Signal(SIGKILL); }
  void Stop() { Signal(SIGTERM); }
  std::string Log() const { return ReadFile(out_); }
  std::string Errors() const { return ReadFile(out_.string() + ".err"); }
  // Does nothing after Stop or Kill, since pid_ is then -1. Declare the ServerProcess after its
  // TempDir: destruction runs in reverse, so the process ends before its folder is removed.
  ~ServerProcess() { Kill(); }

  int port = 0;
  int tlsPort = 0;

 private:
  static int Port(const std::string& text, const std::string& prefix) {
    auto p = text.find(prefix + "127.0.0.1:");
    if (p == std::string::npos) return 0;
    return std::atoi(text.c_str() + p + prefix.size() + 10);
  }
  void Signal(int sig) {
    // The guard matters beyond saving a call: kill with -1 would signal every process this user
    // may signal, and with 0 the test's own process group.
    if (pid_ <= 0) return;
    ::kill(pid_, sig);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  pid_t pid_ = -1;
  int starts_ = 0;
  fs::path out_;
};

struct HttpResponse {
  int status = 0;
  std::string headers;  // raw, lower-cased names
  std::string body;
  // name must be given in lower case, as Read stores it. The leading newline anchors the search to
  // the start of a line, which also works for the first header because the status line precedes
  // it. A missing header gives an empty string, the same as an empty value.
  std::string Header(const std::string& name) const {
    auto p = headers.find("\n" + name + ": ");
    if (p == std::string::npos) return {};
    p += name.size() + 3;
    return headers.substr(p, headers.find('\r', p) - p);
  }
};

// Raw socket client: the bounds tests need to send exactly what they like.
class Conn {
 public:
  // from: the client's own loopback address (any of 127.0.0.0/8), so a test can be several clients.
  explicit Conn(int port, std::chrono::milliseconds timeout = 5000ms, const char* from = nullptr) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // Only the address is fixed; the port stays 0, so the kernel still chooses one. When the bind
    // fails, ok_ stays false and no connection is tried.
    if (from != nullptr) {
      sockaddr_in self{};
      self.sin_family = AF_INET;
      ::inet_pton(AF_INET, from, &self.sin_addr);
      if (::bind(fd_, reinterpret_cast<sockaddr*>(&self), sizeof self) != 0) return;
    }
    // Splits milliseconds into the two fields of timeval: 5000 ms gives 5 s and 0 µs, 1500 ms
    // gives 1 s and 500000 µs. Once the time is up, recv and send return an error, so a silent
    // server cannot hang a test.
    timeval tv{static_cast<time_t>(timeout.count() / 1000), static_cast<suseconds_t>((timeout.count() % 1000) * 1000)};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    // Sends small writes at once instead of holding them back to be merged. The tests that feed
    // single bytes depend on their timing.
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Success only means the kernel completed the handshake for the listening socket. A server
    // that turns the connection away shows later, as an end of stream, so ok() says nothing about
    // being served.
    ok_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~Conn() { ::close(fd_); }
  bool ok() const { return ok_; }

  // Repeats because send may take only part of the data. MSG_NOSIGNAL turns a write to a closed
  // connection into an error return; otherwise SIGPIPE would end the whole test process.
  bool Send(std::string_view s) {
    while (!s.empty()) {
      ssize_t n = ::send(fd_, s.data(), s.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      s.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  // nullopt when the connection ends or times out before a whole answer.
  std::optional<HttpResponse> Read() {
    std::size_t end;
    // buf_ may already hold this answer, or part of it, from an earlier recv, so it is searched
    // before waiting for more.
    while ((end = buf_.find("\r\n\r\n")) == std::string::npos) {
      if (!Fill()) return std::nullopt;
    }
    HttpResponse r;
    // Keeps the line end of the last header, which Header needs to find where that value stops.
    r.headers = buf_.substr(0, end + 2);
    // Lower-cases header names only. It starts at the end of the status line, and at a colon jumps
    // to the next newline, so values keep their case: "ETag: AbC" becomes "etag: AbC". The break
    // must come before ++i, which would wrap npos round to 0 and start over.
    for (std::size_t i = r.headers.find('\n'); i < r.headers.size(); ++i) {
      char& c = r.headers[i];
      if (c == ':')
        i = r.headers.find('\n', i);
      else
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (i == std::string::npos) break;
    }
    // "HTTP/1.1 " is 9 characters long, so the status code starts at offset 9; atoi stops at the
    // space after it.
    r.status = std::atoi(buf_.c_str() + 9);
    // A missing Content-Length counts as 0. Read therefore understands only answers that carry
    // their length, not chunked ones.
    std::size_t len = static_cast<std::size_t>(std::atoll(r.Header("content-length").c_str()));
    // These answers have no body even when they announce a length. Waiting for it would run into
    // the timeout or swallow the next answer.
    if (r.status == 304 || headOnly) len = 0;
    while (buf_.size() < end + 4 + len) {
      if (!Fill()) return std::nullopt;
    }
    r.body = buf_.substr(end + 4, len);
    // Removes exactly one answer. What follows belongs to the next one and stays for the next
    // Read, which is what makes pipelined requests work.
    buf_.erase(0, end + 4 + len);
    return r;
  }

  // Without waiting: whether the server has closed the connection by now.
  bool ClosedNow() {
    char c;
    // Reads the socket directly, past buf_. A byte that is waiting means "still open" but is
    // consumed here, so do not call this between a request and the Read of its answer. EAGAIN
    // means open with nothing to read.
    ssize_t n = ::recv(fd_, &c, 1, MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
  }

  // True when the server closed the connection (no more bytes, EOF).
  bool ClosedByPeer() {
    char c;
    // Waits up to the receive timeout; running into it gives false, as does any unread byte. A
    // reset counts as closed because that is what a peer sends when it closes with unread input.
    ssize_t n = ::recv(fd_, &c, 1, 0);
    return n == 0 || (n < 0 && errno == ECONNRESET);
  }

  // extra goes in between the other headers as it is, so it must be empty or made of whole lines,
  // each ending in "\r\n".
  std::optional<HttpResponse> Post(const std::string& path, const std::string& body, const std::string& extra = "") {
    std::string req = "POST " + path + " HTTP/1.1\r\nHost: t\r\nContent-Type: application/x-www-form-urlencoded\r\n" +
                      extra + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    if (!Send(req)) return std::nullopt;
    return Read();
  }
  std::optional<HttpResponse> Get(const std::string& path, const std::string& extra = "") {
    if (!Send("GET " + path + " HTTP/1.1\r\nHost: t\r\n" + extra + "\r\n")) return std::nullopt;
    return Read();
  }

  // Set this before reading the answer to a HEAD request and clear it afterwards. The answer
  // itself does not show that its announced body will not follow.
  bool headOnly = false;

 private:
  // End of stream, error and timeout all give false, so a nullopt from Read does not tell which of
  // them happened.
  bool Fill() {
    char tmp[8192];
    ssize_t n = ::recv(fd_, tmp, sizeof tmp, 0);
    if (n <= 0) return false;
    buf_.append(tmp, static_cast<std::size_t>(n));
    return true;
  }
  int fd_ = -1;
  bool ok_ = false;
  std::string buf_;
};

// Builds the form body of one vote. For id 7 and good it is
// "query=UPDATE+Corvane+SET+good+%3D+good%2B1+WHERE+id%3D7". The id is added unencoded, as digits
// and a minus sign need no encoding.
std::string VoteBody(std::int64_t id, bool good) {
  return "query=" + Enc(std::string(good ? "UPDATE Corvane SET good = good+1 WHERE id="
                                         : "UPDATE Corvane SET bad = bad+1 WHERE id=") +
                        std::to_string(id));
}

struct Counts {
  std::int64_t good = 0, bad = 0;
};

// The parameter names the backend, so each test here runs once per backend. The PostgreSQL
// database outlives a test, which is why the tests compare counts before and after instead of
// expecting fixed totals.
class ServerTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (GetParam() == "postgresql") {
      const char* url = std::getenv("TOVALO_TEST_PG_URL");
      // An empty variable counts as unset. On CI this fails instead of skipping, so a missing
      // database cannot pass for a successful run.
      if (url == nullptr || *url == '\0') {
        const char* ci = std::getenv("CI");
        if (ci != nullptr && std::string(ci) == "true") FAIL() << "CI=true needs TOVALO_TEST_PG_URL";
        GTEST_SKIP() << "TOVALO_TEST_PG_URL not set";
      }
      // Either a connection URL or a file path; the same string goes to OpenStore and to the
      // server's --db.
      db = url;
    } else {
      db = (tmp.path / "t.db").string();
    }
    // Creates (and for SQLite seeds) the database, then leaves it to the server.
    auto store = Open();
    ASSERT_TRUE(store);
    auto rows = store->Export(std::string("en"), 0);
    ASSERT_TRUE(rows) << rows.error;
    ASSERT_GE(rows.value.size(), 8u) << "the English seed is needed";
    // Eight, because AcknowledgedVotesSurviveSigkill spreads its votes over ids[0] to ids[7].
    // Other tests use fixed places in this list.
    for (std::size_t i = 0; i < 8; ++i) ids.push_back(rows.value[i].id);
  }

  // Opens a new handle on every call, closed when the caller lets go of it. A failure is recorded
  // here, but null is still returned, so callers that need the store must check it.
  std::unique_ptr<Store> Open() {
    std::string error;
    StoreOptions o;
    auto s = OpenStore(db, o, &error);
    EXPECT_TRUE(s) << error;
    return s;
  }

  // Reads through a handle of its own, so it works with the server running or stopped and sees
  // what is in the database, not what the server remembers. On failure the map is empty and
  // looking up an id gives zero counts; the failure has been recorded by then.
  std::map<std::int64_t, Counts> ReadCounts() {
    std::map<std::int64_t, Counts> m;
    auto store = Open();
    if (!store) return m;
    auto rows = store->Export(std::string("en"), 0);
    EXPECT_TRUE(rows) << rows.error;
    for (const auto& r : rows.value) m[r.id] = {r.good, r.bad};
    return m;
  }

  std::vector<std::string> Args(std::vector<std::string> more = {}) {
    std::vector<std::string> a = {"--db", db, "--threads", "4"};
    a.insert(a.end(), more.begin(), more.end());
    return a;
  }

  // Must stay declared before server: members are destroyed in reverse order, so the server is
  // killed before its folder is deleted.
  TempDir tmp;
  std::string db;
  std::vector<std::int64_t> ids;
  ServerProcess server;
};

TEST_P(ServerTest, AnswersTheThreePostsAndServesFiles) {
  fs::create_directories(tmp.path / "www");
  std::ofstream(tmp.path / "www" / "index.html") << "<!doctype html><p>Tovalo</p>";
  // The length is given explicitly because the text starts with a zero byte; built from the bare
  // literal, the string would be empty.
  std::ofstream(tmp.path / "www" / "tovalo.wasm", std::ios::binary) << std::string("\0asm\1\0\0\0", 8);
  ASSERT_TRUE(server.Start(tmp.path, Args({"--static", (tmp.path / "www").string()})));
  Conn c(server.port);
  ASSERT_TRUE(c.ok());

  // Several requests on one keep-alive connection.
  auto feed = c.Post("/QARN/getcontentjson.php", "query=" + Enc(kFeedQ) + "&rownbr=5");
  ASSERT_TRUE(feed);
  EXPECT_EQ(feed->status, 200);
  EXPECT_EQ(feed->Header("content-type"), "application/json; charset=utf-8");
  auto json = nlohmann::json::parse(feed->body);
  ASSERT_TRUE(json.is_array());
  ASSERT_FALSE(json.empty());
  // Starts below any real id so that the first row passes. The strict comparison in the loop
  // rejects duplicates as well as wrong order.
  std::int64_t prev = INT64_MIN;
  for (const auto& o : json) {
    EXPECT_TRUE(o.contains("id") && o.contains("colortemp") && o.contains("title") && o.contains("question"));
    EXPECT_GT(o["id"].get<std::int64_t>(), prev);  // id order
    prev = o["id"].get<std::int64_t>();
  }
  auto none = c.Post("/QARN/getcontentjson.php", "query=" +
                                                     Enc("SELECT id, colortemp, title, question FROM Corvane WHERE "
                                                         "lang = 'zz' AND category = 0 AND players <= 3") +
                                                     "&rownbr=5");
  ASSERT_TRUE(none);
  EXPECT_EQ(none->body, "[]");

  auto soft = c.Post(
      "/Vyk/getcategorycontentpost.php",
      "query=" + Enc("Select soft from Soft_manager where app = 'Tovalo' AND version = '0.0.1-new' AND platform = 1") +
          "&rownbr=1");
  ASSERT_TRUE(soft);
  EXPECT_EQ(soft->status, 200);
  EXPECT_EQ(soft->body, "11");  // an unknown version gets the soft wording

  // Opened beside the running server. The second reading below checks that a vote is visible to
  // other database users as soon as it has been answered with 200.
  auto before = ReadCounts();
  auto like = c.Post("/QV/postupdate.php", VoteBody(ids[0], true));
  auto dislike = c.Post("/QV/postupdate.php", VoteBody(ids[0], false));
  // A well-formed statement for a row that does not exist gives 404; a malformed one gives 400, as
  // RefusedStatementsChangeNothing checks.
  auto unknown = c.Post("/QV/postupdate.php", VoteBody(-1, true));
  ASSERT_TRUE(like && dislike && unknown);
  EXPECT_EQ(like->status, 200);
  EXPECT_EQ(dislike->status, 200);
  EXPECT_EQ(unknown->status, 404);
  auto after = ReadCounts();
  EXPECT_EQ(after[ids[0]].good, before[ids[0]].good + 1);
  EXPECT_EQ(after[ids[0]].bad, before[ids[0]].bad + 1);

  auto home = c.Get("/");
  ASSERT_TRUE(home);
  EXPECT_EQ(home->status, 200);
  EXPECT_EQ(home->body, "<!doctype html><p>Tovalo</p>");
  auto wasm = c.Get("/tovalo.wasm");
  ASSERT_TRUE(wasm);
  EXPECT_EQ(wasm->Header("content-type"), "application/wasm");
  EXPECT_EQ(wasm->body.size(), 8u);
  auto cached = c.Get("/tovalo.wasm", "If-None-Match: " + wasm->Header("etag") + "\r\n");
  ASSERT_TRUE(cached);
  EXPECT_EQ(cached->status, 304);
  auto health = c.Get("/healthz");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->body, "ok");

  // Prebuilt answers keep the connection rules of each HTTP version.
  {
    // HTTP/1.0 closes by default. The first request asks to keep the connection and must get that
    // confirmed; the second does not ask, so the server has to close after answering it.
    Conn old(server.port);
    ASSERT_TRUE(old.Send("GET /tovalo.wasm HTTP/1.0\r\nConnection: keep-alive\r\n\r\n"));
    auto kept = old.Read();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->Header("connection"), "keep-alive");
    EXPECT_EQ(kept->body.size(), 8u);
    ASSERT_TRUE(old.Send("GET /tovalo.wasm HTTP/1.0\r\n\r\n"));
    auto last = old.Read();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->body.size(), 8u);
    EXPECT_TRUE(old.ClosedByPeer());
    Conn closing(server.port);
    auto feedClose =
        closing.Post("/QARN/getcontentjson.php", "query=" + Enc(kFeedQ) + "&rownbr=5", "Connection: close\r\n");
    ASSERT_TRUE(feedClose);
    EXPECT_EQ(feedClose->Header("connection"), "close");
    // The body must be byte for byte the same whether the connection is kept or closed.
    EXPECT_EQ(feedClose->body, feed->body);
    EXPECT_TRUE(closing.ClosedByPeer());
  }

  // The soft setting changed by the operator shows at the next lookup. A
  // version of its own, since a PostgreSQL database is shared between tests.
  {
    auto store = Open();
    // Written through a separate handle while the server runs, so the "10" expected below shows
    // that the server does not need a restart to see the change.
    ASSERT_TRUE(store->SetSoft({"Tovalo", "9.8.7", 1, false}));
  }
  auto normal = c.Post(
      "/Vyk/getcategorycontentpost.php",
      "query=" + Enc("Select soft from Soft_manager where app = 'Tovalo' AND version = '9.8.7' AND platform = 1") +
          "&rownbr=1");
  ASSERT_TRUE(normal);
  EXPECT_EQ(normal->body, "10");

  // One access-log line per request, never the body.
  server.Stop();
  std::string log = server.Log();
  EXPECT_NE(log.find(" POST /QV/postupdate.php 404 "), std::string::npos) << log;
  EXPECT_NE(log.find(" GET /tovalo.wasm 304 "), std::string::npos) << log;
  // The search is case-sensitive: the logged path contains "postupdate" in lower case, so "UPDATE"
  // could only come from a logged request body.
  EXPECT_EQ(log.find("UPDATE"), std::string::npos);
}

TEST_P(ServerTest, VotesOverTls) {
  std::string cert = (tmp.path / "cert.pem").string(), key = (tmp.path / "key.pem").string();
  std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout " + key + " -out " +
                    cert + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << "openssl could not make a test certificate";
  ASSERT_TRUE(server.Start(tmp.path, Args({"--tls-listen", "127.0.0.1:0", "--tls-cert", cert, "--tls-key", key})));
  ASSERT_NE(server.tlsPort, 0);

  namespace net = boost::asio;
  namespace beast = boost::beast;
  namespace bhttp = beast::http;
  net::io_context ioc;
  net::ssl::context ctx(net::ssl::context::tls_client);
  // A self-signed certificate is its own issuer, so loading it as the trusted root is what lets
  // verify_peer accept the server.
  ctx.load_verify_file(cert);
  ctx.set_verify_mode(net::ssl::verify_peer);
  beast::ssl_stream<beast::tcp_stream> stream(ioc, ctx);
  beast::get_lowest_layer(stream).expires_after(10s);
  beast::get_lowest_layer(stream).connect(
      net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(server.tlsPort)));
  stream.handshake(net::ssl::stream_base::client);
  auto before = ReadCounts();
  // Three votes over one TLS session, so this also covers keep-alive there.
  for (int i = 0; i < 3; ++i) {
    bhttp::request<bhttp::string_body> req{bhttp::verb::post, "/QV/postupdate.php", 11};
    req.set(bhttp::field::host, "127.0.0.1");
    req.set(bhttp::field::content_type, "application/x-www-form-urlencoded");
    req.body() = VoteBody(ids[1], true);
    // Sets Content-Length from the body, so it has to come after the body is assigned.
    req.prepare_payload();
    bhttp::write(stream, req);
    beast::flat_buffer buf;
    bhttp::response<bhttp::string_body> res;
    bhttp::read(stream, buf, res);
    EXPECT_EQ(res.result_int(), 200u);
  }
  EXPECT_EQ(ReadCounts()[ids[1]].good, before[ids[1]].good + 3);
}

TEST_P(ServerTest, BoundsOnBadInput) {
  // All limits are lowered on one server, and the cases below are sized against them: 3000 bytes
  // of body, 2048 of header, 700 ms of waiting and a burst of 2 votes. Change a value here and its
  // cases must change too.
  ASSERT_TRUE(server.Start(
      tmp.path, Args({"--header-timeout-ms", "700", "--body-idle-ms", "700", "--vote-rate", "1", "--vote-burst", "2",
                      "--soft-when-unknown", "no", "--body-limit", "3000", "--header-limit", "2048"})));
  struct Case {
    // The label in failure messages and, for 413, 431 and the Host cases, also the exact body the
    // server must send. Rewording one of those changes the test.
    const char* what;
    std::string request;
    int status;
  };
  // Each request should fail for one reason only. 3001 is one byte over the limit. The chunk size
  // 1000 is hexadecimal, 4096 bytes, with no total announced, so the limit has to work while data
  // arrives. "query=%Z" is 8 bytes, matching its Content-Length, which leaves only the encoding
  // wrong.
  const Case cases[] = {
      // Announced length alone: the body is never sent, the answer comes anyway.
      {"body over 3000 bytes", "POST /QV/postupdate.php HTTP/1.1\r\nHost: t\r\nContent-Length: 3001\r\n\r\n", 413},
      {"body over 3000 bytes",
       "POST /QV/postupdate.php HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\n1000\r\n" +
           std::string(0x1000, 'a') + "\r\n0\r\n\r\n",
       413},
      {"header over 2 KiB", "GET /healthz HTTP/1.1\r\nHost: t\r\nX-Pad: " + std::string(3000, 'a') + "\r\n\r\n", 431},
      {"garbage request line", "HELLO THERE\r\n\r\n", 400},
      {"bad chunk", "POST /QV/postupdate.php HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 400},
      {"two lengths", "POST /QV/postupdate.php HTTP/1.1\r\nHost: t\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab",
       400},
      {"bad percent-encoding", "POST /QV/postupdate.php HTTP/1.1\r\nHost: t\r\nContent-Length: 8\r\n\r\nquery=%Z", 400},
      {"unknown path", "GET /admin.php HTTP/1.1\r\nHost: t\r\n\r\n", 404},
      {"wrong method", "GET /QV/postupdate.php HTTP/1.1\r\nHost: t\r\n\r\n", 405},
      {"missing Host header", "GET /healthz HTTP/1.1\r\n\r\n", 400},
      {"more than one Host header", "GET /healthz HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", 400},
  };
  for (const auto& k : cases) {
    // A connection for each case, so that a server closing after one refusal does not affect the
    // next case.
    Conn c(server.port);
    ASSERT_TRUE(c.ok());
    // The result is ignored because the server may answer and close before it has taken the whole
    // request; the answer decides.
    c.Send(k.request);
    auto r = c.Read();
    ASSERT_TRUE(r) << k.what;
    EXPECT_EQ(r->status, k.status) << k.what;
    EXPECT_FALSE(r->body.empty()) << k.what;
    // The refusal names the limit as configured, or what is wrong with Host.
    if (k.status == 413 || k.status == 431 || std::string_view(k.what).find("Host") != std::string_view::npos) {
      EXPECT_EQ(r->body, k.what);
    }
    // Refused before the request was read or by the handler: the same fields.
    EXPECT_EQ(r->Header("x-content-type-options"), "nosniff") << k.what;
    EXPECT_EQ(r->Header("referrer-policy"), "no-referrer") << k.what;
    EXPECT_EQ(r->Header("cache-control"), "no-store") << k.what;
    EXPECT_NE(r->Header("content-security-policy").find("frame-ancestors 'none'"), std::string::npos) << k.what;
    if (k.status == 405) {
      EXPECT_EQ(r->Header("allow"), "POST");
    }
  }

  // Stalled clients are cut off: in the header, and in the body.
  for (const char* partial : {"GET /healthz HTTP/1.1\r\nHost:",
                              "POST /QV/postupdate.php HTTP/1.1\r\nHost: t\r\nContent-Length: 50\r\n\r\nquery="}) {
    // The client's own timeout of 5 s lies above the 4 s bound checked below, so giving up on this
    // side cannot pass for being cut off by the server.
    Conn c(server.port, 5000ms);
    c.Send(partial);
    auto t0 = std::chrono::steady_clock::now();
    auto r = c.Read();
    EXPECT_TRUE(!r || r->status == 408) << partial;
    EXPECT_TRUE(c.ClosedByPeer() || !r) << partial;
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 4s) << partial;
  }
  // A slow trickle of header bytes does not extend the header deadline.
  {
    Conn c(server.port, 5000ms);
    auto t0 = std::chrono::steady_clock::now();
    bool closed = false;
    // Up to 40 bytes, 100 ms apart, is about 4 s against a header deadline of 700 ms. The first
    // send after the server closed can still succeed, because the reset only comes back in reply
    // to it; a later one fails and ends the loop.
    for (int i = 0; i < 40 && !closed; ++i) {
      closed = !c.Send("X");
      std::this_thread::sleep_for(100ms);
    }
    EXPECT_FALSE(c.Read().has_value());
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 6s);
  }

  // Votes per address: a burst of 2, then 429.
  Conn v(server.port);
  std::vector<int> statuses;
  for (int i = 0; i < 4; ++i) {
    auto r = v.Post("/QV/postupdate.php", VoteBody(ids[2], true));
    ASSERT_TRUE(r);
    statuses.push_back(r->status);
  }
  // statuses[2] is left unchecked, so a third vote let through by the running rate allowance on a
  // slow machine does not fail the test.
  EXPECT_EQ(statuses[0], 200);
  EXPECT_EQ(statuses[1], 200);
  EXPECT_EQ(statuses[3], 429);
  {
    auto limited = v.Post("/QV/postupdate.php", VoteBody(ids[2], true));
    ASSERT_TRUE(limited);
    EXPECT_EQ(limited->status, 429);
    EXPECT_EQ(limited->Header("cache-control"), "no-store");
    EXPECT_EQ(limited->Header("x-content-type-options"), "nosniff");
  }

  // The server is still well after all that; and with --soft-when-unknown no
  // a version without a row gets the normal wording.
  Conn h(server.port);
  auto health = h.Get("/healthz");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
  auto soft = h.Post(
      "/Vyk/getcategorycontentpost.php",
      "query=" + Enc("Select soft from Soft_manager where app = 'Tovalo' AND version = '0.0.2-new' AND platform = 1") +
          "&rownbr=1");
  ASSERT_TRUE(soft);
  EXPECT_EQ(soft->body, "10");
}

// Every refusal the statement checks can give, sent to a running server,
// leaves the database exactly as it was.
TEST_P(ServerTest, RefusedStatementsChangeNothing) {
  // Near misses of the accepted statements: a second statement, an extra condition, a step other
  // than 1, an id far beyond 32 bits, a trailing comment, and other verbs or tables.
  const std::string attempts[] = {
      "UPDATE Corvane SET good = good+1 WHERE id=1; DROP TABLE Corvane",
      "UPDATE Corvane SET good = good+1 WHERE id=1 OR 1=1",
      "UPDATE Corvane SET good = good+100 WHERE id=1",
      "UPDATE Corvane SET good = good+1 WHERE id=99999999999",
      "UPDATE Corvane SET good = good+1 WHERE id=1 -- ",
      "UPDATE Soft_manager SET soft = 0",
      "DELETE FROM Corvane",
      "INSERT INTO Soft_manager VALUES ('Tovalo', '2.1.7', 1, 0)",
      "Select soft from Soft_manager where app = 'Tovalo'; UPDATE Soft_manager SET soft = 0 --' AND version = '2.1.7' "
      "AND platform = 1",
      "SELECT id, colortemp, title, question FROM Corvane WHERE lang = 'en' AND category = 0 AND players <= 3 UNION "
      "SELECT 1,2,3,4",
      "SELECT id, colortemp, title, question FROM Corvane WHERE lang = 'en' AND category = 0 AND players <= 3; VACUUM",
  };
  // For SQLite the raw bytes are compared, which also catches changes outside the rows; this needs
  // the server stopped. For PostgreSQL the rows of both tables are written out as text instead.
  auto snapshot = [&] {
    std::string s;
    if (GetParam() == "sqlite") {
      // The server is stopped: everything is in the main file.
      s = ReadFile(db) + "|" + ReadFile(db + "-wal");
    } else {
      auto store = Open();
      for (const auto& r : store->Export(std::nullopt, std::nullopt).value) {
        s += std::to_string(r.id) + r.lang + r.title + r.question + std::to_string(r.good) + "/" +
             std::to_string(r.bad) + "\n";
      }
      for (const auto& r : store->ListSoft().value)
        s += r.app + r.version + std::to_string(r.platform) + (r.soft ? "1" : "0");
    }
    return s;
  };
  // One start and stop first, so whatever opening the database writes is done.
  ASSERT_TRUE(server.Start(tmp.path, Args()));
  server.Stop();
  std::string before = snapshot();
  ASSERT_FALSE(before.empty());

  // A rate of 0 lifts the vote limit. Otherwise some of the refusals would come back as 429 and
  // the count of 400s would fall short.
  ASSERT_TRUE(server.Start(tmp.path, Args({"--vote-rate", "0"})));
  Conn c(server.port);
  int refused = 0;
  for (const auto& q : attempts) {
    for (const char* path : {"/QARN/getcontentjson.php", "/Vyk/getcategorycontentpost.php", "/QV/postupdate.php"}) {
      for (const char* rownbr : {"", "&rownbr=5"}) {
        auto r = c.Post(path, "query=" + Enc(q) + rownbr);
        ASSERT_TRUE(r);
        refused += r->status == 400;
      }
    }
  }
  // Each of the 11 statements goes to 3 paths, with and without rownbr: 11 * 6 = 66 refusals. A
  // statement must be refused everywhere, not only on the path it imitates.
  EXPECT_EQ(refused, static_cast<int>(std::size(attempts)) * 6);
  server.Stop();
  // Compared with == inside EXPECT_TRUE so that a failure does not print two whole database files.
  EXPECT_TRUE(snapshot() == before) << "the database changed";
}

// Many connections voting at once: every acknowledged vote is counted, and
// nothing else is.
TEST_P(ServerTest, ConcurrentVotesAllCount) {
  ASSERT_TRUE(server.Start(tmp.path, Args({"--vote-rate", "0", "--no-access-log"})));
  auto before = ReadCounts();
  constexpr int kConnections = 32, kVotesEach = 100;
  // One map per thread, in a vector sized beforehand, so the threads need no lock. The maps are
  // read only after the joins.
  std::vector<std::map<std::int64_t, Counts>> acked(kConnections);
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < kConnections; ++t) {
    threads.emplace_back([&, t] {
      Conn c(server.port, 20000ms);
      for (int i = 0; i < kVotesEach; ++i) {
        // Thread 1 votes for ids[1], ids[2], ids[3], ids[0] and so on, so at any time many
        // connections update the same few rows.
        std::int64_t id = ids[static_cast<std::size_t>((t + i) % 4)];  // four challenges, heavy contention
        // Every third vote is bad: i = 0, 3, ..., 99 gives 34 bad and 66 good per connection, so
        // both columns are updated at the same time.
        bool good = (i % 3) != 0;
        auto r = c.Post("/QV/postupdate.php", VoteBody(id, good));
        if (!r || r->status != 200) {
          ++failures;
          return;
        }
        (good ? acked[t][id].good : acked[t][id].bad) += 1;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  server.Stop();
  auto after = ReadCounts();
  std::int64_t total = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    std::int64_t id = ids[k];
    Counts sum;
    for (const auto& m : acked) {
      auto it = m.find(id);
      if (it != m.end()) sum.good += it->second.good, sum.bad += it->second.bad;
    }
    EXPECT_EQ(after[id].good - before[id].good, sum.good) << "id " << id;
    EXPECT_EQ(after[id].bad - before[id].bad, sum.bad) << "id " << id;
    total += sum.good + sum.bad;
  }
  // 32 * 100 = 3200. Together with the comparisons per id, this rules out votes that went missing
  // on both sides.
  EXPECT_EQ(total, kConnections * kVotesEach);
}

// SIGKILL in the middle of a vote load, several times: each acknowledged vote
// is stored, and at most the votes then in flight are stored beyond them.
TEST_P(ServerTest, AcknowledgedVotesSurviveSigkill) {
  constexpr int kRounds = 3, kConnections = 32;
  for (int round = 0; round < kRounds; ++round) {
    // Read anew in each round, since the votes of the previous rounds are still in the database.
    auto before = ReadCounts();
    ASSERT_TRUE(server.Start(tmp.path, Args({"--vote-rate", "0", "--no-access-log"})));
    std::atomic<bool> stop{false};
    std::atomic<int> ackedTotal{0};
    // inflight is raised before a vote is sent and lowered when an answer arrives. What remains
    // after the kill are votes without an answer, which may or may not have been stored.
    std::vector<std::map<std::int64_t, int>> acked(kConnections), inflight(kConnections);
    std::vector<std::thread> threads;
    for (int t = 0; t < kConnections; ++t) {
      threads.emplace_back([&, t] {
        Conn c(server.port, 10000ms);
        for (int i = 0; i < 100000 && !stop; ++i) {
          std::int64_t id = ids[static_cast<std::size_t>((t + i) % 8)];
          inflight[t][id] += 1;
          auto r = c.Post("/QV/postupdate.php", VoteBody(id, true));
          if (!r) return;  // killed: this one stays "in flight"
          inflight[t][id] -= 1;
          if (r->status != 200) {
            ADD_FAILURE() << "status " << r->status;
            return;
          }
          // Counted only after a 200, the point from which the server has promised to keep the
          // vote.
          acked[t][id] += 1;
          ++ackedTotal;
        }
      });
    }
    // Kill once the load is well under way (bounded wait).
    auto deadline = std::chrono::steady_clock::now() + 20s;
    // ackedTotal starts at 0 in each round, so the kill comes after about 300, 600 and 900 votes
    // and hits the database in a different state each time.
    while (ackedTotal < 300 * (round + 1) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(5ms);
    // Kill before setting stop. The other way round, the threads would finish their votes first
    // and the signal would hit an idle server.
    server.Kill();
    stop = true;
    for (auto& th : threads) th.join();
    ASSERT_GT(ackedTotal.load(), 0);

    {
      // Opening the store makes the database recover from the kill. The scope closes this handle
      // before the counts are read and the next round starts.
      auto store = Open();
      ASSERT_TRUE(store);
      auto check = store->IntegrityCheck();
      ASSERT_TRUE(check) << check.error;
      EXPECT_EQ(check.value, "ok");
    }
    auto after = ReadCounts();
    for (std::int64_t id : ids) {
      int a = 0, f = 0;
      for (int t = 0; t < kConnections; ++t) {
        a += acked[t][id];
        f += inflight[t][id];
      }
      std::int64_t stored = after[id].good - before[id].good;
      // With 40 acknowledged votes and 2 unanswered ones for an id, 40, 41 or 42 stored are right.
      // Fewer means a lost vote; more means one counted twice.
      EXPECT_GE(stored, a) << "round " << round << " id " << id << ": an acknowledged vote was lost";
      EXPECT_LE(stored, a + f) << "round " << round << " id " << id;
    }
  }
}

// Past --max-connections a new connection is closed unanswered; once one of
// the served connections ends, new ones are served again.
TEST(ServerLimits, ConnectionCap) {
  TempDir tmp;
  ServerProcess server;
  ASSERT_TRUE(server.Start(tmp.path, {"--db", (tmp.path / "t.db").string(), "--max-connections", "2"}));
  // Held by pointer so that it can be closed in the middle of the test.
  auto a = std::make_unique<Conn>(server.port);
  Conn b(server.port);
  // A finished request proves that the server has taken the connection. A successful connect alone
  // would not, and the next connection might then get the free place.
  ASSERT_TRUE(a->Get("/healthz") && b.Get("/healthz"));  // both are being served
  {
    Conn c(server.port, 3000ms);
    auto r = c.Get("/healthz");
    EXPECT_FALSE(r.has_value());
  }
  a.reset();
  std::optional<HttpResponse> again;
  // Each try needs a new connection, because one that was turned away stays closed.
  for (int i = 0; i < 50 && !again; ++i) {  // the server notices the close shortly
    std::this_thread::sleep_for(20ms);
    Conn d(server.port, 2000ms);
    again = d.Get("/healthz");
  }
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 200);
}

// A HEAD refused 404 or 405 sends its head alone: the next answer on the
// same kept-alive connection starts where it should.
TEST(ServerHttp, HeadRefusalsLeaveTheConnectionIntact) {
  TempDir tmp;
  ServerProcess server;
  ASSERT_TRUE(server.Start(tmp.path, {"--db", (tmp.path / "t.db").string(), "--static", "none"}));
  Conn c(server.port);
  const std::pair<const char*, int> cases[] = {{"/nothing-here", 404}, {"/QV/postupdate.php", 405}};
  for (const auto& [path, status] : cases) {
    // Both requests at once: the second answer follows the first on the wire.
    ASSERT_TRUE(
        c.Send(std::string("HEAD ") + path + " HTTP/1.1\r\nHost: t\r\n\r\nGET /healthz HTTP/1.1\r\nHost: t\r\n\r\n"));
    // The announced length has to be ignored for this one answer only.
    c.headOnly = true;
    auto head = c.Read();
    c.headOnly = false;
    ASSERT_TRUE(head) << path;
    EXPECT_EQ(head->status, status) << path;
    EXPECT_NE(head->Header("content-length"), "0") << path << ": the length a GET would get";
    // Had the server sent a body after the HEAD answer, this Read would start in the middle of it
    // and find neither the right status nor "ok".
    auto next = c.Read();
    ASSERT_TRUE(next) << path;
    EXPECT_EQ(next->status, 200) << path;
    EXPECT_EQ(next->body, "ok") << path;
  }
}

// Slow bodies from one address hold at most --max-connections-per-address
// connections, so a client from another address is still served although
// the slow ones alone outnumber --max-connections.
TEST(ServerLimits, SlowClientsOfOneAddressLockNoOneOut) {
  TempDir tmp;
  ServerProcess server;
  ASSERT_TRUE(server.Start(
      tmp.path, {"--db", (tmp.path / "t.db").string(), "--static", "none", "--max-connections", "20",
                 "--max-connections-per-address", "8", "--body-idle-ms", "30000", "--request-timeout-ms", "30000"}));
  // 60 slow clients exceed the total of 20, and 20 exceeds the 8 per address, so the cap per
  // address is what keeps places free.
  constexpr int kSlow = 60, kPerAddress = 8;
  std::vector<std::unique_ptr<Conn>> slow;
  for (int i = 0; i < kSlow; ++i) {
    slow.push_back(std::make_unique<Conn>(server.port, 2000ms, "127.0.0.1"));
    // Also true for connections past the cap: the kernel accepts them before the server closes
    // them.
    ASSERT_TRUE(slow.back()->ok());
    // Announces 100 bytes and sends 6, so the server keeps waiting. The two 30 s limits set above
    // are meant to outlast the test, leaving the cap as the only reason for a close.
    slow.back()->Send(
        "POST /QV/postupdate.php HTTP/1.1\r\nHost: t\r\nContent-Type: application/x-www-form-urlencoded\r\n"
        "Content-Length: 100\r\n\r\nquery=");
  }
  auto held = [&] {
    int n = 0;
    for (auto& c : slow) n += !c->ClosedNow();
    return n;
  };
  // Those past the cap are closed at once; give the server a moment to get to them.
  int open = kSlow;
  // Waits at most about 2 s and stops as soon as 8 or fewer are open. The exact comparison that
  // follows also fails if the server closed too many.
  for (int i = 0; i < 100 && (open = held()) > kPerAddress; ++i) std::this_thread::sleep_for(20ms);
  EXPECT_EQ(open, kPerAddress);

  Conn other(server.port, 5000ms, "127.0.0.2");
  ASSERT_TRUE(other.ok());
  auto feed = other.Post("/QARN/getcontentjson.php", "query=" + Enc(kFeedQ) + "&rownbr=5");
  ASSERT_TRUE(feed) << "a client of another address was locked out";
  EXPECT_EQ(feed->status, 200);
  EXPECT_TRUE(nlohmann::json::parse(feed->body).is_array());
  {
    Conn same(server.port, 2000ms, "127.0.0.1");
    EXPECT_FALSE(same.Get("/healthz").has_value()) << "the slow address is at its cap";
  }
  // Counted again to show that serving the other address did not push out any of the slow
  // connections.
  EXPECT_EQ(held(), kPerAddress);
}

// A body fed a byte at a time, each well within the idle limit, still ends
// at the deadline of the whole request.
TEST(ServerLimits, RequestDeadlineEndsADripFedBody) {
  TempDir tmp;
  ServerProcess server;
  ASSERT_TRUE(server.Start(tmp.path, {"--db", (tmp.path / "t.db").string(), "--static", "none", "--body-idle-ms", "500",
                                      "--request-timeout-ms", "1200"}));
  Conn c(server.port, 5000ms);
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(
      c.Send("POST /QV/postupdate.php HTTP/1.1\r\nHost: t\r\nContent-Type: application/x-www-form-urlencoded\r\n"
             "Content-Length: 200\r\n\r\n"));
  bool closed = false;
  int sent = 0;
  while (!closed && std::chrono::steady_clock::now() - t0 < 6s) {
    // ClosedNow comes first because a send can still succeed after the peer has closed; the end of
    // stream shows it sooner.
    closed = c.ClosedNow() || !c.Send("a");
    if (!closed) ++sent;
    std::this_thread::sleep_for(100ms);
  }
  auto took = std::chrono::steady_clock::now() - t0;
  EXPECT_TRUE(closed) << "still open after " << sent << " bytes";
  // More than the 500 ms idle limit, so that limit cannot be what ended the request; the bound
  // lies slightly below the configured 1200 ms to allow for timing.
  EXPECT_GE(took, 1000ms);
  EXPECT_LT(took, 3s);
  // At ten bytes a second, 200 bytes would take 20 s, so the body was still incomplete when the
  // connection ended.
  EXPECT_LT(sent, 200);
}

// A --max-connections that the descriptor limit cannot hold is lowered at
// start, with a line saying so, and the connections past it are closed.
TEST(ServerLimits, ConnectionCapFitsTheDescriptorLimit) {
  TempDir tmp;
  ServerProcess server;
  constexpr int kDescriptors = 400, kThreads = 2;
  // Repeats the server's own reserve for other descriptors and must change with it: 400 - (128 + 4
  // * 2) = 264.
  constexpr int kCap = kDescriptors - (128 + 4 * kThreads);
  // All clients share one address, so the cap per address is raised out of the way.
  // --max-connections is not given; the 10000 in the message below is the server's default.
  ASSERT_TRUE(server.Start(tmp.path,
                           {"--db", (tmp.path / "t.db").string(), "--static", "none", "--threads",
                            std::to_string(kThreads), "--max-connections-per-address", "100000"},
                           [] {
                             // Sets the soft and the hard limit, in the child only. They survive
                             // execv, while the test process keeps its own limit for the 304
                             // client sockets it opens.
                             rlimit rl{kDescriptors, kDescriptors};
                             ::setrlimit(RLIMIT_NOFILE, &rl);
                           }));
  EXPECT_NE(server.Errors().find("--max-connections lowered from 10000 to " + std::to_string(kCap) + ":"),
            std::string::npos)
      << server.Errors();
  std::vector<std::unique_ptr<Conn>> conns;
  for (int i = 0; i < kCap + 40; ++i) conns.push_back(std::make_unique<Conn>(server.port, 3000ms));
  int open = 0;
  for (int i = 0; i < 100; ++i) {
    open = 0;
    for (auto& c : conns) open += !c->ClosedNow();
    if (open <= kCap) break;
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(open, kCap);
  // The first connection made is among those kept, so it must still be served while the server is
  // full.
  auto health = conns.front()->Get("/healthz");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
}

// The server on a SQLite file it may only read: it says so at start, serves
// the feed, answers /healthz with the failing writes instead of "ok", and
// takes votes again once the file is writable, without a restart. Root
// writes whatever the mode says, so as root the server runs as nobody.
TEST(ServerStore, ReadOnlyDatabaseIsReportedAndRecovers) {
  TempDir tmp;
  const fs::path db = tmp.path / "t.db";
  std::int64_t id = 0;
  {
    std::string error;
    auto store = OpenStore(db.string(), {}, &error);
    ASSERT_TRUE(store) << error;
    // A new database file, so this row starts without votes; the final check for exactly 1 depends
    // on that.
    id = store->Export(std::string("en"), 0).value.at(0).id;
  }
  // Closed: the write-ahead log is folded in and removed, only t.db is left.
  ASSERT_FALSE(fs::exists(db.string() + "-wal"));
  // The server may run as another user, who has to create its output files and SQLite's side files
  // here. Only the mode of the database file should stand in the way of writing.
  fs::permissions(tmp.path, fs::perms::all);
  fs::permissions(db, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  ServerProcess server;
  ASSERT_TRUE(server.Start(tmp.path, {"--db", db.string(), "--static", "none"}, [] {
    if (::geteuid() != 0) return;
    // The group goes first, since after setuid the process may no longer change it. On failure the
    // child exits, Start notices that, and the test does not go on as root.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) std::_Exit(126);
  }));
  EXPECT_NE(server.Errors().find("warning: the database cannot be written (read-only database)"), std::string::npos)
      << server.Errors();
  Conn c(server.port);
  auto feed = c.Post("/QARN/getcontentjson.php", "query=" + Enc(kFeedQ) + "&rownbr=5");
  ASSERT_TRUE(feed);
  EXPECT_EQ(feed->status, 200);
  auto vote = c.Post("/QV/postupdate.php", VoteBody(id, true));
  ASSERT_TRUE(vote);
  EXPECT_EQ(vote->status, 503);
  auto health = c.Get("/healthz");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 503);
  EXPECT_EQ(health->body, "writes failing: read-only database");

  // Write access for others is needed because the server may not run as the owner of the file.
  fs::permissions(db, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write |
                          fs::perms::others_read | fs::perms::others_write);
  // Tried again at most once a second: a few seconds at most.
  auto deadline = std::chrono::steady_clock::now() + 5s;
  // Also ends when no answer comes at all; the assertion below then reports it. The same
  // connection is used throughout, so a 503 must not close it.
  while ((health = c.Get("/healthz")) && health->status != 200 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
  EXPECT_EQ(health->body, "ok");
  vote = c.Post("/QV/postupdate.php", VoteBody(id, true));
  ASSERT_TRUE(vote);
  EXPECT_EQ(vote->status, 200);
  server.Stop();
  std::string errors = server.Errors();
  std::size_t lines = 0;
  for (std::size_t p = errors.find("store error on writes"); p != std::string::npos;
       p = errors.find("store error on writes", p + 1))
    ++lines;
  // Writing failed for the vote and possibly for several health checks, yet the log may hold the
  // message only once.
  EXPECT_LE(lines, 1u) << "one line per kind of failure: " << errors;
  std::string error;
  auto store = OpenStore(db.string(), {}, &error);
  ASSERT_TRUE(store) << error;
  // Starts at -1 so that a missing row can be told from a row with no votes.
  int counted = -1;
  for (const auto& r : store->Export(std::string("en"), 0).value) {
    if (r.id == id) counted = static_cast<int>(r.good);
  }
  // Exactly 1: the vote answered with 503 must not have been stored later, and the one answered
  // with 200 must be there.
  EXPECT_EQ(counted, 1) << "the vote after the recovery is stored";
}

// These strings are what GetParam is compared with, and they also become part of the test names,
// which allow only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Backends, ServerTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace tovalo::server
