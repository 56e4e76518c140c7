// The operator commands, run as the real binary.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <thread>

#include "store_support.h"

namespace tovalo::server {
namespace {

// Runs the server binary as a child process for each operator command and checks its exit code,
// standard output and standard error. Run gathers these into one of these records, whose code
// stays -1 unless the command exits by itself. The tests chain commands through database files in
// the fixture's temporary folder, so what one command stores the next must be able to read. One
// test also opens the store directly to cast votes between commands.
struct Outcome {
  int code = -1;
  std::string out, err;
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class Cli : public ::testing::Test {
 protected:
  // Takes args by value because it puts the binary's path in front. Each call reuses the same two
  // output files, so the text is copied into the result before returning.
  Outcome Run(std::vector<std::string> args) {
    std::string outPath = (dir_.path() / "out").string(), errPath = (dir_.path() / "err").string();
    args.insert(args.begin(), TOVALO_SERVER_BIN);
    pid_t pid = fork();
    if (pid == 0) {
      // Truncating matters, since a shorter output would otherwise keep the tail of the previous
      // run.
      int o = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      int e = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(o, 1);
      dup2(e, 2);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      // Leaves without running the test program's exit handlers in the forked copy; 127 then shows
      // up as the command's exit code.
      _exit(127);
    }
    Outcome r;
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Polls instead of blocking, so that a command that never ends, such as a serve that wrongly
    // starts, can be stopped after 60 seconds.
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid, SIGKILL);
        // Collects the killed child so that no zombie remains. The result then goes back with code
        // -1 and empty texts.
        waitpid(pid, &status, 0);
        // The binary sits at index 0, so index 1 is the command name.
        ADD_FAILURE() << "command did not end: " << args[1];
        return r;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = Slurp(outPath);
    r.err = Slurp(errPath);
    return r;
  }

  std::string Path(const char* name) { return (dir_.path() / name).string(); }

  // The temporary stream closes at the end of the statement, so the file is complete before a
  // command reads it.
  void Write(const char* name, const std::string& text) { std::ofstream(Path(name), std::ios::binary) << text; }

