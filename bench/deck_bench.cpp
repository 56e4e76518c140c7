// Cost of a tap on next, over one whole pass through a category: every
// challenge shown once, from an empty done list to the wrap.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/Engine.h"
#include "game/Components.h"
#include "game/core/GameData.h"
#include "game/core/GameplayManager.h"
#include "platform/fake/FakePlatform.h"
#include "platform/native/HtmlLayout.h"

namespace {

struct Game {
  tovalo::fake::Platform platform;
  tovalo::HtmlLayoutSource layouts{std::string(TOVALO_SOURCE_DIR) + "/layout"};
  tovalo::ComponentRegistry registry;
  std::unique_ptr<tovalo::Engine> engine;
  GameplayManager* gm = nullptr;

  explicit Game(int challenges) {
    GameData::Reset();
    std::string error;
    platform.LoadLanguages(std::string(TOVALO_SOURCE_DIR) + "/i18n", &error);
    RegisterGameComponents(registry);
    engine = std::make_unique<tovalo::Engine>(platform.services(), layouts, registry);
    GameData::PlayerList(std::make_shared<Roster>(Roster{"Ann", "Bob", "Cy", "Dee"}));
    platform.prefs.SetInt("tovalomin", 1);
    platform.prefs.SetInt("tovalomax", 5);
    engine->LoadScreen("Gameplay");
    engine->Frame(0.016);
    gm = GameplayManager::instance;
    platform.web.FailNetwork(0);  // the offline cards fill in until the lists below replace them
    engine->Frame(0.016);
    gm->listChalenge.clear();
    for (int i = 0; i < challenges; ++i)
      gm->listChalenge.push_back({i + 1, i % 5, "Title", "{Player1} drinks {sips} sip(s) with {Player2}"});
    gm->listDuelChalenge.clear();
    for (int i = 0; i < challenges / 10 + 2; ++i)
      gm->listDuelChalenge.push_back({challenges + i + 1, 1, "Duel", "<b>{Player1}</b> vs <b>{Player2}</b>"});
    gm->currentduelcount = 0;
    gm->duelturn = 4;
  }

  // Starts a pass over from an empty done list.
  void Reset() {
    gm->resetIdDone();
    gm->resetDuelIdDone();
    gm->chalengecount = 0;
    platform.log.Clear();
  }

  void Tap() {
    engine->Frame(0.6);  // the card is back on screen
    gm->clickNext();
  }
};

void BM_PassThroughCategory(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Game game(n);
  for (auto _ : state) {
    state.PauseTiming();
    game.Reset();
    state.ResumeTiming();
    // Normal cards fill the pass; duel cards come in between.
    while (game.gm->CountListQuestionDone() < n) game.Tap();
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["ns_per_tap"] = benchmark::Counter(
      static_cast<double>(n) * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_PassThroughCategory)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
