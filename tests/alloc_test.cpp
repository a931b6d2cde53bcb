// Counts heap allocations per frame of the running machine.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "GameFixture.h"
#include "Scripts/Reel.h"
#include "platform/render/DrawList.h"

namespace {
std::atomic<long> g_allocs{0};
std::atomic<bool> g_counting{false};
}  // namespace

namespace {
void* Counted(std::size_t n) {
    if (g_counting.load(std::memory_order_relaxed)) g_allocs.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n ? n : 1);
}
}  // namespace

// Every plain form of new and delete, so they pair up under the sanitizers too.
void* operator new(std::size_t n) {
    if (void* p = Counted(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    if (void* p = Counted(n)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Counted(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Counted(n); }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpragmas"
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {
long CountFrames(TestPlatform& tp, DrawList& list, int frames) {
    g_allocs = 0;
    g_counting = true;
    for (int i = 0; i < frames; ++i) {
        tp.Frame();
        BuildDrawList(tp.scene, list);
    }
    g_counting = false;
    return g_allocs.load();
}
}  // namespace

TEST_F(GameFixture, NoHeapAllocationPerFrameSpinningOrIdle) {
    Launch();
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
}
