// Storage speed: cached feed, soft lookup and durable votes, on SQLite (a file
// in TMPDIR) and, when TOVALO_TEST_PG_URL is set, on PostgreSQL.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "store/Store.h"

namespace {

using tovalo::server::OpenStore;
using tovalo::server::Store;
using tovalo::server::StoreOptions;
using tovalo::server::VoteKind;

std::string SqlitePath() {
  static const std::string path = [] {
    auto dir = std::filesystem::temp_directory_path() / ("tovalo-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return (dir / "bench.db").string();
  }();
  return path;
}

// One store per engine for the whole run, opened on first use.
Store* StoreFor(bool postgres) {
  static std::mutex mu;
  static std::unique_ptr<Store> stores[2];
  std::lock_guard lk(mu);
  auto& s = stores[postgres];
  if (!s) {
    const char* url = std::getenv("TOVALO_TEST_PG_URL");
    if (postgres && !(url && *url)) return nullptr;
    std::string error;
    s = OpenStore(postgres ? url : SqlitePath(), StoreOptions{}, &error);
    if (!s) std::fprintf(stderr, "open: %s\n", error.c_str());
  }
  return s.get();
}

void Feed(benchmark::State& state) {
  Store* s = StoreFor(state.range(0));
  if (!s) return state.SkipWithError("no PostgreSQL (set TOVALO_TEST_PG_URL)");
  size_t bytes = 0;
  for (auto _ : state) {
    auto r = s->FeedJson("en", 2, 8);
    if (!r) return state.SkipWithError(r.error.c_str());
    bytes += r.value.size();
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void Soft(benchmark::State& state) {
  Store* s = StoreFor(state.range(0));
  if (!s) return state.SkipWithError("no PostgreSQL (set TOVALO_TEST_PG_URL)");
  for (auto _ : state) {
    auto r = s->IsSoft("Tovalo", "2.1.7", 1);
    if (!r) return state.SkipWithError(r.error.c_str());
  }
}

// Each thread waits for its own commit; with many threads SQLite batches them.
void Vote(benchmark::State& state) {
  Store* s = StoreFor(state.range(0));
  if (!s) return state.SkipWithError("no PostgreSQL (set TOVALO_TEST_PG_URL)");
  std::int64_t id = 1 + state.thread_index() % 8;
  for (auto _ : state) {
    auto r = s->Vote(id, VoteKind::Good);
    if (!r) return state.SkipWithError(r.error.c_str());
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(Feed)->ArgName("pg")->Arg(0)->Arg(1)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(Soft)->ArgName("pg")->Arg(0)->Arg(1)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(Vote)->ArgName("pg")->Arg(0)->Arg(1)->Threads(1)->Threads(16)->Threads(64)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
