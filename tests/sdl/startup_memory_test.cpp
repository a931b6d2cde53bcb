// SDL's large blocks from the start's reserve, and everything else as before.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/sdl/StartupMemory.h"

namespace {
bool WaitReady(size_t bytes) {
    for (int i = 0; i < 2000 && startup_memory::Ready() < bytes; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return startup_memory::Ready() >= bytes;
}
}  // namespace

// One process, one reserve: the whole life of it in one test.
TEST(StartupMemory, LargeBlocksComeFromTheReserveUntilItCloses) {
    if (startup_memory::UsableCores() < 2) GTEST_SKIP() << "no reserve on one core";
    void* before = SDL_malloc(300000);  // from the C library, freed after the switch
    constexpr size_t kReserve = 8u << 20;
    startup_memory::Begin(kReserve);

    // Blocks asked for at once, while the reserve is being made ready, written at once: none of
    // what they hold may change afterwards (a block is never one the filling threads still write).
    std::vector<uint8_t*> early;
    for (int i = 0; i < 24; ++i) {
        auto* b = static_cast<uint8_t*>(SDL_malloc(200000));
        ASSERT_TRUE(b);
        std::memset(b, 0xA0 + i, 200000);
        early.push_back(b);
    }
    ASSERT_TRUE(WaitReady(kReserve));
    for (int i = 0; i < 24; ++i) {
        const std::vector<uint8_t> want(200000, static_cast<uint8_t>(0xA0 + i));
        EXPECT_EQ(std::memcmp(early[i], want.data(), want.size()), 0) << "block " << i << " changed";
    }
    for (uint8_t* b : early) SDL_free(b);

    const size_t handed = startup_memory::HandedOut();
    void* small = SDL_malloc(1000);
    EXPECT_EQ(startup_memory::HandedOut(), handed) << "small blocks are the C library's";

    auto* a = static_cast<uint8_t*>(SDL_calloc(1, 200000));
    ASSERT_TRUE(a);
    const size_t one = startup_memory::HandedOut();
    EXPECT_GE(one, handed + 200000) << "from the reserve, now that it is ready";
    for (size_t i = 0; i < 200000; i += 4096) ASSERT_EQ(a[i], 0) << "calloc'd memory is zero";
    std::memset(a, 0x5a, 200000);
    auto* b = static_cast<uint8_t*>(SDL_realloc(a, 400000));  // moves, keeping what it held
    ASSERT_TRUE(b);
    EXPECT_EQ(b[0], 0x5a);
    EXPECT_EQ(b[199999], 0x5a);
    b[399999] = 1;
    EXPECT_GT(startup_memory::HandedOut(), one);

    void* tooBig = SDL_malloc(16u << 20);  // more than is left: the C library's
    ASSERT_TRUE(tooBig);
    std::memset(tooBig, 1, 16u << 20);
    SDL_free(tooBig);

    startup_memory::End();
    const size_t closed = startup_memory::HandedOut();
    void* after = SDL_malloc(300000);
    ASSERT_TRUE(after);
    std::memset(after, 2, 300000);
    EXPECT_EQ(startup_memory::HandedOut(), closed) << "closed";
    EXPECT_EQ(b[0], 0x5a) << "blocks handed out stay valid after the close";

    SDL_free(b);
    SDL_free(after);
    SDL_free(small);
    SDL_free(before);
    startup_memory::End();  // once is enough
}
