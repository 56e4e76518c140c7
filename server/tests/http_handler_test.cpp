// HandleRequest against an in-memory store: the answers of the three posts,
// the refusals, static files and the vote limiter, with no sockets.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <sstream>
#include <set>
#include <stdexcept>

#include <zlib.h>

#include "http/FailureLog.h"
#include "http/Handler.h"
#include "http/RateLimiter.h"
#include "http/SecurityHeaders.h"
#include "http/StaticFiles.h"

namespace tovalo::server::http {
namespace {

namespace bhttp = boost::beast::http;

// In-memory store that records what the handler asked for.
class MemoryStore : public Store {
 public:
  // Makes FeedJson, IsSoft, Vote and SchemaVersion answer Error with failText. CheckWrites and
  // IntegrityCheck do not look at it, so a test that wants failing writes has to set the writes
  // member instead.
  bool failing = false;
  // Read by FeedJson, where it wins over failing, and by CachedFeed. IsSoft, Vote and CachedSoft
  // ignore it, so a test of the exception path has to send a feed post.
  bool throwing = false;
  std::string failText = "disk on fire";
  WriteHealth writes;
  // Ordered by id, so FeedJson lists challenges in ascending id order as Store promises, and tests
  // can compare the whole JSON text.
  std::map<std::int64_t, ChallengeRow> rows;
  std::map<std::string, bool> soft;  // "app|version|platform"
  // The last feed asked for, as "lang/category/maxPlayers", for instance "en/3/4". It is written
  // after the throwing and failing checks, so a failed call leaves the previous value in place.
  std::string lastFeed;
  // Counts entries into FeedJson, IsSoft and Vote, failed ones included, because each adds to it
  // before anything else. The cache lookups and SchemaVersion do not count, so 0 means that no
  // feed, soft or vote call got past the handler.
  int calls = 0;

  // Builds the Error result for any value type. The value stays default-made, so a handler that
  // forgot to look at status would answer with an empty text or false, which the tests would
  // notice.
  template <typename T>
  StoreResult<T> Fail() {
    StoreResult<T> r;
    r.status = StoreStatus::Error;
    r.error = failText;
    return r;
  }

