// Frames of the main view: update alone and with the software renderer while the reels spin,
// heap allocations per frame, the idle view's CPU share at 60 frames a second, and the game
// program's start-up and real-time idle runs in processes of their own.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "Scripts/SecurityPrefs.h"
#include "platform/sdl/SdlWindow.h"
#include "platform/sqlite/SqlitePreferenceStore.h"

namespace {
// The game and a headless window of the device's size, drawing as the game's loop does.
struct RenderedGame {
    bench::GameOnPlatform game;
    SdlWindow window;
    DrawList list;
    uint64_t drawnVersion = 0;
    int64_t drawn = 0;

    RenderedGame(int width, int height, float dpi, bool withAds = false)
        : game(bench::Screen(width, height, dpi), withAds), window(Options(width, height)) {
        list.view = window.MakeView(game.p.viewHalfHeight);
    }
    static WindowOptions Options(int width, int height) {
        WindowOptions o;
        o.width = width;
        o.height = height;
        o.headless = true;
        o.vsync = false;
        return o;
    }
    bool ok() const { return window.ok(); }
    void Draw() {
        BuildDrawList(game.scene, list);
        window.renderer().Render(list);
        window.Present();
        drawnVersion = game.scene.version();
        ++drawn;
    }
    // As the game's loop: draw only when the scene changed.
    void DrawIfChanged() {
        if (game.scene.version() != drawnVersion) Draw();
    }
};

float DpiOf(int width) { return width >= 1080 ? 420.0f : 326.0f; }

enum class Shown { Spinning, IdleGlow, IdleStill };
const char* Name(Shown v) {
    return v == Shown::Spinning ? "spinning" : v == Shown::IdleGlow ? "idle, glow pulsing" : "idle, still";
}

void Prepare(bench::GameOnPlatform& g, Shown v) {
    if (v == Shown::Spinning) g.SpinForever();
    else if (v == Shown::IdleStill) g.StillView();
    g.Run(0.5);
}
}  // namespace

// One frame of the main view while the reels spin: component updates, tasks, the store's flush.
static void BM_SpinningFrameUpdate(benchmark::State& state) {
    bench::GameOnPlatform g(bench::Screen(640, 1136, 326));
    g.SpinForever();
    for (auto _ : state) g.Frame();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SpinningFrameUpdate)->Unit(benchmark::kMicrosecond);

