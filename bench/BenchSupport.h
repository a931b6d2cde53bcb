#pragma once
// What the benchmarks share: the game on a platform of its own, a heap-allocation counter,
// child processes with their wall and CPU time, temporary directories.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "Scripts/Blink.h"
#include "Scripts/Game.h"
#include "Scripts/GameScene.h"
#include "Scripts/Reel.h"
#include "TestPlatform.h"
#include "platform/Audio.h"
#include "platform/Clock.h"
#include "platform/Frame.h"
#include "platform/Platform.h"
#include "platform/PreferenceStore.h"
#include "platform/Random.h"
#include "platform/System.h"
#include "platform/render/DrawList.h"
#include "platform/scene/SceneObject.h"
#include "platform/sdl/SdlResources.h"
#include "platform/sim/SimAds.h"
#include "platform/sim/SimVideoAds.h"
#include "platform/tasks/Task.h"
#include "support/CountingNew.h"

namespace bench {

// The whole game on the tests' platform: manual clock, seeded draws, in-memory store, real assets.
struct GameOnPlatform : TestPlatform {
    Game* game = nullptr;
    std::unique_ptr<SimAds> ads;
    std::unique_ptr<SimVideoAds> videoAds;

    explicit GameOnPlatform(ScreenInfo screen = {}, bool withAds = false) : TestPlatform(screen) {
        if (withAds) {
            // Both ad networks, no consent form, and the banner up before measuring starts.
            SimSettings sim;
            sim.consent = SimSettings::Consent::NotRequired;
            ads = std::make_unique<SimAds>(sim, "");
            videoAds = std::make_unique<SimVideoAds>(sim);
            p.ads = ads.get();
            p.videoAds = videoAds.get();
            p.services = {ads.get(), videoAds.get()};
        }
        game = BuildGameScene(scene, &resources);
        Frame();  // the first-frame routine
        if (withAds) Run(2);
    }
    ~GameOnPlatform() { game = nullptr; }
    GameOnPlatform(const GameOnPlatform&) = delete;
    GameOnPlatform& operator=(const GameOnPlatform&) = delete;

    // All three reels at full speed with no stop ordered: they keep spinning.
    void SpinForever() {
        for (Reel* r : game->_reels) r->SpinReel(0);
        Run(0.6);
    }
    // Nothing moves: the glow paused and no bonus due for a day.
    void StillView() {
        const DateTime later = clock.UtcNow().AddSeconds(24 * 3600);
        for (Player::Bonus b : {Player::Bonus::Hourly, Player::Bonus::Daily, Player::Bonus::Video})
            game->player.SetDue(b, later);
        Frame();
        if (game->freeCreditBlink) game->freeCreditBlink->PauseBlink();
        Frame();
    }
};

ScreenInfo Screen(int width, int height, float dpi);

// A child process run to its end.
struct ProcessRun {
    int exitCode = -1;
    double wallSeconds = 0, cpuSeconds = 0;  // cpu: user + system of the child
    std::string output;                      // its standard output (standard error when timing a mark)
    double markSeconds = 0;                  // when `stderrMark` first appeared on standard error
    double peakRssMb = 0;                    // the child's peak resident memory
};
ProcessRun RunProcess(const std::vector<std::string>& argv, bool captureOutput = false,
                      const std::string& stderrMark = "");

// A fresh directory under the temporary directory, removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Process CPU time (all threads) and a monotonic wall clock, in seconds.
double ProcessCpuSeconds();
double WallSeconds();

// The path of the game program, "" when this build has none.
std::string GameBinary();
// The path of this benchmark program, for child runs of its own.
std::string SelfBinary();
// Whether the game program offers an option (read from its --help).
bool GameHasOption(const std::string& option);

// Windowed frames (window_bench.cpp): the video and audio drivers the user's environment named,
// taken before main sets the offscreen ones, for children that open real windows; and the child
// run itself.
void RememberUserDrivers();
// For a child that opens a real window: "/usr/bin/env" and the user's own SDL drivers put back.
std::vector<std::string> WindowChildEnv();
bool HaveDisplay();
int ChildWindowFrames(int argc, char** argv);

}  // namespace bench