  StoreResult<std::string> FeedJson(std::string_view lang, int category, int maxPlayers) override {
    ++calls;
    if (throwing) throw std::runtime_error("bug");
    if (failing) return Fail<std::string>();
    lastFeed = std::string(lang) + "/" + std::to_string(category) + "/" + std::to_string(maxPlayers);
    std::string out = "[";
    for (const auto& [id, r] : rows) {
      // players is the smallest roster a challenge needs, so a row is left out when it needs more
      // than the group has: one with players 5 is missing at maxPlayers 4 and present at 9.
      if (r.lang != lang || r.category != category || r.players > maxPlayers) continue;
      // The opening bracket is one character, so a longer text means an object is already there
      // and needs a comma before the next. With no match the result is "[]".
      if (out.size() > 1) out += ",";
      out += "{\"id\":" + std::to_string(id) + "}";
    }
    return {StoreStatus::Ok, out + "]", {}};
  }
  // No cache of its own (every feed and soft post takes the full path) unless a test fills these.
  std::shared_ptr<const PreparedFeed> cachedFeed;
  // An empty optional means not cached, which differs from a cached false: the first sends the
  // post to the pool, the second is an answer.
  std::optional<bool> cachedSoft;
  // Ignores language, category and roster: once cachedFeed is set, it answers for whichever feed
  // is asked for.
  std::shared_ptr<const PreparedFeed> CachedFeed(std::string_view, int, int) override {
    if (throwing) throw std::runtime_error("bug in the cache");
    return cachedFeed;
  }
  std::optional<bool> CachedSoft(std::string_view, std::string_view, int) override { return cachedSoft; }
  StoreResult<bool> IsSoft(std::string_view app, std::string_view version, int platform) override {
    ++calls;
    if (failing) return Fail<bool>();
    auto it = soft.find(std::string(app) + "|" + std::string(version) + "|" + std::to_string(platform));
    // A version without an entry counts as soft, in line with the default of
    // StoreOptions::softWhenUnknown.
    return {StoreStatus::Ok, it == soft.end() ? true : it->second, {}};
  }
  StoreResult<bool> Vote(std::int64_t id, VoteKind kind) override {
    ++calls;
    if (failing) return Fail<bool>();
    // Looks up with find, not operator[], so a vote for an unknown id does not create an empty row
    // that later feeds or checks would see.
    auto it = rows.find(id);
    if (it == rows.end()) return {StoreStatus::NotFound, false, {}};
    (kind == VoteKind::Good ? it->second.good : it->second.bad) += 1;
    return {StoreStatus::Ok, true, {}};
  }
  WriteHealth CheckWrites() override { return writes; }
  // The operator-side calls from here to Stats fail whatever the flags say. The posts have no use
  // for them, and a handler that came to call one would get an Error.
  StoreResult<int> Import(const std::vector<ChallengeRow>&) override { return Fail<int>(); }
  StoreResult<ImportCounts> Replace(const std::vector<ChallengeRow>&) override { return Fail<ImportCounts>(); }
  StoreResult<std::vector<ChallengeRow>> Export(std::optional<std::string>, std::optional<int>) override {
    return Fail<std::vector<ChallengeRow>>();
  }
  StoreResult<std::vector<SoftRow>> ListSoft() override { return Fail<std::vector<SoftRow>>(); }
  StoreResult<bool> SetSoft(const SoftRow&) override { return Fail<bool>(); }
  StoreResult<std::vector<ChallengeRow>> Stats() override { return Fail<std::vector<ChallengeRow>>(); }
  StoreResult<std::string> IntegrityCheck() override { return {StoreStatus::Ok, "ok", {}}; }
  // Follows failing, unlike IntegrityCheck above, so a health check that asks for the schema
  // version sees a broken database even while CheckWrites still reports healthy writes.
  StoreResult<int> SchemaVersion() override {
    if (failing) return Fail<int>();
    return {StoreStatus::Ok, 1, {}};
  }
};

// Encodes one form value. The statements hold '=', quotes and commas, and an unescaped '&' or '='
// could be taken for the form's own separators, so whatever is not a letter, a digit, '-', '.',
// '_' or a space becomes a percent escape.
std::string Enc(std::string_view s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // The bytes are read as unsigned char because hex[c >> 4] needs an index of 0 to 15. With a
  // signed char, a byte from 0x80 up would be negative and index before the table.
  for (unsigned char c : s) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_') {
      out.push_back(static_cast<char>(c));
    } else if (c == ' ') {
      // In a form body '+' stands for a space. A real plus sign takes the branch below and becomes
      // %2B, which keeps "good+1" in a vote from arriving as "good 1".
      out.push_back('+');
    } else {
      out += '%';
      // High half first, then low half: '=' is 0x3D, so 3 and 13 give "%3D".
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Makes a well-formed HTTP/1.1 form post (11 is Beast's way to write 1.1). The body must already
// be encoded, which lets a test send malformed escapes on purpose.
Request Post(std::string target, std::string body) {
  Request req{bhttp::verb::post, target, 11};
  req.set(bhttp::field::host, "t");
  req.set(bhttp::field::content_type, "application/x-www-form-urlencoded");
  req.body() = std::move(body);
  // Sets Content-Length from the body, so it has to come after the body is in place. Tests that
  // change only header fields later need not call it again.
  req.prepare_payload();
  return req;
}

// Sets a Host field because an HTTP/1.1 request without one is refused before its path matters.
// Tests of that refusal erase it again.
Request Get(std::string target, bhttp::verb verb = bhttp::verb::get) {
  Request req{verb, target, 11};
  req.set(bhttp::field::host, "t");
  return req;
}

// Base for the tests that go through the handler. GoogleTest makes a new fixture for each test, so
// votes, flags and call counts never carry over from one test to the next.
class HandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ChallengeRow a;
    a.id = 1, a.lang = "en", a.category = 3, a.players = 2;
    // Copied from a before its own fields are set, so b differs in id and roster alone. It needs 5
    // players: feeds for 4 show only row 1, feeds for 9 show rows 1 and 2.
    ChallengeRow b = a;
    b.id = 2, b.players = 5;
    ChallengeRow c = a;
    c.id = 3, c.lang = "fr";
    // The map keys must equal the ids in the rows, since FeedJson prints the key and Vote looks
    // rows up by it.
    store.rows = {{1, a}, {2, b}, {3, c}};
    store.soft["Tovalo|2.1.7|1"] = false;
    // The context points at the fixture's own store, so a flag or row changed in the middle of a
    // test takes effect on the next request.
    ctx.store = &store;
  }
  // Uses one fixed peer, so with a vote limiter set all votes sent through Run draw on the same
  // allowance. Tests that need another peer call HandleRequest themselves.
  Response Run(const Request& req) { return HandleRequest(req, ctx, "10.0.0.1"); }
  // Encodes the statement but appends rownbr as given, so that argument has to bring its own '&'
  // and be form-encoded already.
  Response Feed(std::string query, std::string rownbr = "&rownbr=5") {
    return Run(Post(kFeedPath, "query=" + Enc(query) + rownbr));
  }

  MemoryStore store;
  ServiceContext ctx;
};

TEST_F(HandlerTest, FeedAnswersTheStoreJsonForTheRecognisedValues) {
  auto res =
      Feed("SELECT id, colortemp, title, question FROM Corvane WHERE lang = 'en' AND category = 3 AND players <= 4");
  EXPECT_EQ(res.result(), bhttp::status::ok);
  EXPECT_EQ(res[bhttp::field::content_type], "application/json; charset=utf-8");
  EXPECT_EQ(res.body(), "[{\"id\":1}]");
  // Shows that the values were read out of the statement and passed on as arguments, not just that
  // some feed came back.
  EXPECT_EQ(store.lastFeed, "en/3/4");
  res = Feed("SELECT id, colortemp, title, question FROM Corvane WHERE lang = 'it' AND category = 3 AND players <= 4");
  EXPECT_EQ(res.body(), "[]");
}

TEST_F(HandlerTest, SoftAnswersElevenOrTen) {
  auto soft = [&](const char* version) {
    return Run(
        Post(kSoftPath, "query=" +
                            Enc(std::string("Select soft from Soft_manager where app = 'Tovalo' AND version = '") +
                                version + "' AND platform = 1") +
                            "&rownbr=1"));
  };
  // Version 2.1.7 is stored as false by SetUp, and a false answer is sent as "10", a true one as
  // "11".
  auto known = soft("2.1.7");
  EXPECT_EQ(known.result(), bhttp::status::ok);
  EXPECT_EQ(known.body(), "10");
  EXPECT_EQ(soft("9.9.9").body(), "11");  // no row yet: the double says soft
}

TEST_F(HandlerTest, VoteCountsAndAnswers404ForUnknownIds) {
  auto vote = [&](std::string q) { return Run(Post(kVotePath, "query=" + Enc(q))); };
  EXPECT_EQ(vote("UPDATE Corvane SET good = good+1 WHERE id=2").result(), bhttp::status::ok);
  EXPECT_EQ(vote("UPDATE Corvane SET bad = bad+1 WHERE id=2").result(), bhttp::status::ok);
  EXPECT_EQ(vote("UPDATE Corvane SET bad = bad+1 WHERE id=2").result(), bhttp::status::ok);
  // A negative id is a statement the service understands, so it reaches the store and comes back
  // as 404. A 400 is kept for statements it does not recognise.
  EXPECT_EQ(vote("UPDATE Corvane SET bad = bad+1 WHERE id=-1").result(), bhttp::status::not_found);
  EXPECT_EQ(store.rows[2].good, 1);
  EXPECT_EQ(store.rows[2].bad, 2);
}

// Each body breaks one rule of the form or sends the wrong statement for its path. The rules seen
// here: rownbr is required for feed and soft posts, must be a number that fits, and must be absent
// from a vote; extra or repeated fields are refused.
TEST_F(HandlerTest, RefusalsAre400WithAReasonAndNeverReachTheStore) {
  const std::string feedQ =
      "query=" +
      Enc("SELECT id, colortemp, title, question FROM Corvane WHERE lang = 'en' AND category = 3 AND players <= 4");
  const std::string voteQ = "query=" + Enc("UPDATE Corvane SET good = good+1 WHERE id=1");
  struct Case {
    const char* path;
    // Sent as it stands, without passing through Enc, so a case can carry a broken escape such as
    // %ZZ or an encoded semicolon.
    std::string body;
  };
  const Case cases[] = {
      {kFeedPath, feedQ},  // rownbr missing
      {kFeedPath, feedQ + "&rownbr=five"},
      {kFeedPath, feedQ + "&rownbr=99999999999"},
      {kFeedPath, feedQ + "&rownbr=5&extra=1"},
      {kFeedPath, "rownbr=5"},              // query missing
      {kFeedPath, feedQ + "%3B&rownbr=5"},  // trailing ';'
      {kFeedPath, "query=%ZZ&rownbr=5"},
      {kFeedPath, voteQ + "&rownbr=5"},  // a vote sent to the feed
      {kSoftPath, feedQ + "&rownbr=1"},
      {kVotePath, voteQ + "&rownbr=1"},  // rownbr must be absent
      {kVotePath, voteQ + "%3B+DROP+TABLE+Corvane"},
      {kVotePath, voteQ + "&query=x"},
  };
  for (const auto& c : cases) {
    auto res = Run(Post(c.path, c.body));
    EXPECT_EQ(res.result(), bhttp::status::bad_request) << c.path << " " << c.body;
    EXPECT_FALSE(res.body().empty());
  }
  // Checked after the loop, so it covers every case above: a refusal is decided from the request
  // alone, and the valid vote inside some of the bodies was not counted.
  EXPECT_EQ(store.calls, 0);
  EXPECT_EQ(store.rows[1].good, 0);
}

TEST_F(HandlerTest, StoreErrorsAreNever200) {
  store.failing = true;
  EXPECT_EQ(
      Feed("SELECT id, colortemp, title, question FROM Corvane WHERE lang = 'en' AND category = 3 AND players <= 4")
          .result(),
      bhttp::status::service_unavailable);
  EXPECT_EQ(Run(Post(kVotePath, "query=" + Enc("UPDATE Corvane SET good = good+1 WHERE id=1"))).result(),
            bhttp::status::service_unavailable);
  // Health has to fail as well, but its body must not repeat the engine's message, which is meant
  // for the operator.
  auto health = Run(Get("/healthz"));
  EXPECT_EQ(health.result(), bhttp::status::service_unavailable);
  EXPECT_EQ(health.body().find("disk on fire"), std::string::npos);  // details stay in the log
}

// The same throwing store is reached on two paths: HandleSafely gets the exception from FeedJson,
// HandleWithoutWaitingSafely already gets it from CachedFeed. Both must turn it into an answer,
// since an exception that left a worker or I/O thread would end the process.
TEST_F(HandlerTest, AnExceptionBecomesA500ThatClosesTheConnection) {
  store.throwing = true;
  auto req = Post(kFeedPath, "query=" +
                                 Enc("SELECT id, colortemp, title, question FROM Corvane WHERE lang = 'en' AND "
                                     "category = 3 AND players <= 4") +
                                 "&rownbr=5");
  // Both boundaries: the pool's and the I/O thread's.
  auto res = ToResponse(HandleSafely(req, ctx, "10.0.0.1"), req);
  EXPECT_EQ(res.result(), bhttp::status::internal_server_error);
  EXPECT_FALSE(res.keep_alive());
  auto direct = HandleWithoutWaitingSafely(req, ctx, "10.0.0.1");
  // The result must hold an answer. An empty one means "hand this to the pool", which would run
  // the failing request a second time.
  ASSERT_TRUE(direct);
  EXPECT_EQ(direct->Status(), 500u);
  // With the flag off the same request succeeds, so the fault belonged to one call and left
  // nothing behind in the context.
  store.throwing = false;
  EXPECT_EQ(HandleSafely(req, ctx, "10.0.0.1").Status(), 200u);
}

TEST_F(HandlerTest, MethodsPathsAndTypes) {
  auto getFeed = Run(Get(kFeedPath));
  EXPECT_EQ(getFeed.result(), bhttp::status::method_not_allowed);
  // A 405 has to name the methods that do work: POST for the service posts, GET and HEAD for
  // health.
  EXPECT_EQ(getFeed[bhttp::field::allow], "POST");
  EXPECT_EQ(Run(Get("/nothing-here")).result(), bhttp::status::not_found);
  auto postHealth = Run(Post("/healthz", "x=1"));
  EXPECT_EQ(postHealth.result(), bhttp::status::method_not_allowed);
  EXPECT_EQ(postHealth[bhttp::field::allow], "GET, HEAD");
  auto json = Post(kVotePath, "{\"query\":1}");
  json.set(bhttp::field::content_type, "application/json");
  EXPECT_EQ(Run(json).result(), bhttp::status::unsupported_media_type);
  auto utf = Post(kVotePath, "query=" + Enc("UPDATE Corvane SET good = good+1 WHERE id=1"));
  // Media types compare without regard to case and may carry parameters, so this spelling must be
  // accepted like the plain one set by Post.
  utf.set(bhttp::field::content_type, "Application/X-WWW-Form-Urlencoded; charset=UTF-8");
  EXPECT_EQ(Run(utf).result(), bhttp::status::ok);
  EXPECT_EQ(Run(Get("/healthz")).body(), "ok");
}

// HTTP/1.1 asks for exactly one Host. HTTP/1.0 may leave it out, yet two are refused in either
// version, even when both have the same value.
TEST_F(HandlerTest, HostMustBeThereOnceInHttp11) {
  struct Case {
    const char* what;
    unsigned version;
    std::vector<const char*> hosts;
    unsigned status;
  };
  const Case cases[] = {
      {"one Host", 11, {"t"}, 200},           {"no Host", 11, {}, 400},
      {"two Hosts", 11, {"t", "t"}, 400},     {"two different Hosts", 11, {"a", "b"}, 400},
      {"HTTP/1.0 without Host", 10, {}, 200}, {"HTTP/1.0 with two Hosts", 10, {"a", "b"}, 400},
  };
  for (const auto& c : cases) {
    // Taken by value because the elements of a braced list are const, and each request is changed
    // below before it is sent.
    for (Request req :
         {Get("/healthz"), Post(kVotePath, "query=" + Enc("UPDATE Corvane SET good = good+1 WHERE id=1"))}) {
      req.version(c.version);
      // Get and Post already set one Host, so it is erased first; the request then has just the
      // fields the case lists. They are added with insert, as set would replace the first Host
      // with the second and the two-Host cases would test nothing.
      req.erase(bhttp::field::host);
      for (const char* h : c.hosts) req.insert(bhttp::field::host, h);
      auto res = Run(req);
      EXPECT_EQ(res.result_int(), c.status) << c.what << " " << req.target();
      if (c.status == 400) {
        EXPECT_NE(res.body().find("Host"), std::string::npos) << c.what;
      }
    }
  }
  // Two of the six cases are accepted, "one Host" and "HTTP/1.0 without Host", and each sends one
  // vote, which makes 2.
  EXPECT_EQ(store.rows[1].good, 2) << "only the accepted votes counted";
}

// A HEAD answer has the GET's head and no body, refusals included: the
// connection writes whatever body there is, and a client reads it as the
// start of the next answer.
TEST_F(HandlerTest, HeadAnswersHaveNoBody) {
  for (const char* path : {"/nothing-here", kFeedPath, kVotePath, "/healthz"}) {
    auto get = Run(Get(path));
    auto head = Run(Get(path, bhttp::verb::head));
    EXPECT_EQ(head.result(), get.result()) << path;
    EXPECT_TRUE(head.body().empty()) << path;
    // Content-Length tells the size a GET would have sent, although nothing follows the head: for
    // "/healthz" the body "ok" gives 2.
    EXPECT_EQ(head[bhttp::field::content_length], std::to_string(get.body().size())) << path;
  }
  // This refusal does not depend on the path, so it is checked apart from the loop for a body left
  // on a HEAD answer.
  auto noHost = Get("/nothing-here", bhttp::verb::head);
  noHost.erase(bhttp::field::host);
  auto r = Run(noHost);
  EXPECT_EQ(r.result(), bhttp::status::bad_request);
  EXPECT_TRUE(r.body().empty());
}

TEST_F(HandlerTest, HealthReportsFailingWrites) {
  EXPECT_EQ(Run(Get("/healthz")).body(), "ok");
  // The three values are ok, problem and error. The short problem text may go to the client; the
  // engine's own message must not, so the body below is compared in full.
  store.writes = {false, "read-only database", "attempt to write a readonly database"};
  auto r = Run(Get("/healthz"));
  EXPECT_EQ(r.result(), bhttp::status::service_unavailable);
  EXPECT_EQ(r.body(), "writes failing: read-only database");
  // Health is asked afresh each time: when writes work again, the next request says so without a
  // restart.
  store.writes = {};
  EXPECT_EQ(Run(Get("/healthz")).result(), bhttp::status::ok);
}

// A failing store writes one line per kind of failure, not one per request.
TEST_F(HandlerTest, StoreErrorsAreLoggedOncePerKind) {
  store.failing = true;
  // A text that no other test uses, so the lines searched for below can only come from this one.
  store.failText = "no space left in the logging test";
  auto vote = Post(kVotePath, "query=" + Enc("UPDATE Corvane SET good = good+1 WHERE id=1"));
  auto feed = Post(kFeedPath, "query=" +
                                  Enc("SELECT id, colortemp, title, question FROM Corvane WHERE lang = 'en' AND "
                                      "category = 3 AND players <= 4") +
                                  "&rownbr=5");
  ::testing::internal::CaptureStderr();
  // A hundred failing requests, fifty on each route, must leave two lines. Both routes fail with
  // the same text, so the route is part of what makes a kind.
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(Run(vote).result(), bhttp::status::service_unavailable);
    EXPECT_EQ(Run(feed).result(), bhttp::status::service_unavailable);
  }
  std::string log = ::testing::internal::GetCapturedStderr();
  std::size_t lines = 0;
  for (char c : log) lines += c == '\n';
  EXPECT_EQ(lines, 2u) << log;
  EXPECT_NE(log.find("on vote: no space left in the logging test"), std::string::npos) << log;
  EXPECT_NE(log.find("on feed: no space left in the logging test"), std::string::npos) << log;
}

// Times are passed in by hand, so the test needs no waiting. The log is made with an interval of
// ten seconds and room for two kinds.
TEST(HttpFailureLog, OneLinePerKindPerInterval) {
  using namespace std::chrono;
  FailureLog log(seconds(10), 2);
  auto t0 = FailureLog::Clock::time_point{} + hours(1);
  EXPECT_EQ(log.Line("a", "A", t0), "A");
  EXPECT_FALSE(log.Line("a", "A", t0 + seconds(1)));
  EXPECT_FALSE(log.Line("a", "A", t0 + seconds(9)));
  EXPECT_EQ(log.Line("b", "B", t0 + seconds(9)), "B") << "kinds are counted apart";
  // The interval ends at exactly ten seconds. The two lines held back at +1 and +9 are reported
  // here, and the count then starts again from zero.
  EXPECT_EQ(log.Line("a", "A", t0 + seconds(10)), "A (and 2 more since the last line)");
  EXPECT_FALSE(log.Line("a", "A", t0 + seconds(11)));
  // The interval runs from the last line written, at +10, so +11 was held back and +21 may speak,
  // with a count of 1 and not 3.
  EXPECT_EQ(log.Line("a", "A", t0 + seconds(21)), "A (and 1 more since the last line)");
  // Bounded: a third kind makes room, and the known kinds start afresh.
  EXPECT_EQ(log.Line("c", "C", t0 + seconds(22)), "C");
  // A line for "a" went out one second earlier, so it would normally be held back until +31. It is
  // written, and without a count, because making room for "c" made the log forget it.
  EXPECT_EQ(log.Line("a", "A", t0 + seconds(22)), "A");
}

// Unpacks in a single call into a fixed 64 KiB buffer. Input that is not gzip, is cut short or
// unpacks to more than that gives a marker text, which makes the comparison in the test fail with
// a readable message.
std::string Gunzip(const std::string& in) {
  z_stream z{};
  // In zlib, 15 is the largest window and adding 16 makes it accept the gzip wrapper only, so a
  // bare zlib stream would be rejected.
  inflateInit2(&z, 15 + 16);
  std::string out(64 * 1024, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  int rc = inflate(&z, Z_FINISH);
  // total_out is the number of bytes really written; without this the result would keep the zero
  // bytes that fill the rest of the buffer.
  out.resize(z.total_out);
  inflateEnd(&z);
  return rc == Z_STREAM_END ? out : "<not gzip>";
}

TEST_F(HandlerTest, FeedIsGzippedWhenAcceptEncodingAllows) {
  const std::string q =
      "SELECT id, colortemp, title, question FROM Corvane WHERE lang = 'en' AND category = 3 AND players <= 9";
  // Pairs a header with whether gzip is expected. A quality of 0 forbids a form, "*" covers gzip,
  // names ignore case, and any quality above 0 is enough.
  const std::pair<const char*, bool> cases[] = {
      {"", false},         {"gzip", true}, {"gzip, deflate, br", true}, {"br", false},
      {"gzip;q=0", false}, {"*", true},    {"identity", false},         {"GZIP;q=0.3", true},
  };
  const std::string plain = Feed(q).body();
  ASSERT_EQ(plain, "[{\"id\":1},{\"id\":2}]");
  for (const auto& [accept, gzip] : cases) {
    auto req = Post(kFeedPath, "query=" + Enc(q) + "&rownbr=5");
    // An empty string stands for sending no Accept-Encoding at all, which is not the same request
    // as one with an empty field.
    if (*accept) req.set(bhttp::field::accept_encoding, accept);
    auto r = Run(req);
    EXPECT_EQ(r.result(), bhttp::status::ok) << accept;
    // Vary is needed on the plain answers too, or a cache could give a stored form to a client
    // that asked for the other one.
    EXPECT_EQ(r[bhttp::field::vary], "Accept-Encoding") << accept;
    EXPECT_EQ(r[bhttp::field::content_type], "application/json; charset=utf-8") << accept;
    // Beast gives an empty value for a field that is absent, so "" checks that a plain answer
    // names no encoding.
    EXPECT_EQ(r[bhttp::field::content_encoding], gzip ? "gzip" : "") << accept;
    EXPECT_EQ(gzip ? Gunzip(r.body()) : r.body(), plain) << accept;
    EXPECT_EQ(r[bhttp::field::content_length], std::to_string(r.body().size())) << accept;
  }
}

// HandleWithoutWaiting returns an answer when it has one without the store's blocking calls, and
// nothing when the request must go to the pool. The test walks through both outcomes, first with
// empty caches, then with filled ones.
TEST_F(HandlerTest, OnlyCacheMissesAndVotesWaitForTheStore) {
  const std::string feedBody = "query=" +
                               Enc("SELECT id, colortemp, title, question FROM Corvane WHERE lang = 'en' AND "
                                   "category = 3 AND players <= 9") +
                               "&rownbr=5";
  const std::string softBody =
      "query=" + Enc("Select soft from Soft_manager where app = 'Tovalo' AND version = '2.1.7' AND platform = 1") +
      "&rownbr=1";
  const std::string voteBody = "query=" + Enc("UPDATE Corvane SET good = good+1 WHERE id=1");
  auto without = [&](const Request& req) { return HandleWithoutWaiting(req, ctx, "10.0.0.1"); };

  // Nothing cached: the feed and soft posts, the votes and the health check go to the pool.
  for (const Request& req :
       {Post(kFeedPath, feedBody), Post(kSoftPath, softBody), Post(kVotePath, voteBody), Get("/healthz")})
    EXPECT_FALSE(without(req)) << req.target();
  EXPECT_EQ(store.calls, 0) << "the I/O thread never reached the database";

  // Refusals need no store and are answered at once.
  auto bad = without(Post(kFeedPath, "query=DROP+TABLE+Corvane&rownbr=5"));
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->Status(), 400u);

  // Cached: answered on the spot, the same bytes as the full path.
  store.cachedFeed = std::make_shared<const FeedAnswers>("[{\"id\":42}]");
  // Id 42 is not among the fixture's rows, so a body with it can only come from the cache.
  // FeedAnswers is the PreparedFeed that the HTTP side makes from the JSON text.
  store.cachedSoft = true;
  auto feed = without(Post(kFeedPath, feedBody));
  auto soft = without(Post(kSoftPath, softBody));
  ASSERT_TRUE(feed && soft);
  EXPECT_EQ(ToResponse(*feed, Post(kFeedPath, feedBody)).body(), "[{\"id\":42}]");
  EXPECT_EQ(ToResponse(*soft, Post(kSoftPath, softBody)).body(), "11");
  // Still 0 after the two cached answers: a hit does not touch FeedJson or IsSoft.
  EXPECT_EQ(store.calls, 0);
  EXPECT_FALSE(without(Post(kVotePath, voteBody))) << "a vote always waits for its commit";

  // The table decides: every route of the service is in it, with its kind of wait.
  ASSERT_NE(FindRoute("/Vyk/getcategorycontentpost.php?x=1"), nullptr);
  // The query string is not part of the match, as the lookup above shows. OnMiss routes may be
  // answered from a cache; Always routes go to the pool each time.
  EXPECT_EQ(FindRoute("/Vyk/getcategorycontentpost.php")->wait, Wait::OnMiss);
  EXPECT_EQ(FindRoute("/QARN/getcontentjson.php")->wait, Wait::OnMiss);
  EXPECT_EQ(FindRoute("/QV/postupdate.php")->wait, Wait::Always);
  // A path outside the table gives nullptr, which leaves it to the static files.
  EXPECT_EQ(FindRoute("/index.html"), nullptr);
}

TEST_F(HandlerTest, VoteLimiterAnswers429PerAddress) {
  // One vote a second with a burst of three. The context only points at this local limiter, so no
  // request may use the context after the test body ends.
  RateLimiter limiter(1, 3);
  ctx.voteLimiter = &limiter;
  auto req = Post(kVotePath, "query=" + Enc("UPDATE Corvane SET good = good+1 WHERE id=1"));
  int ok = 0, limited = 0;
  for (int i = 0; i < 6; ++i) {
    auto res = Run(req);
    ok += res.result() == bhttp::status::ok;
    limited += res.result() == bhttp::status::too_many_requests;
  }
  // Burst of 3; the loop is far quicker than one refill per second.
  EXPECT_EQ(ok, 3);
  EXPECT_EQ(limited, 3);
  // The three limited votes were stopped before the store, so only the accepted ones are counted.
  EXPECT_EQ(store.rows[1].good, 3);
  EXPECT_EQ(HandleRequest(req, ctx, "10.0.0.2").result(), bhttp::status::ok);  // another phone
  // Feed posts are not limited.
  EXPECT_EQ(
      Feed("SELECT id, colortemp, title, question FROM Corvane WHERE lang = 'en' AND category = 3 AND players <= 4")
          .result(),
      bhttp::status::ok);
}

TEST(HttpRateLimiter, RefillsAndBoundsItsMemory) {
  using namespace std::chrono;
  // Ten tokens a second, a burst of two, and at most 100 addresses remembered.
  RateLimiter limiter(10, 2, 100);
  auto t0 = RateLimiter::Clock::time_point{} + hours(1);
  EXPECT_TRUE(limiter.Allow("a", t0));
  EXPECT_TRUE(limiter.Allow("a", t0));
  EXPECT_FALSE(limiter.Allow("a", t0));
  // After 50 ms half a token is back, and a request needs a whole one. The refusal costs nothing:
  // the half still counts towards the 1.6 at 160 ms.
  EXPECT_FALSE(limiter.Allow("a", t0 + milliseconds(50)));
  EXPECT_TRUE(limiter.Allow("a", t0 + milliseconds(160)));  // 1.6 tokens back
  // The request before took one of the 1.6 tokens and left 0.6; ten more milliseconds add 0.1, so
  // 0.7 is still too little.
  EXPECT_FALSE(limiter.Allow("a", t0 + milliseconds(170)));
  for (int i = 0; i < 10000; ++i) limiter.Allow("addr" + std::to_string(i), t0 + milliseconds(i));
  EXPECT_LE(limiter.TrackedAddresses(), 100u);
  // Eviction drops idle (refilled) buckets first: a busy address keeps its state.
  RateLimiter small(1, 2, 4);
  // Both tokens of "busy" are spent at t0. The three idle addresses, last seen an hour earlier,
  // fill the remaining places of the four, so "new" can only enter when one is dropped.
  small.Allow("busy", t0);
  small.Allow("busy", t0);
  for (int i = 0; i < 3; ++i) small.Allow("idle" + std::to_string(i), t0 - hours(1));
  small.Allow("new", t0);
  // Had "busy" been the one dropped, it would return here with a full burst and be allowed. The
  // refusal proves that its empty bucket was kept.
  EXPECT_FALSE(small.Allow("busy", t0));
}

// Adds a real folder of app files to the handler fixture. StaticFiles reads the folder when it is
// opened, so a test that adds files has to call Reload before it asks for them.
class StaticTest : public HandlerTest {
 protected:
  void SetUp() override {
    HandlerTest::SetUp();
    // The process id keeps test processes that run at the same time apart. Whatever an earlier
    // process with the same id left behind is removed before the tree is built.
    base = std::filesystem::temp_directory_path() / ("tovalo-static-" + std::to_string(::getpid()));
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base / "www" / "sub");
    Write(base / "www" / "index.html", "<p>home</p>");
    // The length is given because the text begins with a zero byte; without it the string would
    // end there and be empty.
    Write(base / "www" / "app.wasm", std::string("\0asm", 4));
    Write(base / "www" / "sub" / "index.html", "<p>sub</p>");
    Write(base / "www" / ".env", "SECRET=1");
    Write(base / "outside.txt", "outside");
    // A link inside the folder to a file outside it. With the two directory links below, one
    // leading out and one back to the folder itself, it checks that loading neither serves linked
    // content nor walks round in circles.
    std::filesystem::create_symlink(base / "outside.txt", base / "www" / "escape.txt");
    std::filesystem::create_directories(base / "elsewhere");
    Write(base / "elsewhere" / "outside.txt", "outside");
    std::filesystem::create_symlink(base / "elsewhere", base / "www" / "escape-dir");
    std::filesystem::create_symlink(base / "www", base / "www" / "sub" / "loop");
    std::filesystem::create_directories(base / "www" / ".hidden");
    Write(base / "www" / ".hidden" / "x.js", "hidden");
    Write(base / "www" / "app.3fa9c1d2.js", kJs);
    Write(base / "www" / "app.3fa9c1d2.js.gz", kJsGz);
    Write(base / "www" / "app.3fa9c1d2.js.br", kJsBr);
    // A compressed name with no data.bin beside it, so it is a file in its own right and not a
    // form of another one.
    Write(base / "www" / "data.bin.gz", "lone");
    Reload();
  }
  void Reload() {
    std::string error;
    files = StaticFiles::Open((base / "www").string(), &error);
    // A failed ASSERT leaves only this function, not the test that called it. The return comes
    // before the next line, so the context is never pointed at an empty optional.
    ASSERT_TRUE(files) << error;
    ctx.files = &*files;
  }
  // Stand-ins for the compressed forms: the server picks, it never decodes.
  static constexpr const char* kJs = "console.log('plain');";
  static constexpr const char* kJsGz = "gzip-bytes";
  static constexpr const char* kJsBr = "br-bytes";
  // remove_all deletes links without following them, so the link back to www does no harm here.
  void TearDown() override { std::filesystem::remove_all(base); }
  // The stream is a temporary and closes at the end of the statement, so the bytes are on disk
  // before the next step reads them. The parent folder must exist already.
  static void Write(const std::filesystem::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

  std::filesystem::path base;
  std::optional<StaticFiles> files;
};

TEST_F(StaticTest, ServesFilesWithTypesAndRefusesEscapes) {
  auto home = Run(Get("/"));
  EXPECT_EQ(home.result(), bhttp::status::ok);
  EXPECT_EQ(home.body(), "<p>home</p>");
  EXPECT_EQ(home[bhttp::field::content_type], "text/html; charset=utf-8");
  auto wasm = Run(Get("/app.wasm?v=3"));
  EXPECT_EQ(wasm[bhttp::field::content_type], "application/wasm");
  EXPECT_EQ(wasm.body().size(), 4u);
  EXPECT_EQ(Run(Get("/sub/")).body(), "<p>sub</p>");
  // A folder answers with its index.html, with or without the slash at the end.
  EXPECT_EQ(Run(Get("/sub")).body(), "<p>sub</p>");
  // Dots, slashes, a backslash and a zero byte in escaped form, broken escapes, dot names and
  // links. Each gets the same 404 as a file that is simply missing, so the answer does not tell
  // what exists.
  for (const char* bad :
       {"/../outside.txt", "/sub/../../outside.txt", "/%2e%2e/outside.txt", "/sub/%2E%2E/%2E%2E/outside.txt",
        "/escape.txt", "/.env", "/%2eenv", "/sub%2F..%2F..%2Foutside.txt", "/..%5Coutside.txt", "/%00", "/missing.js",
        "/%zz", "/.hidden/x.js", "/sub/../.env", "//etc/passwd", "/escape-dir/outside.txt", "/sub/loop/index.html"}) {
    EXPECT_EQ(Run(Get(bad)).result(), bhttp::status::not_found) << bad;
  }
  auto post = Run(Post("/index.html", "a=1"));
  EXPECT_EQ(post.result(), bhttp::status::method_not_allowed);
  for (const auto& r : {post, Run(Get("/missing.js"))}) {
    EXPECT_EQ(r["Content-Security-Policy"], kDefaultCsp);
    EXPECT_EQ(r["X-Content-Type-Options"], "nosniff");
    EXPECT_EQ(r["Referrer-Policy"], "no-referrer");
  }
}

// A file of the app's folder at a service path never shadows the route: every
// path of the table is answered by its own handler, by GET and by its post.
TEST_F(StaticTest, EveryPathOfTheRouteTableIsAnsweredByItsHandler) {
  for (const Route& r : kRoutes) {
    // The leading slash is dropped because joining a path with an absolute one replaces it, and
    // the file would land outside the test folder.
    std::filesystem::path file = base / "www" / std::string(r.path.substr(1));
    std::filesystem::create_directories(file.parent_path());
    Write(file, "a file");
  }
  Reload();
  // Makes sure a file really was loaded at a service path; otherwise the checks below would pass
  // with nothing there to shadow the route.
  ASSERT_NE(files->Find(kHealthPath), nullptr);
  struct Case {
    std::string_view path;
    Request post;  // the route's own request
    std::string body;
    bhttp::status get;
  };
  const Case cases[] = {
      {kFeedPath,
       Post(kFeedPath, "query=" +
                           Enc("SELECT id, colortemp, title, question FROM Corvane WHERE lang = 'en' AND "
                               "category = 3 AND players <= 9") +
                           "&rownbr=5"),
       "[{\"id\":1},{\"id\":2}]", bhttp::status::method_not_allowed},
      {kSoftPath,
       Post(
           kSoftPath,
           "query=" + Enc("Select soft from Soft_manager where app = 'Tovalo' AND version = '2.1.7' AND platform = 1") +
               "&rownbr=1"),
       "10", bhttp::status::method_not_allowed},
      {kVotePath, Post(kVotePath, "query=" + Enc("UPDATE Corvane SET good = good+1 WHERE id=1")), "ok",
       bhttp::status::method_not_allowed},
      {kHealthPath, Get(kHealthPath), "ok", bhttp::status::ok},
  };
  // A route added to the table fails here until it gets a case of its own.
  ASSERT_EQ(std::size(cases), std::size(kRoutes));
  for (const Route& r : kRoutes) {
    ASSERT_NE(r.handle, nullptr) << r.path;
    // Compares pointers: the lookup has to return the entry of the table itself, with the query
    // string ignored.
    EXPECT_EQ(FindRoute(std::string(r.path) + "?x"), &r);
    const Case* c = nullptr;
    for (const Case& k : cases) c = k.path == r.path ? &k : c;
    ASSERT_NE(c, nullptr) << r.path;
    auto own = Run(c->post);
    EXPECT_EQ(own.result(), bhttp::status::ok) << r.path;
    EXPECT_EQ(own.body(), c->body) << r.path;
    auto get = Run(Get(std::string(r.path)));
    EXPECT_EQ(get.result(), c->get) << r.path;
    EXPECT_NE(get.body(), "a file") << r.path;
  }
  // Only the vote route's own post counted. The GET on the same path was refused and changed
  // nothing.
  EXPECT_EQ(store.rows[1].good, 1);
}

// Every kind of answer carries the same security fields, and everything but
// the app's own files (which keep their caching) is no-store.
TEST_F(StaticTest, EveryAnswerCarriesTheSecurityHeaders) {
  // A burst of one, refilled at a thousandth of a token per second, so the second vote from the
  // same peer is limited however slowly the test runs.
  RateLimiter limiter(0.001, 1);
  ctx.voteLimiter = &limiter;
  const std::string vote = "query=" + Enc("UPDATE Corvane SET good = good+1 WHERE id=1");
  const std::string feed = "query=" +
                           Enc("SELECT id, colortemp, title, question FROM Corvane WHERE lang = 'en' AND "
                               "category = 3 AND players <= 4") +
                           "&rownbr=5";
  // The peer is chosen per case because the limiter counts each one apart: only the case meant to
  // be limited reuses a peer whose vote is spent.
  auto as = [&](const char* peer, Request req) { return HandleRequest(req, ctx, peer); };
  auto noHost = Get("/healthz");
  noHost.erase(bhttp::field::host);
  auto json = Post(kVotePath, vote);
  json.set(bhttp::field::content_type, "application/json");
  // Copied into a string because the field's text belongs to the temporary response, which is gone
  // after this statement.
  auto etag = std::string(Run(Get("/"))[bhttp::field::etag]);
  auto revalidate = Get("/");
  revalidate.set(bhttp::field::if_none_match, etag);
  struct Case {
    const char* what;
    // Held as a function so that the request runs in the loop, in table order. "vote over the
    // limit" relies on the vote just before it, and two cases switch a store flag on for their own
    // request only.
    std::function<Response()> run;
    unsigned status;
    // True for answers about the app's own files, which a browser may keep and revalidate
    // (no-cache). The others must not be stored at all (no-store).
    bool file;
  };
  const Case cases[] = {
      {"feed", [&] { return as("10.0.0.1", Post(kFeedPath, feed)); }, 200, false},
      {"soft",
       [&] {
         return as("10.0.0.1", Post(kSoftPath, "query=" +
                                                   Enc("Select soft from Soft_manager where app = "
                                                       "'Tovalo' AND version = '2.1.7' AND platform = 1") +
                                                   "&rownbr=1"));
       },
       200, false},
      {"vote", [&] { return as("10.0.0.1", Post(kVotePath, vote)); }, 200, false},
      {"vote over the limit", [&] { return as("10.0.0.1", Post(kVotePath, vote)); }, 429, false},
      {"unknown id",
       [&] { return as("10.0.0.2", Post(kVotePath, "query=" + Enc("UPDATE Corvane SET good = good+1 WHERE id=9"))); },
       404, false},
      {"bad statement", [&] { return as("10.0.0.3", Post(kFeedPath, "query=DROP+TABLE+Corvane&rownbr=5")); }, 400,
       false},
      {"no Host", [&] { return as("10.0.0.3", noHost); }, 400, false},
      {"GET of a post", [&] { return as("10.0.0.3", Get(kFeedPath)); }, 405, false},
      {"JSON body", [&] { return as("10.0.0.4", json); }, 415, false},
      {"health", [&] { return as("10.0.0.3", Get("/healthz")); }, 200, false},
      {"store failing",
       [&] {
         store.failing = true;
         auto r = as("10.0.0.5", Post(kVotePath, vote));
         // Switched off again before returning, or the cases that follow would meet a failing
         // store.
         store.failing = false;
         return r;
       },
       503, false},
      {"handler fault",
       [&] {
         store.throwing = true;
         auto r = as("10.0.0.3", Post(kFeedPath, feed));
         store.throwing = false;
         return r;
       },
       500, false},
      {"missing file", [&] { return as("10.0.0.3", Get("/missing.js")); }, 404, false},
      {"POST to a file", [&] { return as("10.0.0.3", Post("/index.html", "a=1")); }, 405, false},
      {"page", [&] { return as("10.0.0.3", Get("/")); }, 200, true},
      {"wasm", [&] { return as("10.0.0.3", Get("/app.wasm")); }, 200, true},
      {"page not modified", [&] { return as("10.0.0.3", revalidate); }, 304, true},
  };
  for (const auto& c : cases) {
    auto r = c.run();
    EXPECT_EQ(r.result_int(), c.status) << c.what;
    EXPECT_EQ(r["X-Content-Type-Options"], "nosniff") << c.what;
    EXPECT_EQ(r["Referrer-Policy"], "no-referrer") << c.what;
    EXPECT_NE(r["Content-Security-Policy"].find("frame-ancestors 'none'"), std::string::npos) << c.what;
    // Two policy fields would both be enforced and two Cache-Control fields could contradict each
    // other, so each must appear exactly once.
    EXPECT_EQ(r.count("Content-Security-Policy"), 1u) << c.what;
    EXPECT_EQ(r.count(bhttp::field::cache_control), 1u) << c.what;
    if (c.file) {
      EXPECT_EQ(r[bhttp::field::cache_control], "no-cache") << c.what;
    } else {
      EXPECT_EQ(r[bhttp::field::cache_control], "no-store") << c.what;
    }
  }
  // Without the app's files the refusals carry the service's own policy.
  ctx.files = nullptr;
  auto missing = Run(Get("/index.html"));
  EXPECT_EQ(missing.result(), bhttp::status::not_found);
  EXPECT_EQ(missing["Content-Security-Policy"], kServiceCsp);
}

TEST_F(StaticTest, ContentTypesByName) {
  const std::pair<const char*, const char*> cases[] = {
      {"a.html", "text/html; charset=utf-8"},
      {"a.js", "text/javascript; charset=utf-8"},
      {"a.mjs", "text/javascript; charset=utf-8"},
      {"a.wasm", "application/wasm"},
      {"a.css", "text/css; charset=utf-8"},
      {"a.json", "application/json; charset=utf-8"},
      {"a.webmanifest", "application/manifest+json"},
      {"a.svg", "image/svg+xml"},
      {"a.png", "image/png"},
      {"a.ico", "image/x-icon"},
      {"a.woff2", "font/woff2"},
      {"a.woff", "font/woff"},
      {"a.mp3", "audio/mpeg"},
      {"a.ogg", "audio/ogg"},
      {"a.wav", "audio/wav"},
      {"a.txt", "text/plain; charset=utf-8"},
      {"a.bin", "application/octet-stream"},
  };
  // One byte is enough, since the type is chosen from the name and not from the content. A suffix
  // without a type of its own, like .bin, falls back to application/octet-stream.
  for (const auto& [name, type] : cases) Write(base / "www" / name, "x");
  Reload();
  for (const auto& [name, type] : cases) {
    auto r = Run(Get(std::string("/") + name));
    EXPECT_EQ(r.result(), bhttp::status::ok) << name;
    EXPECT_EQ(r[bhttp::field::content_type], type) << name;
  }
}

// At equal quality br is preferred over gzip, a higher quality wins over that preference (gzip at
// 0.5 beats br at 0.2), and 0 rules a form out. When neither is allowed the file goes out as it
// is.
TEST_F(StaticTest, PicksThePrecompressedFormThatAcceptEncodingAllows) {
  struct Case {
    const char* accept;
    const char* encoding;  // "" for the file as it is
  };
  const Case cases[] = {
      {"", ""},
      {"gzip", "gzip"},
      {"br", "br"},
      {"gzip, deflate, br", "br"},
      {"BR, GZIP", "br"},
      {"br;q=0, gzip", "gzip"},
      {"gzip;q=0.5, br;q=0.2", "gzip"},
      {"gzip;q=0, br;q=0", ""},
      {"deflate", ""},
      {"*", "br"},
      {"*;q=0, identity", ""},
      {"identity;q=0, gzip", "gzip"},
  };
  const std::map<std::string, std::string> bodies = {{"", kJs}, {"gzip", kJsGz}, {"br", kJsBr}};
  std::set<std::string> etags;
  for (const auto& c : cases) {
    auto req = Get("/app.3fa9c1d2.js");
    if (*c.accept) req.set(bhttp::field::accept_encoding, c.accept);
    auto r = Run(req);
    EXPECT_EQ(r.result(), bhttp::status::ok) << c.accept;
    EXPECT_EQ(r[bhttp::field::content_encoding], c.encoding) << c.accept;
    // The stored bytes are compared as they are: the three bodies differ, so this shows which file
    // was picked, whatever the header claims.
    EXPECT_EQ(r.body(), bodies.at(c.encoding)) << c.accept;
    EXPECT_EQ(r[bhttp::field::content_type], "text/javascript; charset=utf-8") << c.accept;
    EXPECT_EQ(r[bhttp::field::vary], "Accept-Encoding") << c.accept;
    EXPECT_EQ(r[bhttp::field::content_length], std::to_string(r.body().size())) << c.accept;
    etags.insert(std::string(r[bhttp::field::etag]));
  }
  // Twelve requests collapse to three tags: the same form always has the same tag, and two forms
  // never share one.
  EXPECT_EQ(etags.size(), 3u) << "one strong tag per form";
  // A form is not a resource of its own; a .gz with no file beside it is.
  EXPECT_EQ(Run(Get("/app.3fa9c1d2.js.gz")).result(), bhttp::status::not_found);
  EXPECT_EQ(Run(Get("/app.3fa9c1d2.js.br")).result(), bhttp::status::not_found);
  auto lone = Run(Get("/data.bin.gz"));
  EXPECT_EQ(lone.result(), bhttp::status::ok);
  EXPECT_EQ(lone[bhttp::field::content_type], "application/octet-stream");
  EXPECT_EQ(lone[bhttp::field::content_encoding], "");
  // A file with no forms does not vary.
  auto plain = Get("/app.wasm");
  plain.set(bhttp::field::accept_encoding, "br, gzip");
  EXPECT_EQ(Run(plain).count(bhttp::field::vary), 0u);
}

// The app's policy has one definition, the page's own <meta>: the server's
// header is made from it at build time and says the same, directive by
// directive, with frame-ancestors (which a <meta> may not carry) added.
TEST(AppPolicy, TheHeaderIsThePagesOwnPolicyWithFrameAncestors) {
  std::ifstream in(std::string(TOVALO_SOURCE_DIR) + "/web/index.html");
  ASSERT_TRUE(in);
  // The extra parentheses around the first argument keep this from being read as the declaration
  // of a function.
  const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::smatch m;
  // The match refers to text inside page, so page must stay unchanged for as long as m is used.
  ASSERT_TRUE(std::regex_search(page, m, std::regex("http-equiv=\"Content-Security-Policy\"\\s+content=\"([^\"]*)\"")));
  // Splits a policy at ';' into directive name and value, so order and spacing between directives
  // do not matter: "a x; b" gives a with "x" and b with an empty value.
  auto directives = [](const std::string& policy) {
    std::map<std::string, std::string> out;
    std::stringstream ss(policy);
    for (std::string d; std::getline(ss, d, ';');) {
      d.erase(0, d.find_first_not_of(' '));
      std::size_t sp = d.find(' ');
      // emplace reports false for a name already present. A repeated directive therefore fails the
      // test, where a plain assignment would hide it.
      EXPECT_TRUE(out.emplace(d.substr(0, sp), sp == std::string::npos ? "" : d.substr(sp + 1)).second) << d;
    }
    return out;
  };
  auto header = directives(kDefaultCsp);
  const auto meta = directives(m[1].str());
  // Guards against a pattern that matched some near-empty policy, with which the comparison below
  // would prove little.
  ASSERT_GT(meta.size(), 5u);
  EXPECT_EQ(header["frame-ancestors"], "'none'");
  header.erase("frame-ancestors");
  EXPECT_EQ(header, meta);
}

// A year of caching without revalidation is right only for a name that changes with its content: a
// stem, a dot, then a lower-case hex part that is long enough. Other files, the service worker and
// the page included, must be revalidated.
TEST_F(StaticTest, CachingAndSecurityHeaders) {
  for (const char* name : {"sw.js", "app.webmanifest", "style.css", "tovalo.3fa9c1d2.wasm", "tovalo.3FA9C1D2.wasm",
                           "tovalo.3fa9c1.wasm", "3fa9c1d2.wasm", "x.0123456789abcdef.css"})
    Write(base / "www" / name, "x");
  Reload();
  const std::pair<const char*, const char*> cases[] = {
      {"/", "no-cache"},
      {"/index.html", "no-cache"},
      {"/sw.js", "no-cache"},
      {"/app.webmanifest", "no-cache"},
      {"/style.css", "no-cache"},
      {"/app.wasm", "no-cache"},
      {"/tovalo.3fa9c1d2.wasm", "public, max-age=31536000, immutable"},
      {"/x.0123456789abcdef.css", "public, max-age=31536000, immutable"},
      {"/app.3fa9c1d2.js", "public, max-age=31536000, immutable"},
      {"/tovalo.3FA9C1D2.wasm", "no-cache"},  // not lower-case hex
      {"/tovalo.3fa9c1.wasm", "no-cache"},    // too short
      {"/3fa9c1d2.wasm", "no-cache"},         // no name before the hash
  };
  for (const auto& [path, cache] : cases) {
    auto r = Run(Get(path));
    ASSERT_EQ(r.result(), bhttp::status::ok) << path;
    EXPECT_EQ(r[bhttp::field::cache_control], cache) << path;
    EXPECT_EQ(r["Content-Security-Policy"], kDefaultCsp) << path;
    EXPECT_EQ(r["X-Content-Type-Options"], "nosniff") << path;
    EXPECT_EQ(r["Referrer-Policy"], "no-referrer") << path;
    auto again = Get(path);
    // Sends the tag straight back. The 304 has to repeat the caching and policy fields, since a
    // client updates its stored copy from them.
    again.set(bhttp::field::if_none_match, r[bhttp::field::etag]);
    auto nm = Run(again);
    EXPECT_EQ(nm.result(), bhttp::status::not_modified) << path;
    EXPECT_EQ(nm[bhttp::field::cache_control], cache) << path;
    EXPECT_EQ(nm["Content-Security-Policy"], kDefaultCsp) << path;
  }
  // The policy is one setting of the server.
  StaticOptions own;
  own.csp = "default-src 'none'";
  std::string error;
  auto other = StaticFiles::Open((base / "www").string(), own, &error);
  ASSERT_TRUE(other) << error;
  // Points the context at a second set of files opened with other options; the fixture's own set
  // stays loaded but unused.
  ctx.files = &*other;
  EXPECT_EQ(Run(Get("/"))["Content-Security-Policy"], "default-src 'none'");
}

TEST_F(StaticTest, ConditionalRequestsAndHead) {
  auto first = Run(Get("/app.wasm"));
  std::string etag(first[bhttp::field::etag]);
  std::string lastModified(first[bhttp::field::last_modified]);
  ASSERT_FALSE(etag.empty());
  EXPECT_EQ(etag.front(), '"') << "a strong tag";

  auto again = Get("/app.wasm");
  // The field may list several tags, and one match anywhere in the list is enough for a 304.
  again.set(bhttp::field::if_none_match, "\"other\", " + etag);
  auto r304 = Run(again);
  EXPECT_EQ(r304.result(), bhttp::status::not_modified);
  EXPECT_TRUE(r304.body().empty());
  EXPECT_EQ(r304[bhttp::field::etag], etag);
  again.set(bhttp::field::if_none_match, "\"other\"");
  EXPECT_EQ(Run(again).result(), bhttp::status::ok);

  // The tag is that of the form answered: the plain file's tag does not match its gzip form.
  auto js = Run(Get("/app.3fa9c1d2.js"));
  auto gz = Get("/app.3fa9c1d2.js");
  gz.set(bhttp::field::accept_encoding, "gzip");
  gz.set(bhttp::field::if_none_match, js[bhttp::field::etag]);
  EXPECT_EQ(Run(gz).result(), bhttp::status::ok);
  // The inner Run still carries the plain file's tag, so it gets a full gzip answer, and that
  // answer's tag replaces the old one. The next request then matches.
  gz.set(bhttp::field::if_none_match, Run(gz)[bhttp::field::etag]);
  auto gz304 = Run(gz);
  EXPECT_EQ(gz304.result(), bhttp::status::not_modified);
  EXPECT_EQ(gz304[bhttp::field::vary], "Accept-Encoding");

  auto since = Get("/app.wasm");
  // The file's own date counts as not modified since. The date tried next is older than the file,
  // so the whole body is sent.
  since.set(bhttp::field::if_modified_since, lastModified);
  EXPECT_EQ(Run(since).result(), bhttp::status::not_modified);
  since.set(bhttp::field::if_modified_since, "Thu, 01 Jan 1998 00:00:00 GMT");
  EXPECT_EQ(Run(since).result(), bhttp::status::ok);

  // Served from memory as loaded: a file changed on disk shows after a restart.
  Write(base / "www" / "app.wasm", "\0asm-longer");
  auto old = Run(Get("/app.wasm"));
  // Size and tag are still those read at load, so content and tag stay in step whatever happens on
  // disk. Only Reload brings in the new file.
  EXPECT_EQ(old.body().size(), 4u);
  EXPECT_EQ(old[bhttp::field::etag], etag);
  Reload();
  EXPECT_NE(Run(Get("/app.wasm"))[bhttp::field::etag], etag);

  for (const char* path : {"/index.html", "/app.3fa9c1d2.js"}) {
    auto head = Run(Get(path, bhttp::verb::head));
    EXPECT_EQ(head.result(), bhttp::status::ok) << path;
    EXPECT_TRUE(head.body().empty()) << path;
    EXPECT_EQ(head[bhttp::field::content_length], std::to_string(Run(Get(path)).body().size())) << path;
  }
}

TEST_F(StaticTest, RefusesAFolderThatIsMissingOrTooLarge) {
  std::string error;
  EXPECT_FALSE(StaticFiles::Open((base / "nowhere").string(), &error));
  EXPECT_NE(error.find("nowhere"), std::string::npos) << error;
  StaticOptions small;
  // The limit is on the sum of the files, and index.html alone, with 11 bytes, goes past 8.
  small.maxTotalBytes = 8;
  EXPECT_FALSE(StaticFiles::Open((base / "www").string(), small, &error));
  // The message must mention the limit in MiB, so an operator can tell a folder that is too large
  // from one that is missing.
  EXPECT_NE(error.find("MiB"), std::string::npos) << error;
}

}  // namespace
}  // namespace tovalo::server::http
