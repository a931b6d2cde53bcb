/*
 * Starts the whole game on a test platform, and also calls the win evaluation directly, to pin
 * down start-up state, layout, sound and payouts. The fixture tests share one preference store, so
 * a value written before a launch is what the next launch reads, and time moves only when a test
 * shifts the clock or steps frames. The payout tests need no scene: they build a window of
 * symbols, or take one from three stop indexes, and evaluate it into a reusable outcome. Expected
 * pays are written out by hand first, then the evaluator is compared with the separate line rule.
 */
#include <gtest/gtest.h>

#include "GameFixture.h"
#include "Scripts/Blink.h"

TEST_F(GameFixture, FirstAndSecondLaunch) {
    Launch();
    const DateTime start = tp->clock.UtcNow();
    EXPECT_EQ(game->player.credit(), 700);
    EXPECT_EQ(game->player.bet(), 9);
    EXPECT_EQ(game->spin.stops, (std::array<int32_t, 3>{0, 0, 0}));
    EXPECT_EQ(game->player.spinCount(), 0);
    EXPECT_TRUE(game->player.sound());
    EXPECT_FALSE(game->isHourly);
    EXPECT_FALSE(game->isDaily);
    EXPECT_TRUE(game->isVideo);
    // The fallback of -1 tells a missing key from a stored count, so this also proves that the
    // launch wrote it.
    EXPECT_EQ(SecurityPrefs::GetInt("PlayCount", -1), 1);
    // The bonus times were written at once, 10 minutes and 1 hour ahead.
    auto hourly = DateTime::ParseIso8601(SecurityPrefs::GetString("hourly", ""));
    auto daily = DateTime::ParseIso8601(SecurityPrefs::GetString("daily", ""));
    ASSERT_TRUE(hourly && daily);
    EXPECT_NEAR(hourly->ToUnixSeconds() - start.ToUnixSeconds(), 600, 1);
    EXPECT_NEAR(daily->ToUnixSeconds() - start.ToUnixSeconds(), 3600, 1);
    EXPECT_TRUE(SecurityPrefs::GetString("video", "").size() > 0);

    // The hourly bonus comes due while the game runs: the flag and the glow follow within a frame.
    game->freeCreditBlink->PauseBlink();
    // One second past the 600 s hourly delay and well short of the 3600 s daily one, so only the
    // hourly bonus can come due here.
    tp->clock.ShiftWall(601);
    tp->Frame();
    EXPECT_TRUE(game->isHourly);
    EXPECT_FALSE(game->freeCreditBlink->paused());

    Launch();
    EXPECT_EQ(SecurityPrefs::GetInt("PlayCount", -1), 2);
    // The stored bonus moments are read back, not renewed.
    EXPECT_EQ(SecurityPrefs::GetString("hourly", ""), hourly->ToIso8601());
}