// A finger's tap through the platform's input: queued, delivered by the frame's input step, the
// hit test asked at the press and at the release (the scene's draw list built for each), on the
// machine's frame where nothing takes it, so the scene stays as it is; against one build of the
// same draw list.
static void BM_TapThroughTheHitTest(benchmark::State& state) {
    bench::GameOnPlatform g(bench::Screen(640, 1136, 326));
    g.StillView();
    const float x = -300, y = 0;
    SceneObject* hit = nullptr;
    if (g.input.TargetAt(g.scene, x, y, &hit) || !hit) {
        state.SkipWithError("the point is not on the machine's frame");
        return;
    }
    const bool yardstick = state.range(0) != 0;
    DrawList list;
    for (auto _ : state) {
        if (yardstick) {
            BuildDrawList(g.scene, list);
        } else {
            g.input.Pointer(true, x, y);
            g.input.Pointer(false, x, y);
            g.input.Deliver(g.scene);
        }
    }
    state.SetLabel(yardstick ? "one draw list" : "tap");
}
BENCHMARK(BM_TapThroughTheHitTest)->ArgName("yardstick")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same frame drawn: draw list built, software renderer, presented; at the reference screen
// and at 1080 x 1920.
static void BM_SpinningFrameUpdateRender(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    RenderedGame rg(w, h, DpiOf(w));
    if (!rg.ok()) {
        state.SkipWithError(rg.window.error().c_str());
        return;
    }
    rg.game.SpinForever();
    rg.Draw();
    for (auto _ : state) {
        rg.game.Frame();
        rg.Draw();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SpinningFrameUpdateRender)
    ->ArgNames({"w", "h"})
    ->Args({640, 1136})
    ->Args({1080, 1920})
    ->Unit(benchmark::kMillisecond);

// The spinning frame at 1080 x 1920 (update, draw list, software renderer, present) against its
// yardstick, one copy of the frame's pixels (1080 x 1920 x 4 bytes, memcpy), in turn A B B A:
// ratio is the median of the pairs' ratios.
static void BM_SpinningFrameAgainstACopy(benchmark::State& state) {
    RenderedGame rg(1080, 1920, DpiOf(1080));
    if (!rg.ok()) {
        state.SkipWithError(rg.window.error().c_str());
        return;
    }
    rg.game.SpinForever();
    rg.Draw();
    std::vector<uint32_t> from(size_t(1080) * 1920, 0x80402010u), to(from.size(), 0);
    using Clock = std::chrono::steady_clock;
    auto seconds = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double>(b - a).count();
    };
    auto frame = [&] {
        const auto t = Clock::now();
        rg.game.Frame();
        rg.Draw();
        return seconds(t, Clock::now());
    };
    auto copy = [&] {
        const auto t = Clock::now();
        std::memcpy(to.data(), from.data(), from.size() * sizeof from[0]);
        benchmark::ClobberMemory();
        return seconds(t, Clock::now());
    };
    std::vector<double> frames, copies, ratios;
    for (auto _ : state) {
        const double f1 = frame(), c1 = copy(), c2 = copy(), f2 = frame();
        frames.insert(frames.end(), {f1, f2});
        copies.insert(copies.end(), {c1, c2});
        ratios.push_back((f1 + f2) / (c1 + c2));
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    };
    state.counters["frame_ms"] = 1000 * median(frames);
    state.counters["copy_ms"] = 1000 * median(copies);
    state.counters["ratio"] = median(ratios);
}
BENCHMARK(BM_SpinningFrameAgainstACopy)->Iterations(400)->Unit(benchmark::kMillisecond);

