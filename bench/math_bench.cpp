// The machine's arithmetic: evaluating a window, one spin's decision, the stop draws with and
// without the game's way to its random source, the exact pay table, simulated play.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

#include "Scripts/Game.h"
#include "Scripts/MachineMath.h"
#include "bench/limit/LimitTables.h"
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
std::vector<Window> RandomWindows(size_t n) {
    SeededRandom r(7);
    std::vector<Window> out(n);
    for (Window& w : out)
        for (size_t k = 0; k < 3; ++k) w[k] = Machine::WindowOf(Machine::STRIPS[k], r.Range(0, 26));
    return out;
}
}  // namespace

// The game's evaluation of one window (Machine::Evaluate, line slots filled), for 1 and for 9
// bet lines.
static void BM_GetWin(benchmark::State& state) {
    const int bet = static_cast<int>(state.range(0));
    const auto windows = RandomWindows(4096);
    Machine::Outcome out;
    size_t i = 0;
    for (auto _ : state) {
        Machine::Evaluate(windows[i++ & 4095], bet, out);
        benchmark::DoNotOptimize(out.win);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetWin)->ArgName("lines")->Arg(1)->Arg(9);

// One spin's decision and evaluation: bet taken, lucky decided, stops drawn, window paid.
static void BM_TakeBetAndDraw(benchmark::State& state) {
    Draws draws;
    Game g;
    g.player.Change([&](Player::State& s) {
        s.bet = static_cast<int32_t>(state.range(0));
        s.spinCount = 100;
        s.credit = 1'000'000'000'000LL;
    });
    for (auto _ : state) {
        g.TakeBetAndDraw();
        g.player.Change([&](Player::State& s) { s.credit += g.spin.win; });
        benchmark::DoNotOptimize(g.spin.win);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TakeBetAndDraw)->ArgName("bet")->Arg(1)->Arg(9);

// One stop draw as the game makes it (two draws through CurrentPlatform().random, as Game::Rng()
// finds it, and the virtual Range) ...
static void BM_ChooseStopThroughGame(benchmark::State& state) {
    Draws draws;
    for (auto _ : state) benchmark::DoNotOptimize(Machine::ChooseStop(*CurrentPlatform().random, 0, false, 0));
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

// The exact pay table as velmora-math par computes it: closed-form stop distributions, 26^3
// windows through Game::EvaluateWindow for 9 bets ...
static void BM_ComputePar(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(machine_math::ComputePar());
}
BENCHMARK(BM_ComputePar)->Unit(benchmark::kMillisecond);

// ... and the long way, its check: every stop draw path walked, every window through GetWin.
static void BM_ComputeParByEnumeration(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(machine_math::ComputeParByEnumeration());
}
BENCHMARK(BM_ComputeParByEnumeration)->Unit(benchmark::kMillisecond);

// The yardstick of par: one bare pass over the 26^3 windows, each weighed by the closed-form
// stop distributions and paid from the whole-spin table, for every bet and both kinds of spin
// (ev, second moment, hit; the tables made beforehand). ComputePar does this and the kinds of
// win, from the line rules, tables included.
static void BM_ParYardstick(benchmark::State& state) {
    std::vector<int> bets;
    for (int b = 1; b <= 9; ++b) bets.push_back(b);
    const machine_math::SpinPayTable pays(bets);
    const machine_math::StopDistribution dist[2] = {machine_math::StopsInClosedForm(false),
                                                    machine_math::StopsInClosedForm(true)};
    for (auto _ : state) {
        double acc[10][2][3] = {};
        for (int i0 = 0; i0 < 26; ++i0)
            for (int i1 = 0; i1 < 26; ++i1)
                for (int i2 = 0; i2 < 26; ++i2) {
                    const double w[2] = {dist[0].P(i0, i1, i2), dist[1].P(i0, i1, i2)};
                    for (int bet = 1; bet <= 9; ++bet) {
                        const double pay = pays.Pay(bet, i0, i1, i2);
                        for (int t = 0; t < 2; ++t) {
                            acc[bet][t][0] += w[t] * pay;
                            acc[bet][t][1] += w[t] * pay * pay;
                            if (pay > 0) acc[bet][t][2] += w[t];
                        }
                    }
                }
        benchmark::DoNotOptimize(acc);
    }
}
BENCHMARK(BM_ParYardstick)->Unit(benchmark::kMillisecond);

namespace {
double SecondsOf(auto&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}
}  // namespace

// simulate (one stream, bet 9) against the hand-written limit loop doing the same work, in turn
// in every iteration; the figures must agree bit for bit. ratio = simulate's spins per second
// over the loop's (medians of the iterations). table:1 the loop looks a spin's pay up once,
// table:0 it adds nine line lookups.
static void BM_SimulateVsLimitLoop(benchmark::State& state) {
    const bool spinTable = state.range(0) != 0;
    const limit_loop::Tables t(9);
    machine_math::SimOptions o;
    o.spins = 2'000'000;
    o.bet = 9;
    std::vector<double> sim, loop;
    for (auto _ : state) {
        machine_math::SimResult r;
        limit_loop::Result l;
        const double a = SecondsOf([&] { r = machine_math::Simulate(o); });
        const double b = SecondsOf([&] { l = t.Run(o.spins, o.seed, o.bet, spinTable); });
        if (!limit_loop::SameFigures(l, r)) {
            state.SkipWithError("the limit loop and simulate disagree");
            return;
        }
        sim.push_back(static_cast<double>(o.spins) / a);
        loop.push_back(static_cast<double>(o.spins) / b);
        ++o.seed;
    }
    state.counters["simulate_Mspins_s"] = Median(sim) / 1e6;
    state.counters["limit_Mspins_s"] = Median(loop) / 1e6;
    state.counters["ratio"] = Median(sim) / Median(loop);
}
BENCHMARK(BM_SimulateVsLimitLoop)->ArgName("table")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(15);

// simulate on N threads against one thread, sessions of 10^6 spins, in turn in every
// iteration: scaling = (spins per second on N threads / N) / spins per second on one. On a
// machine others share, wall time counts the cores they hold; cpu_scaling (CPU time a spin on
// one thread over that on N) shows what the threads cost each other.
static void BM_SimulateThreadScaling(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    machine_math::SimOptions o;
    o.bet = 9;
    o.chunk = 1'000'000;
    std::vector<double> one, many, cpu;
    auto cpuSeconds = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    };
    for (auto _ : state) {
        o.threads = 1;
        o.spins = 8 * o.chunk;
        double c0 = cpuSeconds();
        const double a = SecondsOf([&] { benchmark::DoNotOptimize(machine_math::Simulate(o).all.pay); });
        const double cpuOne = (cpuSeconds() - c0) / static_cast<double>(o.spins);
        one.push_back(static_cast<double>(o.spins) / a);
        o.threads = n;
        o.spins = 8 * o.chunk * n;
        c0 = cpuSeconds();
        const double b = SecondsOf([&] { benchmark::DoNotOptimize(machine_math::Simulate(o).all.pay); });
        const double cpuMany = (cpuSeconds() - c0) / static_cast<double>(o.spins);
        many.push_back(static_cast<double>(o.spins) / b);
        cpu.push_back(cpuOne / cpuMany);
        ++o.seed;
    }
    state.counters["one_thread_Mspins_s"] = Median(one) / 1e6;
    state.counters["threads_Mspins_s"] = Median(many) / 1e6;
    state.counters["scaling"] = Median(many) / n / Median(one);
    state.counters["cpu_scaling"] = Median(cpu);
}
BENCHMARK(BM_SimulateThreadScaling)
    ->ArgName("threads")
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);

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