  testing::TempDir dir_;
};

// Code 2 means the command line was wrong, 1 means the command was understood but failed, and 0 is
// expected for help. A missing input file therefore gives 1, while giving no file at all gives 2.
TEST_F(Cli, UsageAndRuntimeErrorsHaveTheirExitCodes) {
  Write("ok.json", R"([{"title":"t","question":"q"}])");
  Write("bad.json", R"([{"title":"t"}])");
  const std::string db = Path("cli.db");
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* inErr;  // expected in stderr
  };
  const std::vector<Case> cases = {
      {{"import", "--db", db}, 2, "no file given"},
      {{"import", "--db", db, "--category", "9", Path("ok.json")}, 2, "--category"},
      {{"import", "--db", db, "--format", "xml", Path("ok.json")}, 2, "--format"},
      {{"import", "--db", db, "--bogus", Path("ok.json")}, 2, "unknown option --bogus"},
      {{"import", "--db"}, 2, "needs a value"},
      {{"import", "--db", db, Path("missing.json")}, 1, "cannot open"},
      {{"import", "--db", db, "--lang", "en", "--category", "1", Path("bad.json")}, 1, "no \"question\""},
      {{"import", "--db", db, Path("ok.json")}, 1, "no language"},
      {{"export", "--db", dir_.path().string()}, 1, "cannot open"},
      {{"soft", "--db", db}, 2, "list or set"},
      {{"soft", "--db", db, "set", "Tovalo", "2.1.7", "one", "soft"}, 2, "PLATFORM"},
      {{"soft", "--db", db, "set", "Tovalo", "2.1.7", "1", "maybe"}, 2, "normal or soft"},
      {{"stats", "--db", db, "--limit", "0"}, 2, "--limit"},
      {{"migrate", "--db", db, "extra"}, 2, "unexpected argument"},
      // serve reads its options with the same parser; ranges come from one table.
      {{"serve"}, 2, "--db is required"},
      {{"serve", "--db", db, "--bogus"}, 2, "unknown option --bogus"},
      {{"serve", "--db", db, "--threads", "0"}, 2, "--threads takes a whole number from 1 to 256, not '0'"},
      {{"serve", "--db", db, "--body-limit=12"}, 2, "--body-limit takes a whole number from 1024 to"},
      {{"serve", "--db", db, "--soft-when-unknown", "maybe"}, 2, "yes or no"},
      {{"serve", "--db", db, "--listen"}, 2, "needs a value"},
      {{"serve", "--db", db, "--static", Path("no-such-folder")}, 1, "not a readable directory"},
  };
  for (const auto& c : cases) {
    auto r = Run(c.args);
    std::string all;
    for (const auto& a : c.args) all += a + " ";
    EXPECT_EQ(r.code, c.code) << all << "\n" << r.err;
    // Checks a fragment of the message too, because many different mistakes share one exit code.
    EXPECT_NE(r.err.find(c.inErr), std::string::npos) << all << "\n" << r.err;
  }
  for (const char* cmd : {"import", "export", "soft", "stats", "migrate", "serve"}) {
    auto r = Run({cmd, "--help"});
    EXPECT_EQ(r.code, 0) << cmd;
    // Help goes to standard output and must begin with the usage line, not merely contain it.
    EXPECT_EQ(r.out.rfind("usage: tovalo-server ", 0), 0u) << cmd;
    EXPECT_NE(r.out.find("--db"), std::string::npos) << cmd;
  }
}

TEST_F(Cli, ImportTwiceThenExportRoundTrips) {
  const std::string a = Path("a.db"), b = Path("b.db");
  ASSERT_EQ(Run({"migrate", "--db", a, "--no-seed"}).code, 0);
  ASSERT_EQ(Run({"migrate", "--db", b, "--no-seed"}).code, 0);
  // Covers CSV quoting: the first question holds a comma and doubled quotes, so it is one field
  // ending in "cheers" with single quotes around the word.
  Write("cards.csv", "title,question,colortemp,players\nA,\"drink {sips} sip(s), then \"\"cheers\"\"\",2,3\nB,q,0,2\n");
  // This file names its own category, 2, while the command below passes 1. The card is later found
  // under 2, so the file's value wins.
  Write("more.json", R"({"lang":"en","category":2,"challenges":[{"title":"C","question":"\u00e9"}]})");

  auto first = Run({"import", "--db", a, "--lang", "en", "--category", "1", Path("cards.csv"), Path("more.json")});
  ASSERT_EQ(first.code, 0) << first.err;
  // Two CSV rows and one JSON card make three.
  EXPECT_NE(first.out.find("3 new"), std::string::npos) << first.out;
  auto exported = Run({"export", "--db", a});
  ASSERT_EQ(exported.code, 0) << exported.err;

  auto second = Run({"import", "--db", a, "--lang", "en", "--category", "1", Path("cards.csv"), Path("more.json")});
  ASSERT_EQ(second.code, 0) << second.err;
  EXPECT_NE(second.out.find("0 new"), std::string::npos) << second.out;
  // Comparing whole exports also catches changed fields, which the "0 new" count would not show.
  EXPECT_EQ(Run({"export", "--db", a}).out, exported.out) << "a second import changed something";

  // What export writes, import reads: a second database ends up the same.
  ASSERT_EQ(Run({"export", "--db", a, "--output", Path("dump.json")}).code, 0);
  // Neither language nor category is given, so the dump must carry both for every card.
  ASSERT_EQ(Run({"import", "--db", b, Path("dump.json")}).code, 0);
  EXPECT_EQ(Run({"export", "--db", b}).out, exported.out);

  auto onlyCat2 = Run({"export", "--db", a, "--category", "2"});
  EXPECT_NE(onlyCat2.out.find("\"C\""), std::string::npos);
  // Card A came from the CSV with category 1, so its absence shows that the filter works.
  EXPECT_EQ(onlyCat2.out.find("\"A\""), std::string::npos);
}

TEST_F(Cli, SoftAndStats) {
  const std::string db = Path("s.db");
  ASSERT_EQ(Run({"migrate", "--db", db, "--no-seed"}).code, 0);
  ASSERT_EQ(Run({"soft", "--db", db, "set", "Tovalo", "2.1.7", "1", "normal"}).code, 0);
  ASSERT_EQ(Run({"soft", "--db", db, "set", "Tovalo", "2.1.8", "1", "soft"}).code, 0);
  auto list = Run({"soft", "--db", db, "list"});
  ASSERT_EQ(list.code, 0);
  // The match includes the column spacing, so changing the layout of the list breaks this line.
  EXPECT_NE(list.out.find("2.1.7        1        normal"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("2.1.8        1        soft"), std::string::npos) << list.out;

  // Loved is written first, so the later expectation of Hated first cannot be met by import order.
  Write("c.json", R"([{"title":"Loved","question":"a"},{"title":"Hated","question":"b"}])");
  ASSERT_EQ(Run({"import", "--db", db, "--lang", "en", "--category", "0", Path("c.json")}).code, 0);
  {
    std::string error;
    // The surrounding block ends the life of s before the stats command opens the same database.
    auto s = OpenStore(db, {}, &error);
    ASSERT_TRUE(s) << error;
    for (const auto& r : s->Export(std::nullopt, std::nullopt).value)
      ASSERT_TRUE(s->Vote(r.id, r.title == "Loved" ? VoteKind::Good : VoteKind::Bad));
  }
  auto stats = Run({"stats", "--db", db});
  ASSERT_EQ(stats.code, 0) << stats.err;
  auto hated = stats.out.find("Hated"), loved = stats.out.find("Loved");
  ASSERT_NE(hated, std::string::npos);
  ASSERT_NE(loved, std::string::npos);
  EXPECT_LT(hated, loved) << "least liked first\n" << stats.out;
  auto limited = Run({"stats", "--db", db, "--limit", "1"});
  // With a limit of 1 only the first row, Hated, may remain.
  EXPECT_EQ(limited.out.find("Loved"), std::string::npos) << limited.out;
}

// Leaves out --no-seed, unlike the other tests. Nothing is imported here, so the "{Player1}" found
// in category 3 can only come from seeding.
TEST_F(Cli, MigrateReportsTheVersionAndSeedsOnlyNewDatabases) {
  const std::string db = Path("m.db");
  auto r = Run({"migrate", "--db", db});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("schema version "), std::string::npos);
  auto exported = Run({"export", "--db", db, "--category", "3"});
  EXPECT_NE(exported.out.find("{Player1}"), std::string::npos) << "new database seeded";
}

}  // namespace
}  // namespace tovalo::server
