// SDL's large blocks from the start's reserve, and everything else as before.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "platform/sdl/StartupMemory.h"

TEST(StartupMemory, LargeBlocksComeFromTheReserveUntilItCloses) {
    if (startup_memory::UsableCores() < 2) GTEST_SKIP() << "no reserve on one core";
    void* before = SDL_malloc(300000);  // from the C library, freed after the switch
    startup_memory::Begin(2u << 20);
    EXPECT_EQ(startup_memory::HandedOut(), 0u);
    void* small = SDL_malloc(1000);
    EXPECT_EQ(startup_memory::HandedOut(), 0u) << "small blocks are the C library's";

    auto* a = static_cast<uint8_t*>(SDL_calloc(1, 200000));
    ASSERT_TRUE(a);
    const size_t one = startup_memory::HandedOut();
    EXPECT_GE(one, 200000u);
    for (size_t i = 0; i < 200000; i += 4096) ASSERT_EQ(a[i], 0) << "calloc'd memory is zero";
    std::memset(a, 0x5a, 200000);
    auto* b = static_cast<uint8_t*>(SDL_realloc(a, 400000));  // moves, keeping what it held
    ASSERT_TRUE(b);
    EXPECT_EQ(b[0], 0x5a);
    EXPECT_EQ(b[199999], 0x5a);
    b[399999] = 1;
    EXPECT_GT(startup_memory::HandedOut(), one);

    void* tooBig = SDL_malloc(4u << 20);  // more than is left: the C library's
    ASSERT_TRUE(tooBig);
    std::memset(tooBig, 1, 4u << 20);
    SDL_free(tooBig);

    startup_memory::End();
    const size_t handed = startup_memory::HandedOut();
    void* after = SDL_malloc(300000);
    ASSERT_TRUE(after);
    std::memset(after, 2, 300000);
    EXPECT_EQ(startup_memory::HandedOut(), handed) << "closed";
    EXPECT_EQ(b[0], 0x5a) << "blocks handed out stay valid after the close";

    SDL_free(b);
    SDL_free(after);
    SDL_free(small);
    SDL_free(before);
    startup_memory::End();  // once is enough
}
