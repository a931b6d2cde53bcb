// The machine's arithmetic: evaluating a window, one spin's decision, the stop draws with and
// without the game's way to its random source, the exact pay table, simulated play.
#include <benchmark/benchmark.h>

#include <vector>

#include "Scripts/Game.h"
#include "Scripts/MachineMath.h"
#include "platform/Platform.h"
#include "platform/Random.h"

namespace {
// Installs seeded draws for a benchmark's scope.
struct Draws {
    SeededRandom random;
    Platform p;
    Platform* previous;
    explicit Draws(uint64_t seed = 1) : random(seed) {
        p.random = &random;
        previous = InstallPlatform(&p);
    }
    ~Draws() { InstallPlatform(previous); }
};

// Windows of random stops, many enough that the branch predictor cannot learn them.
std::vector<Window> RandomWindows(const Game& g, size_t n) {
    SeededRandom r(7);
    std::vector<Window> out(n);
    for (Window& w : out)
        for (size_t k = 0; k < 3; ++k) w[k] = Game::WindowOf(g.REEL[k], r.Range(0, 26));
    return out;
}
}  // namespace

// Game::GetWin on one window, for 1 and for 9 bet lines.
static void BM_GetWin(benchmark::State& state) {
    Game g;
    g.BuildTables();
    const int bet = static_cast<int>(state.range(0));
    const auto windows = RandomWindows(g, 4096);
    size_t i = 0;
    for (auto _ : state) {
        g._win = 0;
        g._winPayline = {};
        g.GetWin(windows[i++ & 4095], bet);
        benchmark::DoNotOptimize(g._win);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetWin)->ArgName("lines")->Arg(1)->Arg(9);

// One spin's decision and evaluation: bet taken, lucky decided, stops drawn, window paid.
static void BM_TakeBetAndDraw(benchmark::State& state) {
    Draws draws;
    Game g;
    g.BuildTables();
    g._bet = static_cast<int32_t>(state.range(0));
    g._spinCount = 100;
    g._credit = 1'000'000'000'000LL;
    for (auto _ : state) {
        g.TakeBetAndDraw();
        g._credit += g._win;
        benchmark::DoNotOptimize(g._win);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TakeBetAndDraw)->ArgName("bet")->Arg(1)->Arg(9);

// One stop draw as the game makes it (two draws through Game::Rng(), i.e. Ctx().random, and
// the virtual Range) ...
static void BM_ChooseStopThroughGame(benchmark::State& state) {
    Draws draws;
    Game g;
    g.BuildTables();
    for (auto _ : state) benchmark::DoNotOptimize(g.ChooseStop(0, false));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChooseStopThroughGame);

// ... and the same two draws on a Random reference held by the caller (still virtual), so the
// difference is the game's lookup of its random source.
static void BM_SameDrawsDirect(benchmark::State& state) {
    SeededRandom r(1);
    Random& random = r;
    for (auto _ : state) {
        const bool any = random.Range(0, 100) < 35;
        benchmark::DoNotOptimize(any ? random.Range(0, 26) : random.Range(2, 25));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SameDrawsDirect);

// The exact pay table: every stop draw path walked, 26^3 windows through GetWin for 9 bets.
static void BM_ComputePar(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(machine_math::ComputePar());
}
BENCHMARK(BM_ComputePar)->Unit(benchmark::kMillisecond);

// velmora-math simulate's session loop, per spin (bet 9, and Max Bet with bonuses).
static void BM_Simulate(benchmark::State& state) {
    machine_math::SimOptions o;
    o.spins = 1'000'000;
    o.maxBet = state.range(0) != 0;
    o.bonuses = o.maxBet;
    for (auto _ : state) {
        const auto r = machine_math::Simulate(o);
        benchmark::DoNotOptimize(r.all.pay);
        ++o.seed;
    }
    state.SetItemsProcessed(state.iterations() * o.spins);
}
BENCHMARK(BM_Simulate)->ArgName("max_bet")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
