// Saves a hostile player or a failing phone could leave behind: the game reads them as saves.
#include <gtest/gtest.h>

#include <climits>

#include "GameFixture.h"
#include "Scripts/Number.h"

namespace {
// The temporary platform stands only while write runs, so what it saves through SecurityPrefs goes
// into this store; it is destroyed on return, before the caller launches the game.
void Store(MemoryPreferenceStore& store, const std::function<void()>& write) {
    TestPlatform tmp({}, &store);
    write();
}
}  // namespace

TEST_F(GameFixture, StoredBetOutsideTheLinesPlaysANormalSpinAtNine) {
    // Too large, zero, negative and both extremes all become 9. This is not a clamp to the nearest
    // bet: 0 gives 9, not 1.
    for (int32_t bet : {100, 10, -5, 0, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(bet);
        // Without this, the credit and spin count saved by the previous bet would carry over, and
        // neither 700 nor 1 would hold below.
        store.DeleteAll();
        Store(store, [&] { SecurityPrefs::SetInt("Bet", bet); });
        Launch();
        ASSERT_EQ(game->player.bet(), 9);
        game->StartSpin();
        ASSERT_TRUE(RunUntilIdle());
        EXPECT_EQ(game->spin.kinds.size(), 9);
        // With no credit stored the player starts from 700: a spin that wins 20 must leave 700 - 9
        // + 20 = 711.
        EXPECT_EQ(game->player.credit(), 700 - 9 + game->spin.win);
        EXPECT_EQ(SecurityPrefs::GetLong("Credit", -1), 700 - 9 + game->spin.win);
        EXPECT_EQ(SecurityPrefs::GetInt("Bet", -1), 9);
        EXPECT_EQ(SecurityPrefs::GetInt("SpinCount", -1), 1);
    }
    // Whatever bet it is handed, the evaluation stays inside the nine lines.
    Window w{};
    for (int r = 0; r < 3; ++r)
        w[static_cast<size_t>(r)] = Machine::WindowOf(Machine::STRIPS[static_cast<size_t>(r)], 0);
    Machine::Evaluate(w, 9, game->spin);
    const int32_t nine = game->spin.win;
    for (int32_t bet : {10, 100, INT32_MAX}) {
        Machine::Evaluate(w, bet, game->spin);
        EXPECT_EQ(game->spin.kinds.size(), 9) << bet;
        EXPECT_EQ(game->spin.win, nine) << bet;
    }
    // game->spin still holds nine kinds from the loop above, so a size of 0 also shows that
    // Evaluate clears the old result.
    for (int32_t bet : {0, -5, INT32_MIN}) {
        Machine::Evaluate(w, bet, game->spin);
        EXPECT_EQ(game->spin.kinds.size(), 0) << bet;
        EXPECT_EQ(game->spin.win, 0) << bet;
    }
}

TEST_F(GameFixture, ExtremeStoredCountsSaturate) {
    Store(store, [] {
        SecurityPrefs::SetLong("Credit", INT64_MAX);
        SecurityPrefs::SetLong("WinAll", INT64_MAX - 3);
        SecurityPrefs::SetInt("SpinCount", INT32_MAX);
        SecurityPrefs::SetInt("PlayCount", INT32_MAX);
    });
    Launch();
    EXPECT_EQ(SecurityPrefs::GetInt("PlayCount", 0), INT32_MAX);
    EXPECT_EQ(game->player.spinCount(), INT32_MAX);
    // Draw and payout are called by hand so that the win can be replaced between them. The bet
    // leaves room for just 9 more credits.
    ASSERT_TRUE(game->TakeBetAndDraw());
    EXPECT_EQ(game->player.spinCount(), INT32_MAX);
    EXPECT_EQ(game->player.credit(), INT64_MAX - 9);
    game->spin.win = 5000;  // a win larger than the room left
    game->UpdateResult();
    EXPECT_EQ(game->player.credit(), INT64_MAX);
    EXPECT_EQ(SecurityPrefs::GetLong("Credit", 0), INT64_MAX);
    EXPECT_EQ(SecurityPrefs::GetLong("WinAll", 0), INT64_MAX);
    EXPECT_EQ(SecurityPrefs::GetInt("SpinCount", 0), INT32_MAX);
    Step(5);
    EXPECT_FALSE(game->isSpinning);
    EXPECT_EQ(game->credit_main->current(), INT64_MAX);

    // The lowest count a save can hold still shows as a number, and cannot spin.
    Store(store, [] { SecurityPrefs::SetLong("Credit", INT64_MIN); });
    Launch();
    EXPECT_EQ(game->player.credit(), INT64_MIN);
    game->StartSpin();
    EXPECT_FALSE(game->isSpinning);
}

TEST(FormatN0, ExtremeCounts) {
    // The magnitude of INT64_MIN does not fit in int64_t, so negating it before formatting would
    // overflow.
    EXPECT_EQ(Game::FormatN0(INT64_MIN), "-9,223,372,036,854,775,808");
    EXPECT_EQ(Game::FormatN0(INT64_MAX), "9,223,372,036,854,775,807");
    EXPECT_EQ(Game::FormatN0(-1000), "-1,000");
    EXPECT_EQ(Game::FormatN0(0), "0");
}

TEST(NumberWidget, CountsAcrossTheWholeRange) {
    TestPlatform tp;
    SceneObject* o = tp.scene.Create("n");
    o->Add<Text>();
    Number* n = o->Add<Number>();
    n->SetNumber(INT64_MIN);
    // The distance is 2^64 - 1, more than a signed 64-bit difference can hold.
    n->SetNumberWithAnimation(INT64_MAX);
    tp.Run(1);
    EXPECT_GT(n->current(), INT64_MIN);
    EXPECT_LE(n->current(), INT64_MAX);
    // Doubles just below 2^63 lie 1024 apart, so a gap of 2 vanishes in them; the count must still
    // end on the exact target.
    n->SetNumber(INT64_MAX - 2);
    n->SetNumberWithAnimation(INT64_MAX);
    tp.Run(1);
    EXPECT_EQ(n->current(), INT64_MAX);
}