// Heap allocations per frame over 3000 frames (50 s of play): the update with the draw list
// (as the game's allocation test counts them) and the renderer on top.
static void BM_HeapAllocationsPerFrame(benchmark::State& state) {
    const Shown v = static_cast<Shown>(state.range(0));
    const bool banner = state.range(1) != 0;
    state.SetLabel(std::string(Name(v)) + (banner ? ", banner showing" : ""));
    RenderedGame rg(640, 1136, 326, banner);
    if (banner && !rg.game.ads->bannerObject()) {
        state.SkipWithError("the banner did not come up");
        return;
    }
    if (!rg.ok()) {
        state.SkipWithError(rg.window.error().c_str());
        return;
    }
    Prepare(rg.game, v);
    rg.Draw();
    long update = 0, render = 0;
    for (auto _ : state) {
        alloc_count::allocations = 0;
        alloc_count::counting = true;
        rg.game.Frame();
        BuildDrawList(rg.game.scene, rg.list);
        alloc_count::counting = false;
        update += alloc_count::allocations.exchange(0);
        alloc_count::counting = true;
        rg.window.renderer().Render(rg.list);
        rg.window.Present();
        alloc_count::counting = false;
        render += alloc_count::allocations.exchange(0);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["allocs_update_list"] = static_cast<double>(update) / n;
    state.counters["allocs_render"] = static_cast<double>(render) / n;
}
BENCHMARK(BM_HeapAllocationsPerFrame)
    ->ArgNames({"view", "banner"})
    ->Args({static_cast<int>(Shown::Spinning), 0})
    ->Args({static_cast<int>(Shown::IdleGlow), 0})
    ->Args({static_cast<int>(Shown::IdleStill), 0})
    ->Args({static_cast<int>(Shown::Spinning), 1})
    ->Args({static_cast<int>(Shown::IdleGlow), 1})
    ->Iterations(3000)
    ->Unit(benchmark::kMicrosecond);

// An idle frame as the game's loop runs it (update, then draw only when something changed),
// with the CPU share that costs at 60 frames a second.
static void BM_IdleFrame(benchmark::State& state) {
    const Shown v = static_cast<Shown>(state.range(0));
    const int w = static_cast<int>(state.range(1)), h = w == 1080 ? 1920 : 1136;
    state.SetLabel(Name(v));
    RenderedGame rg(w, h, DpiOf(w));
    if (!rg.ok()) {
        state.SkipWithError(rg.window.error().c_str());
        return;
    }
    Prepare(rg.game, v);
    rg.Draw();
    const int64_t drawnBefore = rg.drawn;
    const double start = bench::WallSeconds();
    for (auto _ : state) {
        rg.game.Frame();
        rg.DrawIfChanged();
    }
    const double perFrame = (bench::WallSeconds() - start) / static_cast<double>(state.iterations());
    state.counters["cpu_pct_at_60fps"] = perFrame * 60 * 100;
    state.counters["drawn_pct"] = 100.0 * static_cast<double>(rg.drawn - drawnBefore) /
                                  static_cast<double>(state.iterations());
}
BENCHMARK(BM_IdleFrame)
    ->ArgNames({"view", "w"})
    ->Args({static_cast<int>(Shown::IdleStill), 640})
    ->Args({static_cast<int>(Shown::IdleGlow), 640})
    ->Args({static_cast<int>(Shown::IdleStill), 1080})
    ->Args({static_cast<int>(Shown::IdleGlow), 1080})
    ->Unit(benchmark::kMicrosecond);

// The idle main view run in real time for three seconds in this process: frames paced to 60 a
// second by sleeping, as the game's loop paces them, each drawn only when it changed. The
// figure is process CPU time over wall time.
static void BM_IdleRealTimeCpuShare(benchmark::State& state) {
    const Shown v = static_cast<Shown>(state.range(0));
    const int w = static_cast<int>(state.range(1)), h = w == 1080 ? 1920 : 1136;
    state.SetLabel(Name(v));
    RenderedGame rg(w, h, DpiOf(w));
    if (!rg.ok()) {
        state.SkipWithError(rg.window.error().c_str());
        return;
    }
    Prepare(rg.game, v);
    rg.Draw();
    using clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const double cpu0 = bench::ProcessCpuSeconds(), wall0 = bench::WallSeconds();
        const int64_t drawn0 = rg.drawn;
        auto last = clock::now();
        int frames = 0;
        for (; frames < 180; ++frames) {
            const auto now = clock::now();
            float dt = std::chrono::duration<float>(now - last).count();
            if (dt > 0.1f) dt = 0.1f;
            last = now;
            rg.game.Frame(dt);
            rg.DrawIfChanged();
            std::this_thread::sleep_until(now + std::chrono::microseconds(1'000'000 / 60));
        }
        const double cpu = bench::ProcessCpuSeconds() - cpu0, wall = bench::WallSeconds() - wall0;
        state.SetIterationTime(wall);
        state.counters["cpu_pct"] = 100 * cpu / wall;
        state.counters["drawn_pct"] = 100.0 * static_cast<double>(rg.drawn - drawn0) / frames;
    }
}
BENCHMARK(BM_IdleRealTimeCpuShare)
    ->ArgNames({"view", "w"})
    ->Args({static_cast<int>(Shown::IdleStill), 640})
    ->Args({static_cast<int>(Shown::IdleGlow), 640})
    ->Args({static_cast<int>(Shown::IdleStill), 1080})
    ->Args({static_cast<int>(Shown::IdleGlow), 1080})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

