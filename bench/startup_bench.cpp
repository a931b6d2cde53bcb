// Start-up against its yardstick: `velmora --headless --frames 1 --verbose` on a first launch and
// the trivial SDL2 program that opens the same kind of window and presents one frame
// (velmora-trivial-window --headless --verbose), spawned in turn in every iteration. Each says
// "first frame drawn" on stderr when its frame is drawn; both are timed from the spawn to that
// line and to their exit.
// ratio = the game's median time to its first frame over the trivial program's;
// exit_ratio = the same for the whole run, spawn to exit.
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
    const std::string mark = "first frame drawn";
    std::vector<double> g, t, gFirst, tFirst, gcpu;
    for (auto _ : state) {
        bench::TempDir fresh;
        const bench::ProcessRun a =
            bench::RunProcess({game, "--headless", "--frames", "1", "--verbose", "--data-dir", fresh.path()}, false, mark);
        const bench::ProcessRun b = bench::RunProcess({trivial, "--headless", "--verbose", "640", "1136"}, false, mark);
        if (a.exitCode != 0 || b.exitCode != 0 || a.markSeconds == 0 || b.markSeconds == 0) {
            state.SkipWithError("a program failed to start");
            return;
        }
        g.push_back(a.wallSeconds);
        gFirst.push_back(a.markSeconds);
        gcpu.push_back(a.cpuSeconds);
        t.push_back(b.wallSeconds);
        tFirst.push_back(b.markSeconds);
        state.SetIterationTime(a.markSeconds);
    }
    state.counters["game_first_ms"] = 1000 * MedianOf(gFirst);
    state.counters["trivial_first_ms"] = 1000 * MedianOf(tFirst);
    state.counters["ratio"] = MedianOf(gFirst) / MedianOf(tFirst);
    state.counters["game_exit_ms"] = 1000 * MedianOf(g);
    state.counters["game_cpu_ms"] = 1000 * MedianOf(gcpu);
    state.counters["trivial_exit_ms"] = 1000 * MedianOf(t);
    state.counters["exit_ratio"] = MedianOf(g) / MedianOf(t);
}
BENCHMARK(BM_StartupVsTrivialWindow)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);
