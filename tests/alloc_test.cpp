// Counts heap allocations per frame of the running machine.
#include <gtest/gtest.h>

#include <thread>

#include "AdsFixture.h"
#include "GameFixture.h"
#include "Scripts/Reel.h"
#include "platform/Accessible.h"
#include "platform/ImageApi.h"
#include "platform/Speech.h"
#include "platform/render/DrawList.h"
#include "platform/sdl/TtfApi.h"
#include "support/CountingNew.h"

namespace {
long CountFrames(TestPlatform& tp, DrawList& list, int frames) {
    // The start's libraries load on a thread of their own, which goes on with the fonts while the
    // frames run (uncounted: not this thread). A frame that found one not loaded yet would load
    // it itself, once.
    ImageLibrary();
    TtfLibrary();
    alloc_count::allocations = 0;
    alloc_count::counting = true;
    for (int i = 0; i < frames; ++i) {
        tp.Frame();
        BuildDrawList(tp.scene, list);
    }
    alloc_count::counting = false;
    return alloc_count::allocations.load();
}
}  // namespace

// The count is the counting thread's alone: the start's loader going on beside the frames is not
// theirs.
TEST(AllocationCount, CountsOnlyTheThreadThatCounts) {
    std::atomic<int> step{0};
    std::atomic<int*> theirs{nullptr}, mine{nullptr};
    std::thread other([&] {
        step.wait(0);
        theirs = new int(1);
        step = 2;
        step.notify_one();
    });
    alloc_count::allocations = 0;
    alloc_count::counting = true;
    step = 1;
    step.notify_one();
    step.wait(1);
    const long whileOtherAllocated = alloc_count::allocations.load();
    mine = new int(2);
    alloc_count::counting = false;
    other.join();
    EXPECT_EQ(whileOtherAllocated, 0) << "another thread's allocation was counted";
    EXPECT_EQ(alloc_count::allocations.load(), 1) << "this thread's allocation was not counted";
    delete theirs.load();
    delete mine.load();
}

TEST_F(GameFixture, NoHeapAllocationPerFrameSpinningOrIdle) {
    Launch();
    AccessibleLayer layer;  // looked at every frame, as the page and a screen reader have it
    tp->p.accessible = &layer;
    // The desktop's speech takes the layer's announcements every frame (its thread asks the
    // desktop whether to speak at all, off the counted thread).
    Speech speech(
        layer, Speech::When::IfScreenReader, [] { return std::string("en"); }, nullptr);
    tp->p.services.push_back(&speech);
    DrawList list;
    BuildDrawList(tp->scene, list);
    tp->Run(0.5);
    // Idle, with the free-credit glow pulsing.
    long idle = CountFrames(*tp, list, 120);
    EXPECT_EQ(idle, 0) << "allocations in 120 idle frames";

    // All three reels at full speed, before any stop is ordered.
    for (Reel* r : game->_reels) r->SpinReel(0);
    tp->Frame();
    tp->Run(0.6);
    long spinning = CountFrames(*tp, list, 120);
    EXPECT_EQ(spinning, 0) << "allocations in 120 spinning frames";
    for (Reel* r : game->_reels) EXPECT_TRUE(r->spinning());
    // A whole spin, stops and settle chain included: only the spin's own events may allocate
    // (tasks starting, the result written), never the frames between them.
    std::printf("[ figures  ] heap allocations per frame: idle %.3f, spinning %.3f\n", idle / 120.0, spinning / 120.0);
    tp->p.services.pop_back();
}

// The same with both ad networks running and the banner on screen.
TEST_F(AdsFixture, NoHeapAllocationPerFrameWithTheBannerShowing) {
    sim.consent = SimSettings::Consent::NotRequired;
    Launch();
    AccessibleLayer layer;
    tp->p.accessible = &layer;
    tp->Run(3);
    ASSERT_NE(ads->bannerObject(), nullptr);
    DrawList list;
    BuildDrawList(tp->scene, list);
    long idle = CountFrames(*tp, list, 120);
    EXPECT_EQ(idle, 0) << "allocations in 120 idle frames with the banner";
    for (Reel* r : game->_reels) r->SpinReel(0);
    tp->Frame();
    tp->Run(0.6);
    long spinning = CountFrames(*tp, list, 120);
    EXPECT_EQ(spinning, 0) << "allocations in 120 spinning frames with the banner";
    std::printf("[ figures  ] heap allocations per frame with the banner: idle %.3f, spinning %.3f\n", idle / 120.0,
                spinning / 120.0);
}
