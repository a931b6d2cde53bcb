// Start-up against its yardstick: `velmora --headless --frames 1` on a first launch and the
// trivial SDL2 program that opens the same kind of window and presents one frame
// (velmora-trivial-window --headless), spawned in turn in every iteration, each to its exit.
// ratio = the game's median wall time over the trivial program's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BenchSupport.h"

namespace {
double MedianOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}
}  // namespace

static void BM_StartupVsTrivialWindow(benchmark::State& state) {
    const std::string game = bench::GameBinary();
    const std::string trivial = VELMORA_TRIVIAL_WINDOW_BINARY;
    std::vector<double> g, t, gcpu;
    for (auto _ : state) {
        bench::TempDir fresh;
        const bench::ProcessRun a = bench::RunProcess({game, "--headless", "--frames", "1", "--data-dir", fresh.path()});
        const bench::ProcessRun b = bench::RunProcess({trivial, "--headless", "640", "1136"});
        if (a.exitCode != 0 || b.exitCode != 0) {
            state.SkipWithError("a program failed to start");
            return;
        }
        g.push_back(a.wallSeconds);
        gcpu.push_back(a.cpuSeconds);
        t.push_back(b.wallSeconds);
        state.SetIterationTime(a.wallSeconds);
    }
    state.counters["game_ms"] = 1000 * MedianOf(g);
    state.counters["game_cpu_ms"] = 1000 * MedianOf(gcpu);
    state.counters["trivial_ms"] = 1000 * MedianOf(t);
    state.counters["ratio"] = MedianOf(g) / MedianOf(t);
}
BENCHMARK(BM_StartupVsTrivialWindow)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);
