// Start-up against its yardstick: `velmora --headless --frames 1 --verbose` on a first launch and
// the trivial SDL2 program that opens the same kind of window and presents one frame with the
// software renderer (velmora-trivial-window --headless --verbose), spawned in turn in every
// iteration. Each says "first frame drawn" on stderr when its frame is drawn; both are timed from
// the spawn to that line and to their exit, and their peak resident memory taken.
// ratio = the game's median time to its first frame over the trivial program's;
// exit_ratio = the same for the whole run, spawn to exit; *_peak_mb: medians of peak memory.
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

// window = 0: headless, both on SDL's offscreen driver with the software renderer; 1: real
// windows on the display, of the size the game's takes there, the game choosing its renderer as it
// does for a player (its cache directory kept from run to run, so the runs after the first find
// its answer about OpenGL) and the trivial program drawing with the software renderer.
static void BM_StartupVsTrivialWindow(benchmark::State& state) {
    const bool window = state.range(0) != 0;
    if (window && !bench::HaveDisplay()) {
        state.SkipWithError("no display: run under Xvfb, e.g. Xvfb :5 -screen 0 1280x1200x24 & DISPLAY=:5 ...");
        return;
    }
    const std::string game = bench::GameBinary();
    const std::string trivial = VELMORA_TRIVIAL_WINDOW_BINARY;
    const std::string mark = "first frame drawn";
    std::vector<double> g, t, gFirst, tFirst, gcpu, gRss, tRss;
    bench::TempDir cache;
    for (auto _ : state) {
        bench::TempDir fresh;
        std::vector<std::string> a = window ? bench::WindowChildEnv() : std::vector<std::string>{};
        std::vector<std::string> b = a;
        a.insert(a.end(),
                 {game, "--frames", "1", "--verbose", "--data-dir", fresh.path(), "--cache-dir", cache.path()});
        b.insert(b.end(), {trivial, "--verbose"});
        if (!window) {
            a.insert(a.begin() + 1, "--headless");
            b.insert(b.end(), {"--headless", "640", "1136"});
        }
        const bench::ProcessRun ga = bench::RunProcess(a, false, mark);
        const bench::ProcessRun tb = bench::RunProcess(b, false, mark);
        if (ga.exitCode != 0 || tb.exitCode != 0 || ga.markSeconds == 0 || tb.markSeconds == 0) {
            state.SkipWithError("a program failed to start");
            return;
        }
        g.push_back(ga.wallSeconds);
        gFirst.push_back(ga.markSeconds);
        gcpu.push_back(ga.cpuSeconds);
        t.push_back(tb.wallSeconds);
        tFirst.push_back(tb.markSeconds);
        gRss.push_back(ga.peakRssMb);
        tRss.push_back(tb.peakRssMb);
        state.SetIterationTime(ga.markSeconds);
    }
    state.counters["game_first_ms"] = 1000 * MedianOf(gFirst);
    state.counters["trivial_first_ms"] = 1000 * MedianOf(tFirst);
    state.counters["ratio"] = MedianOf(gFirst) / MedianOf(tFirst);
    state.counters["game_exit_ms"] = 1000 * MedianOf(g);
    state.counters["game_cpu_ms"] = 1000 * MedianOf(gcpu);
    state.counters["trivial_exit_ms"] = 1000 * MedianOf(t);
    state.counters["exit_ratio"] = MedianOf(g) / MedianOf(t);
    state.counters["game_peak_mb"] = MedianOf(gRss);
    state.counters["trivial_peak_mb"] = MedianOf(tRss);
}
BENCHMARK(BM_StartupVsTrivialWindow)
    ->ArgName("window")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);