namespace {
// A save whose bonuses all fall due tomorrow, so the view starts with nothing to pulse for.
void WriteSaveWithNoBonusDue(const std::string& dir) {
    SqlitePreferenceStore store(dir + "/prefs.db");
    Platform p;
    p.prefs = &store;
    Platform* previous = InstallPlatform(&p);
    SystemClock clock;
    const std::string later = clock.UtcNow().AddSeconds(24 * 3600).ToIso8601();
    for (const char* key : {"hourly", "daily", "video"}) SecurityPrefs::SetString(key, later);
    store.Flush();
    InstallPlatform(previous);
}
}  // namespace

// Process start to the first rendered frame: `velmora --headless --frames 1`, spawned and
// waited for (its exit included), on a first launch (empty data directory) and with a save.
static void BM_GameStartupToFirstFrame(benchmark::State& state) {
    const std::string game = bench::GameBinary();
    const bool withSave = state.range(0) != 0;
    state.SetLabel(withSave ? "with a save" : "first launch");
    bench::TempDir saved;
    if (withSave) bench::RunProcess({game, "--headless", "--frames", "1", "--data-dir", saved.path()});
    double cpu = 0;
    for (auto _ : state) {
        bench::TempDir fresh;
        const std::string& dir = withSave ? saved.path() : fresh.path();
        const bench::ProcessRun run = bench::RunProcess({game, "--headless", "--frames", "1", "--data-dir", dir});
        if (run.exitCode != 0) {
            state.SkipWithError(("velmora exited with " + std::to_string(run.exitCode)).c_str());
            break;
        }
        state.SetIterationTime(run.wallSeconds);
        cpu += run.cpuSeconds;
    }
    state.counters["cpu_ms"] = 1000 * cpu / static_cast<double>(state.iterations());
}
BENCHMARK(BM_GameStartupToFirstFrame)
    ->ArgName("save")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// Inside one process: window, store, resources, scene and controller made, first frame run and
// drawn (the store's keys were derived earlier in this process, so their cost is not here).
static void BM_InProcessStartupToFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        {
            RenderedGame rg(640, 1136, 326);
            rg.Draw();
            state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
    }
}
BENCHMARK(BM_InProcessStartupToFirstFrame)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The game program's own loop, headless at real-time pace, idle on its main view: CPU share
// from two runs of different length, so start-up and exit cancel out.
static void BM_GameProcessIdleCpuShare(benchmark::State& state) {
    const bool still = state.range(0) == static_cast<int>(Shown::IdleStill);
    state.SetLabel(still ? "idle, still" : "idle, glow pulsing");
    const std::string game = bench::GameBinary();
    if (!bench::GameHasOption("--real-time")) {
        for (auto _ : state) state.SkipWithError("the game program has no real-time headless mode");
        return;
    }
    const bool drawEvery = bench::GameHasOption("--draw-every-frame");
    for (auto _ : state) {
        bench::ProcessRun runs[2];
        const int frames[2] = {60, 360};
        for (int i = 0; i < 2; ++i) {
            bench::TempDir dir;
            if (still) WriteSaveWithNoBonusDue(dir.path());
            std::vector<std::string> argv = {
                game, "--headless", "--real-time", "--frames", std::to_string(frames[i]), "--data-dir", dir.path()};
            if (drawEvery) argv.push_back("--draw-every-frame");
            runs[i] = bench::RunProcess(argv);
            if (runs[i].exitCode != 0) {
                state.SkipWithError(("velmora exited with " + std::to_string(runs[i].exitCode)).c_str());
                return;
            }
        }
        const double wall = runs[1].wallSeconds - runs[0].wallSeconds, cpu = runs[1].cpuSeconds - runs[0].cpuSeconds;
        state.SetIterationTime(wall);
        state.counters["cpu_pct"] = 100 * cpu / wall;
        state.counters["whole_run_cpu_pct"] = 100 * runs[1].cpuSeconds / runs[1].wallSeconds;
    }
}
BENCHMARK(BM_GameProcessIdleCpuShare)
    ->ArgName("view")
    ->Arg(static_cast<int>(Shown::IdleStill))
    ->Arg(static_cast<int>(Shown::IdleGlow))
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
