// The main view in a real window against the same frames headless: a spinning frame's CPU cost,
// and the idle view's CPU share at 60 frames a second. Each run is a child process of its own (a
// window needs the display's video driver, the other benchmarks run on the offscreen one); the
// figures cover the frames only, all of the child's threads included, not its start-up.
//
// Needs a display: under Xvfb, one tall enough for a 1080 x 1920 window, for instance
//   Xvfb :5 -screen 0 1400x2200x24 &  DISPLAY=:5 build-bench/velmora_bench --benchmark_filter=Window
// Without one they report an error and skip.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>

#include "BenchSupport.h"
#include "platform/sdl/SdlWindow.h"

namespace {
enum class Shown { Spinning = 0, IdleGlow = 1, IdleStill = 2 };
const char* Name(Shown v) {
    return v == Shown::Spinning ? "spinning" : v == Shown::IdleGlow ? "idle, glow pulsing" : "idle, still";
}

struct UserDrivers {
    bool videoSet = false, audioSet = false;
    std::string video, audio;
};
UserDrivers& Drivers() {
    static UserDrivers d;
    return d;
}

struct ChildFigures {
    bool ok = false;
    std::string error;
    double cpuMsPerFrame = 0, cpuPct = 0, drawnPct = 0;
    int outW = 0, outH = 0;
    std::string renderer;
};

// Runs the child: `view w h window|headless frames paced`, with `env` (NAME=VALUE) added to its
// environment.
ChildFigures RunChild(Shown v, int w, int h, bool window, int frames, bool paced,
                      const std::vector<std::string>& env = {}) {
    std::vector<std::string> argv = window ? bench::WindowChildEnv() : std::vector<std::string>{"/usr/bin/env"};
    argv.insert(argv.end(), env.begin(), env.end());
    argv.insert(argv.end(),
                {bench::SelfBinary(), "--child-window-frames", std::to_string(static_cast<int>(v)), std::to_string(w),
                 std::to_string(h), window ? "window" : "headless", std::to_string(frames), paced ? "1" : "0"});
    bench::ProcessRun run = bench::RunProcess(argv, true);
    ChildFigures f;
    std::istringstream in(run.output);
    std::string tag;
    in >> tag;
    if (run.exitCode != 0 || tag != "ok") {
        f.error = run.output.empty() ? "child exited with " + std::to_string(run.exitCode) : run.output;
        return f;
    }
    in >> f.cpuMsPerFrame >> f.cpuPct >> f.drawnPct >> f.outW >> f.outH;
    std::getline(in >> std::ws, f.renderer);
    f.ok = true;
    return f;
}

}  // namespace

namespace bench {
std::vector<std::string> WindowChildEnv() {
    std::vector<std::string> argv = {"/usr/bin/env"};
    const UserDrivers& d = Drivers();
    // The drivers the user had, not the offscreen ones this program set for itself.
    if (d.videoSet) argv.push_back("SDL_VIDEODRIVER=" + d.video);
    else argv.insert(argv.end(), {"-u", "SDL_VIDEODRIVER"});
    if (d.audioSet) argv.push_back("SDL_AUDIODRIVER=" + d.audio);
    else argv.insert(argv.end(), {"-u", "SDL_AUDIODRIVER"});
    return argv;
}

bool HaveDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wl && *wl) ||
           (Drivers().videoSet && Drivers().video != "offscreen" && Drivers().video != "dummy");
}

void RememberUserDrivers() {
    UserDrivers& d = Drivers();
    if (const char* v = std::getenv("SDL_VIDEODRIVER")) d.videoSet = true, d.video = v;
    if (const char* a = std::getenv("SDL_AUDIODRIVER")) d.audioSet = true, d.audio = a;
}

