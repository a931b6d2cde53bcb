#include <gtest/gtest.h>

#include "Scripts/Game.h"
#include "Scripts/Item.h"
#include "Scripts/Reel.h"
#include "TestPlatform.h"

namespace {
struct ReelRig {
    TestPlatform tp;
    Reel* reel = nullptr;
    std::vector<std::pair<int, int>> broken;
    int stopped = 0, adjusted = 0;
    explicit ReelRig(int32_t shift = 0) {
        SceneObject* o = tp.scene.Create("Reel_0");
        reel = o->Add<Reel>();
        reel->InitReel(nullptr, 0, Machine::STRIPS[0], shift);
        reel->SetCallbacks(
            [this](int32_t g, int32_t i) {
                broken.push_back({g, i});
            },
            [this](int32_t) { ++stopped; }, [this](int32_t) { ++adjusted; });
    }
    float Y(int listPos) const { return reel->items()[static_cast<size_t>(listPos)]->object()->localPosition().y; }
};
}  // namespace

TEST(ReelComponent, BuildsAroundItsShift) {
    ReelRig r(5);
    EXPECT_EQ(r.reel->items().size(), 26u);
    EXPECT_EQ(r.reel->Shown(), Machine::WindowOf(Machine::STRIPS[0], 5));
    EXPECT_EQ(r.reel->items()[1]->Index(), 5);
    EXPECT_EQ(r.Y(1), 0.0f);
    EXPECT_EQ(r.reel->items()[0]->object()->name(), "Reel_0_4");
}

TEST(ReelComponent, StartsUpwardRunsAndStopsOnItsTarget) {
    ReelRig r;
    r.reel->SpinReel(0);
    r.tp.Frame();
    r.tp.Frame();
    EXPECT_GT(r.Y(2), 0.0f);  // the strip first moves up
    r.tp.Run(1.0);
    EXPECT_EQ(r.reel->currentSpeed(), 2500.0f);  // full speed with no stop ordered
    r.reel->StopReel(0.1f, 13);
    r.tp.Run(0.15);
    ASSERT_EQ(r.broken.size(), 1u);
    EXPECT_EQ(r.broken[0].second, 0);
    for (int i = 0; i < 300 && r.stopped == 0; ++i) r.tp.Frame();
    EXPECT_EQ(r.stopped, 1);
    EXPECT_EQ(r.reel->Shown(), Machine::WindowOf(Machine::STRIPS[0], 13));
    EXPECT_EQ(r.reel->items()[2]->Index(), 13);
    EXPECT_EQ(r.Y(0), -150.0f);
    EXPECT_EQ(r.Y(2), 0.0f);
}

TEST(ReelComponent, GapZeroStopsOnTheNextFrameAndAdjustRules) {
    ReelRig r;
    // A stop ordered before the start fires stays in force; on the reference item it is gap 0,
    // and the reel stops on its first running frame.
    r.reel->SpinReel(0.2f);
    int32_t ref = r.reel->items()[2]->Index();
    r.reel->StopReel(0, ref);
    r.tp.Frame();
    ASSERT_EQ(r.broken.size(), 1u);
    EXPECT_EQ(r.broken[0].first, 0);
    EXPECT_EQ(r.stopped, 0);
    r.tp.Run(0.25);
    EXPECT_EQ(r.stopped, 1);
    EXPECT_EQ(r.reel->items()[2]->Index(), ref);
    // At rest: a highlight runs, and StartAdjust(0) completes on the next update.
    r.reel->RunEffect(0);
    EXPECT_TRUE(r.reel->items()[2]->isRunning());
    r.reel->StartAdjust(0);
    r.tp.Frame();
    EXPECT_EQ(r.adjusted, 1);
    // Spinning: adjusting and highlighting are ignored.
    r.reel->SpinReel(0);
    r.tp.Frame();
    EXPECT_TRUE(r.reel->spinning());
    r.reel->StartAdjust(1);
    EXPECT_FALSE(r.reel->adjusting());
    r.reel->RunEffect(1);
    EXPECT_FALSE(r.reel->items()[3]->isRunning());
}
