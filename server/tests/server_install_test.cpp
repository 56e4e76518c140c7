// The installed tree on its own: `cmake --install` into a temp prefix (with a
// sample web app), then the installed binary run from an unrelated working
// folder seeds a new SQLite database from share/tovalo/content and serves
// share/tovalo/web by default.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A file that does not exist yet reads as empty text. The polling loop below counts on that while
// the server is still starting.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Runs argv in dir with stdout and stderr to files; returns the child's pid.
pid_t Spawn(const std::vector<std::string>& args, const fs::path& dir, const fs::path& out) {
  // From here two processes run this code: fork returns 0 in the child and the child's pid in the
  // parent.
  pid_t pid = ::fork();
  if (pid == 0) {
    // _Exit leaves without running exit handlers or flushing buffers copied from the parent, so
    // the child cannot repeat test output. 126 stands for a failed setup here, 127 below for a
    // program that could not be started.
    if (::chdir(dir.c_str()) != 0) std::_Exit(126);
    if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen((out.string() + ".err").c_str(), "w", stderr))
      std::_Exit(126);
    // execv wants an array of writable char pointers. They point into args, which stays alive
    // until the new program replaces this one.
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    // execv finds the end of the list by this null pointer.
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    // Reached only when execv failed, since on success it does not return.
    std::_Exit(127);
  }
  return pid;
}

// Blocks until the child ends and reaps it. Gives the exit code, for instance 127 from Spawn, or
// -1 if a signal ended the child.
int Wait(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One request on its own connection; the whole answer as text.
std::string Exchange(int port, const std::string& request) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // A server that stops answering ends the read after 5 seconds without data, so the test fails on
  // a short answer instead of hanging.
  timeval tv{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  // The answer is read only if the whole request went out in one send; otherwise the result stays
  // empty. MSG_NOSIGNAL turns a closed connection into an error instead of a SIGPIPE that would
  // kill the test.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
    char buf[8192];
    // Reads until the server closes, without looking at Content-Length. Requests must therefore
    // say "Connection: close", or the loop ends only at the timeout.
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) answer.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return answer;
}

// The body starts 4 characters after the first blank line: "HTTP/1.1 200 OK\r\n\r\nhi" gives "hi".
// An answer without a complete head gives empty text.
std::string Body(const std::string& answer) {
  auto p = answer.find("\r\n\r\n");
  return p == std::string::npos ? std::string() : answer.substr(p + 4);
}

// Gives the test its own folder with a sample app and an empty working folder, and makes sure the
// server is gone before the folder is removed.
class InstalledTree : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folders.
    root = fs::temp_directory_path() / ("tovalo-install-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "app");
    fs::create_directories(root / "elsewhere");
    std::ofstream(root / "app" / "index.html") << "<!doctype html><p>installed app</p>";
    // Plain text, not real gzip data: it differs from index.html so that the test can tell which
    // of the two files was served.
    std::ofstream(root / "app" / "index.html.gz") << "gz-form";
  }
  void TearDown() override {
    // server is -1 until Spawn sets it. The check matters because kill with pid -1 would signal
    // every process this user may signal.
    if (server > 0) {
      ::kill(server, SIGKILL);
      Wait(server);
    }
    fs::remove_all(root);
  }
  fs::path root;
  pid_t server = -1;
};

TEST_F(InstalledTree, SeedsANewDatabaseAndServesTheAppFromAnyFolder) {
  const fs::path prefix = root / "prefix";
  // -P runs the build tree's install script, so nothing is configured anew. CMake requires the -D
  // values to stand before -P. The component keeps the installation to the server's part.
  pid_t install = Spawn(
      {TOVALO_CMAKE_COMMAND, "-DCMAKE_INSTALL_PREFIX=" + prefix.string(), "-DCMAKE_INSTALL_COMPONENT=server",
       "-DTOVALO_APP_DIR=" + (root / "app").string(), "-P", std::string(TOVALO_BUILD_DIR) + "/cmake_install.cmake"},
      root, root / "install.out");
  // The installation must have ended before its files are looked at; its output is shown if it
  // failed.
  ASSERT_EQ(Wait(install), 0) << ReadFile(root / "install.out") << ReadFile(root / "install.out.err");
  const fs::path bin = prefix / "bin" / "tovalo-server";
  ASSERT_TRUE(fs::exists(bin));
  EXPECT_TRUE(fs::is_directory(prefix / "share" / "tovalo" / "content" / "en"));
  EXPECT_TRUE(fs::exists(prefix / "share" / "tovalo" / "web" / "index.html"));
  // A language only the installed tree has tells its seed apart from the source tree's.
  fs::create_directories(prefix / "share" / "tovalo" / "content" / "xx");
  std::ofstream(prefix / "share" / "tovalo" / "content" / "xx" / "category-0.json")
      << R"([{"title": "Installed", "question": "{Player1}, only here.", "colortemp": 0, "players": 2}])";

  // No content/ and no web folder where it runs: only the installed tree has them.
  server = Spawn({bin.string(), "serve", "--listen", "127.0.0.1:0", "--db", "new.db", "--no-access-log"},
                 root / "elsewhere", root / "server.out");
  // The server is told to listen on port 0, which lets the system pick a free port. The real
  // number has to be read from its output.
  int port = 0;
  for (auto until = std::chrono::steady_clock::now() + 30s; port == 0 && std::chrono::steady_clock::now() < until;) {
    std::string out = ReadFile(root / "server.out");
    auto p = out.find("listening on 127.0.0.1:");
    if (p != std::string::npos && out.find('\n', p) != std::string::npos)
      port = std::atoi(out.c_str() + p + std::strlen("listening on 127.0.0.1:"));
    else
      std::this_thread::sleep_for(20ms);
  }
  ASSERT_NE(port, 0) << ReadFile(root / "server.out.err");
  // The relative path given with --db is resolved in the folder the server was started in.
  EXPECT_TRUE(fs::exists(root / "elsewhere" / "new.db"));

  // Asks for language xx, category 0 and up to 9 players. The added card needs 2 and names neither
  // language nor category itself, so both have to come from the folder and the file name.
  std::string body =
      "query=SELECT+id%2C+colortemp%2C+title%2C+question+FROM+Corvane+WHERE+lang+%3D+%27xx%27+AND+category+%3D+0+"
      "AND+players+%3C%3D+9&rownbr=5";
  std::string feed = Exchange(port,
                              "POST /QARN/getcontentjson.php HTTP/1.1\r\nHost: t\r\nConnection: close\r\n"
                              "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                                  std::to_string(body.size()) + "\r\n\r\n" + body);
  auto json = nlohmann::json::parse(Body(feed), nullptr, false);
  ASSERT_TRUE(json.is_array()) << feed;
  ASSERT_EQ(json.size(), 1u) << "the new database is seeded from share/tovalo/content: " << feed;
  EXPECT_EQ(json[0]["title"], "Installed");

  std::string page = Exchange(port, "GET / HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n");
  // "HTTP/1.1 200" is 12 characters long, so the reason phrase after it does not matter.
  EXPECT_EQ(page.substr(0, 12), "HTTP/1.1 200") << page;
  EXPECT_EQ(Body(page), "<!doctype html><p>installed app</p>");
  std::string gz = Exchange(port, "GET / HTTP/1.1\r\nHost: t\r\nAccept-Encoding: gzip\r\nConnection: close\r\n\r\n");
  // With gzip accepted, the bytes of index.html.gz must arrive as they are on disk.
  EXPECT_EQ(Body(gz), "gz-form");
}

}  // namespace