// Each stored value falls back by itself: a bad bet or bonus time must not cost the player the
// credit or the sound setting stored beside it.
TEST_F(GameFixture, UnreadableStoredValuesFallBack) {
    {
        // The temporary platform gives the preferences access to the shared store. It must go out
        // of scope before Launch builds its own platform, and the values must be in place by then
        // because the launch reads them.
        TestPlatform tmp({}, &store);
        SecurityPrefs::SetString("hourly", "12/22/2026 11:22:46 PM");
        SecurityPrefs::SetString("Reel", "3|x|5");
        SecurityPrefs::SetLong("Credit", 5'000'000'000LL);
        SecurityPrefs::SetString("isSound", "False");
        SecurityPrefs::SetString("Bet", "lots");
    }
    Launch();
    EXPECT_EQ(game->spin.stops, (std::array<int32_t, 3>{0, 0, 0}));
    // Five billion does not fit in 32 bits (the signed maximum is 2,147,483,647), so this fails if
    // the credit is narrowed anywhere between store and player.
    EXPECT_EQ(game->player.credit(), 5'000'000'000LL);
    EXPECT_FALSE(game->player.sound());
    EXPECT_EQ(game->player.bet(), 9);
    auto hourly = DateTime::ParseIso8601(SecurityPrefs::GetString("hourly", ""));
    ASSERT_TRUE(hourly.has_value());  // replaced by a readable default
    EXPECT_GT(hourly->ticks, tp->clock.UtcNow().ticks);

    {
        TestPlatform tmp({}, &store);
        // One stop out of range discards all three: 3 and 17 are accepted in the next block, yet
        // here the result is 0, 0, 0 and not 3, 17, 0.
        SecurityPrefs::SetString("Reel", "3|17|30");
    }
    Launch();
    EXPECT_EQ(game->spin.stops, (std::array<int32_t, 3>{0, 0, 0}));
    {
        TestPlatform tmp({}, &store);
        SecurityPrefs::SetString("Reel", "3|17|25");
    }
    Launch();
    EXPECT_EQ(game->spin.stops, (std::array<int32_t, 3>{3, 17, 25}));
}

TEST_F(GameFixture, LayoutMetricsFromTheScreen) {
    // Sizes scale until the safe area covers at least 640 by 1136, so the larger ratio wins. For
    // 1080x1600, 1136/1600 = 0.71 beats 640/1080 = 0.593, giving 766.8 by 1136. In the notch row
    // the safe area's centre is 102 + 1101 = 1203 px against 1218 for the screen, and -15 px times
    // 640/1125 is -8.53. The banner height stays at 100 for small results and stops at 170.4, 15%
    // of 1136, for an absurd last value.
    struct Case {
        ScreenInfo s;
        Vec2 safeSize, safePos, winSize;
        float banner;
    } cases[] = {
        {{640, 1136, 0, 0, 640, 1136, 0}, {640, 1136}, {0, 0}, {640, 1136}, 100},
        {{1080, 1920, 0, 0, 1080, 1920, 160}, {640, 1137.7778f}, {0, 0}, {640, 1137.7778f}, 100},
        {{1080, 1600, 0, 0, 1080, 1600, 420}, {766.8f, 1136}, {0, 0}, {766.8f, 1136}, 167.7375f},
        // A notch: safe area inset 132 px at the top and 102 px at the bottom.
        {{1125, 2436, 0, 102, 1125, 2202, 458}, {640, 1252.6933f}, {0, -8.5333f}, {640, 1385.8133f}, 146.56f},
        {{640, 1136, 0, 0, 640, 1136, 100000}, {640, 1136}, {0, 0}, {640, 1136}, 170.4f},
    };
    for (auto& c : cases) {
        Launch(c.s);
        EXPECT_NEAR(game->SAFE_SIZE.x, c.safeSize.x, 0.01);
        EXPECT_NEAR(game->SAFE_SIZE.y, c.safeSize.y, 0.01);
        EXPECT_NEAR(game->SAFE_POSITION.x, c.safePos.x, 0.01);
        EXPECT_NEAR(game->SAFE_POSITION.y, c.safePos.y, 0.01);
        EXPECT_NEAR(game->WIN_SIZE.x, c.winSize.x, 0.01);
        EXPECT_NEAR(game->WIN_SIZE.y, c.winSize.y, 0.01);
        EXPECT_NEAR(game->BANNER_HEIGHT, c.banner, 0.01);
        EXPECT_NEAR(tp->p.viewHalfHeight, c.winSize.y / 2, 0.01);
        EXPECT_EQ(tp->p.targetFrameRate, 60);
    }
}

TEST(GetWin, PayTable) {
    Machine::Outcome g;
    auto line = [&](int32_t s0, int32_t s1, int32_t s2) {
        Window w{};
        for (int r = 0; r < 3; ++r) w[static_cast<size_t>(r)] = {0, 0, 0};
        w[0][1] = s0;
        w[1][1] = s1;
        w[2][1] = s2;
        Machine::Evaluate(w, 1, g);
        return std::make_tuple(g.win, g.kinds[0], *g.lit[0]);
    };
    // Symbol 1 stands in for others and triples the pay each time: 2,2,2 pays 100, 1,2,2 pays 300
    // and 1,1,2 pays 900. It does not complete every line, as 1,2,3 pays nothing. Two 1s beside a
    // 0 still pay 10, with the 0 left unlit. Kind 100 marks a line without a win.
    struct Case {
        int32_t s0, s1, s2, pay, kind;
        Flags3 flags;
    } cases[] = {
        {1, 1, 1, 2000, 1, {1, 1, 1}}, {1, 1, 2, 900, 2, {1, 1, 1}}, {3, 1, 1, 360, 3, {1, 1, 1}},
        {1, 4, 1, 180, 4, {1, 1, 1}},  {1, 1, 5, 90, 5, {1, 1, 1}},  {1, 0, 1, 10, 6, {1, 0, 1}},
        {0, 1, 1, 10, 6, {0, 1, 1}},   {1, 2, 2, 300, 2, {1, 1, 1}}, {3, 1, 3, 120, 3, {1, 1, 1}},
        {4, 4, 1, 60, 4, {1, 1, 1}},   {1, 5, 5, 30, 5, {1, 1, 1}},  {1, 3, 5, 15, 6, {1, 1, 1}},
        {2, 2, 2, 100, 2, {1, 1, 1}},  {3, 3, 3, 40, 3, {1, 1, 1}},  {4, 4, 4, 20, 4, {1, 1, 1}},
        {5, 5, 5, 10, 5, {1, 1, 1}},   {3, 3, 4, 5, 6, {1, 1, 1}},   {2, 2, 5, 0, 100, {0, 0, 0}},
        {1, 0, 2, 0, 100, {0, 0, 0}},  {1, 2, 3, 0, 100, {0, 0, 0}}, {0, 0, 0, 0, 100, {0, 0, 0}},
        {2, 3, 4, 0, 100, {0, 0, 0}},
    };
    for (auto& c : cases) {
        auto [pay, kind, flags] = line(c.s0, c.s1, c.s2);
        EXPECT_EQ(pay, c.pay) << c.s0 << c.s1 << c.s2;
        EXPECT_EQ(kind, c.kind) << c.s0 << c.s1 << c.s2;
        EXPECT_EQ(flags, c.flags) << c.s0 << c.s1 << c.s2;
    }
}

TEST(GetWin, WindowsOfStopIndexes) {
    // The same outcome is reused for every evaluation, so results left over from an earlier,
    // larger bet would show up in the later checks.
    Machine::Outcome g;
    auto eval = [&](int32_t a, int32_t b, int32_t c, int32_t bet) {
        Machine::Evaluate(Machine::WindowAt({a, b, c}), bet, g);
        return g.win;
    };
    EXPECT_EQ(eval(0, 0, 0, 9), 2020);
    EXPECT_EQ(g.kinds[0], 1);
    EXPECT_EQ(g.kinds[5], 6);
    EXPECT_EQ(*g.lit[6], (Flags3{1, 0, 1}));
    // The total does not simply grow with the bet: the same stops pay 5020 at bet 8 but 2020 at
    // bet 9, although bet 9 plays one line more.
    EXPECT_EQ(eval(0, 0, 0, 8), 5020);
    EXPECT_EQ(eval(0, 0, 0, 1), 2000);
    EXPECT_EQ(eval(1, 1, 1, 9), 2015);
    EXPECT_EQ(g.window[1], (std::array<int32_t, 3>{1, 0, 5}));
    EXPECT_EQ(g.kinds[2], 1);
    EXPECT_EQ(g.kinds[1], 6);
    EXPECT_EQ(g.kinds[7], 6);
    eval(4, 4, 4, 3);
    EXPECT_EQ(g.kinds.size(), 3);
    for (int p = 3; p < 9; ++p) EXPECT_FALSE(g.lit[static_cast<size_t>(p)].has_value());
}

TEST_F(GameFixture, SoundPathsAndSoundOff) {
    Launch();
    auto& played = tp->audio.played;
    played.clear();
    game->PlaySound(game->winSound, 0.3f, 0);
    game->PlaySound(game->creditSound, 1, 0);  // one-shots overlap
    ASSERT_EQ(played.size(), 2u);
    EXPECT_FLOAT_EQ(played[0].volume, 0.3f);
    game->PlaySound(game->stopSound, 0.2f, 0.5f);
    game->PlaySound(game->adjustSound, 0.2f, 0.5f);  // a newer delayed start replaces the first
    // 0.3 s is short of the 0.5 s delay, so nothing new may have started; the second step reaches
    // 0.6 s, where exactly one sound must have.
    Step(0.3);
    EXPECT_EQ(played.size(), 2u);
    Step(0.3);
    ASSERT_EQ(played.size(), 3u);
    EXPECT_EQ(played[2].clip, "Sounds/adjust");
    EXPECT_FLOAT_EQ(played[2].volume, 1.0f);  // the delayed path ignores the volume

    // Sound off: a whole spin plays nothing, not even the reel loop.
    {
        // The setting goes into the store before the launch, so the game starts muted instead of
        // being switched off while running.
        TestPlatform tmp({}, &store);
        SecurityPrefs::SetString("isSound", "False");
    }
    Launch();
    tp->audio.played.clear();
    game->StartSpin();
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_TRUE(tp->audio.played.empty());
}

TEST(GetWin, LookupAgreesWithTheLineRulesEverywhere) {
    Machine::Outcome table;
    // Bet 8 is included because its top pay differs from the other bets; a table built for one bet
    // alone would pass without it.
    for (int32_t bet : {1, 8, 9})
        for (int32_t code = 0; code < 216; ++code) {
            // Reads the code as three base-6 digits, which covers all 6 x 6 x 6 = 216 symbol
            // triples once. Code 47 gives 1, 1, 5, the line that pays 90 at bet 1 in the pay table
            // above.
            const int32_t s0 = code / 36, s1 = code / 6 % 6, s2 = code % 6;
            Window w{};
            // Each reel shows one symbol in all its rows, so the triple is the same whichever row
            // a line crosses.
            w[0] = {s0, s0, s0};
            w[1] = {s1, s1, s1};
            w[2] = {s2, s2, s2};
            Machine::Evaluate(w, bet, table);
            const Machine::LineWin rule = Machine::Line(s0, s1, s2, bet);
            ASSERT_EQ(table.linePay[0], rule.pay) << s0 << s1 << s2 << " bet " << bet;
            ASSERT_EQ(table.kinds[0], rule.kind) << s0 << s1 << s2;
            ASSERT_EQ(*table.lit[0], rule.lit) << s0 << s1 << s2;
        }
}