int ChildWindowFrames(int argc, char** argv) {
    if (argc != 6) {
        std::printf("usage: view w h window|headless frames paced\n");
        return 2;
    }
    const Shown v = static_cast<Shown>(std::atoi(argv[0]));
    const int w = std::atoi(argv[1]), h = std::atoi(argv[2]), frames = std::atoi(argv[4]);
    const bool window = std::string(argv[3]) == "window", paced = std::string(argv[5]) == "1";
    GameOnPlatform g(Screen(w, h, w >= 1080 ? 420.0f : 326.0f));
    if (v == Shown::Spinning) g.SpinForever();
    else if (v == Shown::IdleStill) g.StillView();
    g.Run(0.5);
    WindowOptions o;
    o.width = w;
    o.height = h;
    o.headless = !window;
    o.vsync = false;
    o.resizable = false;
    SdlWindow win(o);
    if (!win.ok()) {
        std::printf("%s\n", win.error().c_str());
        return 1;
    }
    DrawList list;
    list.view = win.MakeView(g.p.viewHalfHeight);
    auto draw = [&] {
        BuildDrawList(g.scene, list);
        win.renderer().Render(list);
        win.Present();
    };
    draw();
    // Let the window come up and settle before counting.
    WindowEvent e;
    for (int i = 0; i < 10; ++i) {
        while (win.Poll(e)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    draw();
    uint64_t drawnVersion = g.scene.version();
    int drawn = 0;
    using clock = std::chrono::steady_clock;
    const double cpu0 = ProcessCpuSeconds(), wall0 = WallSeconds();
    auto last = clock::now();
    for (int i = 0; i < frames; ++i) {
        const auto now = clock::now();
        float dt = 1.0f / 60;
        if (paced) {
            dt = std::min(0.1f, std::chrono::duration<float>(now - last).count());
            last = now;
        }
        while (win.Poll(e)) {
        }
        g.Frame(dt);
        if (g.scene.version() != drawnVersion) {  // as the game's loop: only what changed is drawn
            draw();
            drawnVersion = g.scene.version();
            ++drawn;
        }
        if (paced) std::this_thread::sleep_until(now + std::chrono::microseconds(1'000'000 / 60));
    }
    const double cpu = ProcessCpuSeconds() - cpu0, wall = WallSeconds() - wall0;
    int ow = 0, oh = 0;
    win.OutputSize(ow, oh);
    std::printf("ok %.4f %.3f %.1f %d %d %s\n", 1000 * cpu / frames, 100 * cpu / wall, 100.0 * drawn / frames, ow, oh,
                window ? win.rendererChoice().c_str() : "software (headless)");
    return 0;
}
}  // namespace bench

// A spinning frame (update, draw list, render, present) in a window and headless.
static void BM_WindowSpinningFrame(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    if (!bench::HaveDisplay()) {
        for (auto _ : state) state.SkipWithError("no display: run under Xvfb (see bench/window_bench.cpp)");
        return;
    }
    for (auto _ : state) {
        const ChildFigures win = RunChild(Shown::Spinning, w, h, true, 300, false);
        const ChildFigures headless = RunChild(Shown::Spinning, w, h, false, 300, false);
        if (!win.ok || !headless.ok) {
            state.SkipWithError((win.ok ? headless.error : win.error).c_str());
            return;
        }
        state.SetIterationTime(win.cpuMsPerFrame / 1000);
        state.counters["window_ms"] = win.cpuMsPerFrame;
        state.counters["headless_ms"] = headless.cpuMsPerFrame;
        state.counters["ratio"] = win.cpuMsPerFrame / headless.cpuMsPerFrame;
        state.SetLabel(win.renderer + ", window " + std::to_string(win.outW) + "x" + std::to_string(win.outH));
    }
}
BENCHMARK(BM_WindowSpinningFrame)
    ->ArgNames({"w", "h"})
    ->Args({640, 1136})
    ->Args({1080, 1920})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The software renderer named by SDL_RENDER_DRIVER against the window's own choice, at the sizes the
// game's window takes on a 1080- and a 2000-pixel-tall desktop: CPU per spinning frame, the two in
// turn three times, medians. SDL_RENDER_DRIVER is left out of the automatic child's environment.
static void BM_WindowSpinningFrameSoftwareNamed(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    if (!bench::HaveDisplay()) {
        for (auto _ : state) state.SkipWithError("no display: run under Xvfb (see bench/window_bench.cpp)");
        return;
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    for (auto _ : state) {
        std::vector<double> named, automatic;
        std::string label;
        for (int i = 0; i < 3; ++i) {
            const ChildFigures a = RunChild(Shown::Spinning, w, h, true, 300, false, {"-u", "SDL_RENDER_DRIVER"});
            const ChildFigures n = RunChild(Shown::Spinning, w, h, true, 300, false, {"SDL_RENDER_DRIVER=software"});
            if (!a.ok || !n.ok) {
                state.SkipWithError((a.ok ? n.error : a.error).c_str());
                return;
            }
            automatic.push_back(a.cpuMsPerFrame);
            named.push_back(n.cpuMsPerFrame);
            label = "automatic: " + a.renderer + ", window " + std::to_string(a.outW) + "x" + std::to_string(a.outH);
        }
        state.SetIterationTime(median(named) / 1000);
        state.counters["software_named_ms"] = median(named);
        state.counters["automatic_ms"] = median(automatic);
        state.counters["ratio"] = median(named) / median(automatic);
        state.SetLabel(label);
    }
}
BENCHMARK(BM_WindowSpinningFrameSoftwareNamed)
    ->ArgNames({"w", "h"})
    ->Args({546, 972})
    ->Args({1012, 1800})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The idle view for three seconds at 60 frames a second in a window, against the same headless:
// CPU time over wall time.
static void BM_WindowIdleCpuShare(benchmark::State& state) {
    const Shown v = static_cast<Shown>(state.range(0));
    const int w = static_cast<int>(state.range(1)), h = w == 1080 ? 1920 : 1136;
    if (!bench::HaveDisplay()) {
        for (auto _ : state) state.SkipWithError("no display: run under Xvfb (see bench/window_bench.cpp)");
        return;
    }
    for (auto _ : state) {
        const ChildFigures win = RunChild(v, w, h, true, 180, true);
        const ChildFigures headless = RunChild(v, w, h, false, 180, true);
        if (!win.ok || !headless.ok) {
            state.SkipWithError((win.ok ? headless.error : win.error).c_str());
            return;
        }
        state.SetIterationTime(3);
        state.counters["window_cpu_pct"] = win.cpuPct;
        state.counters["headless_cpu_pct"] = headless.cpuPct;
        state.counters["drawn_pct"] = win.drawnPct;
        state.SetLabel(std::string(Name(v)) + "; " + win.renderer + ", window " + std::to_string(win.outW) + "x" +
                       std::to_string(win.outH));
    }
}
BENCHMARK(BM_WindowIdleCpuShare)
    ->ArgNames({"view", "w"})
    ->Args({static_cast<int>(Shown::IdleStill), 640})
    ->Args({static_cast<int>(Shown::IdleGlow), 640})
    ->Args({static_cast<int>(Shown::IdleStill), 1080})
    ->Args({static_cast<int>(Shown::IdleGlow), 1080})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
