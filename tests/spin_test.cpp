/*
 * Runs the slot game on the test platform's clock and checks credits, bets, reels, sounds and
 * stored values. The fixture tests call Launch first, then press the game's handlers directly and
 * step frames until something changes. Where timing or the outcome matters, a fixed random source
 * replaces the normal one after launch. Other tests skip the reels by writing game->spin and
 * isSpinning by hand and calling StopSpin. The lucky rule and the number widget are tested without
 * a launched game.
 */
#include <gtest/gtest.h>

#include "GameFixture.h"
#include "Scripts/Effect.h"
#include "Scripts/Number.h"
#include "Scripts/PopAnimation.h"
#include "Scripts/Reel.h"

namespace {
// Draws that always give the lowest value of the range: fully predictable timing.
struct LowestRandom : Random {
    int32_t Range(int32_t lo, int32_t) override { return lo; }
};
// Always the highest value: an ordinary spin on stops 24, 24, 24, which pays nothing.
struct HighestRandom : Random {
    // The upper bound of Range is exclusive, so the highest draw is hi - 1.
    int32_t Range(int32_t, int32_t hi) override { return hi - 1; }
};

// Counts the button clicks since the list was last cleared; each comparison adds 0 or 1.
int Clicks(const RecordingAudio& a) {
    int n = 0;
    for (auto& e : a.played) n += e.clip == "Sounds/button";
    return n;
}
}  // namespace

TEST_F(GameFixture, ShortCreditsOpenTheBonusInsteadOfSpinning) {
    Launch();
    // Five credits are fewer than the starting bet of 9, so the spin must be refused and the
    // credits left alone.
    game->player.Change([&](Player::State& s) { s.credit = 5; });
    game->StartSpin();
    EXPECT_EQ(Clicks(tp->audio), 2);
    EXPECT_EQ(game->player.credit(), 5);
    EXPECT_FALSE(game->isSpinning);

    tp->audio.played.clear();
    game->OnMaxBet();
    // Max Bet lowers the bet to what the credits allow, here 5, and spins at once, which leaves 0.
    EXPECT_EQ(game->player.bet(), 5);
    EXPECT_TRUE(game->isSpinning);
    EXPECT_EQ(game->player.credit(), 0);
    // The result is there as soon as the spin starts: no frame has run yet and the kinds are
    // already filled in.
    EXPECT_EQ(game->spin.kinds.size(), 5);
    EXPECT_EQ(Clicks(tp->audio), 2);  // Max Bet's click and the spin's
    for (Image* line : game->_paylines) EXPECT_EQ(line->color().a, 1.0f);
    // The paylines start fully opaque and must have faded to 0.3 by this time.
    Step(0.35);
    for (Image* line : game->_paylines) EXPECT_FLOAT_EQ(line->color().a, 0.3f);
    ASSERT_TRUE(RunUntilIdle());

    // The spin above may have paid something, so the credits are set back to zero.
    game->player.Change([&](Player::State& s) { s.credit = 0; });
    tp->audio.played.clear();
    game->OnMaxBet();
    game->StartSpin();
    // Two clicks for each of the two refused calls, as for the refused StartSpin at the top.
    EXPECT_EQ(Clicks(tp->audio), 4);
    EXPECT_FALSE(game->isSpinning);
}

TEST_F(GameFixture, BetPlusWrapsAndIsIgnoredWhileSpinning) {
    Launch();
    // 9 is the highest bet, so the next step wraps to 1.
    game->player.Change([&](Player::State& s) { s.bet = 9; });
    game->OnBetOne();
    EXPECT_EQ(game->player.bet(), 1);
    EXPECT_EQ(game->bet_text->text(), "1");
    game->OnBetOne();
    EXPECT_EQ(game->player.bet(), 2);
    // Only the flag is set and no reel turns. That is enough for both bet buttons to leave the bet
    // at 2.
    game->isSpinning = true;
    game->OnBetOne();
    game->OnMaxBet();
    EXPECT_EQ(game->player.bet(), 2);
}

TEST(LuckyRule, LowCreditsAlwaysStartARun) {
    Player g;
    SeededRandom rng;
    struct Case {
        // Credits range from nothing to nine times the bet: 71 at bet 9 is just under eight times,
        // 9 at bet 1 is nine times.
        int64_t credit;
        int32_t bet;
    } cases[] = {{71, 9}, {0, 9}, {9, 1}, {40, 5}};
    for (auto& c : cases) {
        g.Change([&](Player::State& s) {
            // No run is under way, so the next call has to start one itself.
            s.luckyLeft = 0;
            s.credit = c.credit;
            s.bet = c.bet;
            s.spinCount = 100;
        });
        EXPECT_TRUE(Machine::DecideLucky(rng, g));
        // The call that starts the run returns true and leaves 6 to 10 more. With 6 left, seven
        // calls in a row return true, counting the first.
        EXPECT_GE(g.luckyLeft(), 6);
        EXPECT_LE(g.luckyLeft(), 10);
        // The run goes on for its length, whatever the credits.
        g.Change([&](Player::State& s) { s.credit = 100000; });
        // Read once before the loop, because each call lowers luckyLeft.
        int more = g.luckyLeft();
        for (int i = 0; i < more; ++i) EXPECT_TRUE(Machine::DecideLucky(rng, g));
        EXPECT_EQ(g.luckyLeft(), 0);
    }
}

TEST_F(GameFixture, LosingSpinFreesTheMachineAfterTheSettleChain) {
    Launch();
    HighestRandom high;
    // Swapped in after Launch, so that only draws from here on are fixed.
    tp->p.random = &high;
    game->StartSpin();
    ASSERT_TRUE(game->isSpinning);
    EXPECT_EQ(game->spin.win, 0);
    double lastStop = -1;
    // Looks for the first frame on which all three reel states are 0, for at most 600 frames; -1
    // means not seen yet.
    for (int i = 0; i < 600 && lastStop < 0; ++i) {
        tp->Frame();
        if (game->_reelStatus == std::array<int32_t, 3>{0, 0, 0}) lastStop = tp->clock.GameTime();
    }
    ASSERT_GT(lastStop, 0);
    double freed = -1;
    for (int i = 0; i < 120 && freed < 0; ++i) {
        tp->Frame();
        if (!game->isSpinning) freed = tp->clock.GameTime();
    }
    // Both times are seen only at frame boundaries, so the 0.3 s gap may be off by one frame.
    EXPECT_NEAR(freed - lastStop, 0.3, 1.0 / 60 + 1e-6);
    // No win sound; the result was written.
    for (auto& e : tp->audio.played) EXPECT_NE(e.clip, "Sounds/win");
    // 700 starting credits less the bet of 9, with no win added.
    EXPECT_EQ(SecurityPrefs::GetLong("Credit", 0), 691);
    EXPECT_EQ(SecurityPrefs::GetString("Reel", ""), "24|24|24");
    EXPECT_EQ(SecurityPrefs::GetInt("SpinCount", 0), 1);
}

TEST_F(GameFixture, CoverFlashAtTenTimesTheBetAndTitleBySmallestKind) {
    Launch();
    // Plays the end of a spin without turning the reels: it puts in the bet, win and kinds, then
    // calls StopSpin as if the reels had just stopped.
    auto result = [&](int32_t win, int32_t bet, std::vector<int32_t> kinds) {
        // A flash left over from the previous result would make the running() checks below
        // meaningless.
        for (Effect* e : game->_reelCovers) e->StopEffect();
        tp->Frame();
        game->isSpinning = true;
        game->player.Change([&](Player::State& s) { s.bet = bet; });
        game->spin.win = win;
        game->spin.kinds = WinTypes{};
        for (int32_t k : kinds) game->spin.kinds[game->spin.kinds.n++] = k;
        game->StopSpin();
    };
    // Names the title on screen by comparing its picture with the three the animation holds.
    // Titles already marked for destruction are skipped, and an empty string means there is none.
    auto title = [&]() -> std::string {
        for (auto& c : game->gameView->children()) {
            if (!c->Get<PopAnimation>() || c->destroyRequested()) continue;
            auto* img = c->Get<Image>();
            auto* pop = c->Get<PopAnimation>();
            if (img->sprite() == pop->super) return "super";
            if (img->sprite() == pop->triple) return "triple";
            if (img->sprite() == pop->awesome) return "awesome";
        }
        return "";
    };
    // 90 is exactly ten times the bet of 9, so the covers flash. The smallest kind, 5, picks the
    // title and the 100s have no say.
    result(90, 9, {100, 100, 100, 100, 100, 100, 100, 100, 5});
    EXPECT_TRUE(game->_reelCovers[0]->running());
    EXPECT_EQ(title(), "awesome");
    Step(2.2);  // the title removes itself when its animation ends
    EXPECT_EQ(title(), "");
    // One credit short of ten times the bet, so there is no flash; the title still appears because
    // it depends only on the kinds.
    result(89, 9, {6, 3});
    EXPECT_FALSE(game->_reelCovers[0]->running());
    EXPECT_EQ(title(), "awesome");
    Step(2.2);
    // The reverse case: 30 is ten times 3, so the covers flash, but a smallest kind of 6 has no
    // title.
    result(30, 3, {6});
    EXPECT_TRUE(game->_reelCovers[0]->running());
    EXPECT_EQ(title(), "");
    Step(2.2);
    result(300, 9, {2, 100});
    EXPECT_EQ(title(), "triple");
    // Where the layout has it: the safe area's centre, at its picture's own 480 x 170.
    for (auto& c : game->gameView->children()) {
        if (!c->Get<PopAnimation>() || c->destroyRequested()) continue;
        EXPECT_EQ(c->localPosition().x, game->SAFE_POSITION.x);
        EXPECT_EQ(c->localPosition().y, game->SAFE_POSITION.y);
        EXPECT_EQ(c->size().x, 480);
        EXPECT_EQ(c->size().y, 170);
    }
    Step(2.2);
    result(2020, 9, {1, 6});
    EXPECT_EQ(title(), "super");
}

TEST_F(GameFixture, RightReelWaitsLongerForTwoSuperSymbolsOnLineNine) {
    Launch();
    LowestRandom low;
    tp->p.random = &low;
    // Measures the game time from the middle reel's stop to the right reel's, or gives -1 if it
    // has not stopped within 300 frames.
    auto delayOfRightStop = [&](bool superOnNine) {
        // Sets the reels turning again, so the second measurement does not find the right reel
        // still stopped from the first.
        for (Reel* r : game->_reels) r->SpinReel(0);
        tp->Frame();
        game->spin.window = Window{};
        game->spin.window[0][2] = superOnNine ? 1 : 2;  // left reel, top row
        game->spin.window[1][1] = superOnNine ? 1 : 2;  // middle reel, middle row
        const double start = tp->clock.GameTime();
        game->OnReelBroken(3, 1);
        for (int i = 0; i < 300; ++i) {
            tp->Frame();
            if (game->_reels[2]->stopIndex() >= 0) return tp->clock.GameTime() - start;
        }
        return -1.0;
    };
    // Five steps of 0.03 s make 0.15 s. Two super symbols add twenty steps, which makes 0.75 s.
    EXPECT_NEAR(delayOfRightStop(false), (3 + 2) * 0.03, 1.0 / 60 + 1e-6);
    EXPECT_NEAR(delayOfRightStop(true), (3 + 2 + 20) * 0.03, 1.0 / 60 + 1e-6);
}

TEST_F(GameFixture, SessionKeepsReelsStoreAndCreditsInStep) {
    Launch();
    // The total staked, kept by the test itself and compared with the stored credits after every
    // spin.
    int64_t bets = 0;
    for (int spin = 0; spin < 40; ++spin) {
        if (game->player.credit() < game->player.bet()) break;
        bets += game->player.bet();
        // On every seventh turn, from spin 3 on, Bet+ is pressed in place of the spin button.
        if (spin % 7 == 3) game->OnBetOne();
        else game->StartSpin();
        if (!game->isSpinning) {  // Bet+ took the turn; spin with the new bet
            // The old bet was already added above, so it is taken out and the new one put in.
            // After a wrap the new bet is 1 and the old one was 9; otherwise the old one was one
            // less.
            bets -= game->player.bet() == 1 ? 9 : game->player.bet() - 1;
            bets += game->player.bet();
            game->StartSpin();
        }
        ASSERT_TRUE(RunUntilIdle()) << "spin " << spin;
        ASSERT_EQ(game->finishedSpins, spin + 1);
        // What the reels show is the window of the stored stops.
        std::string reel = SecurityPrefs::GetString("Reel", "");
        int a, b, c;
        // All three stops must be read, or the variables would be used without a value.
        ASSERT_EQ(std::sscanf(reel.c_str(), "%d|%d|%d", &a, &b, &c), 3);
        std::array<int32_t, 3> idx{a, b, c};
        for (int r = 0; r < 3; ++r) {
            auto w = Machine::WindowOf(Machine::STRIPS[static_cast<size_t>(r)], idx[static_cast<size_t>(r)]);
            EXPECT_EQ(game->_reels[static_cast<size_t>(r)]->Shown(), w) << "spin " << spin << " reel " << r;
        }
        // Starting credits less stakes plus wins. Three spins at 9 with no win would give 700 - 27
        // = 673. A missing credit entry reads as -1 and fails.
        EXPECT_EQ(SecurityPrefs::GetLong("Credit", -1), 700 - bets + SecurityPrefs::GetLong("WinAll", 0));
        EXPECT_EQ(SecurityPrefs::GetInt("SpinCount", 0), spin + 1);
    }
}

TEST_F(GameFixture, BonusDuringCountUpStillFreesTheMachineOnce) {
    Launch();
    game->isSpinning = true;
    game->player.Change([&](Player::State& s) { s.bet = 9; });
    game->spin.win = 500;
    game->spin.kinds = WinTypes{};
    game->spin.kinds.n = 1;
    game->spin.kinds[0] = 3;
    game->StopSpin();
    ASSERT_TRUE(game->credit_main->counting());
    Step(0.2);
    // A bonus sets the counter directly while the win is still counting.
    game->player.Change([&](Player::State& s) { s.credit += 100; });
    // Setting the number directly ends the count-up, and the machine must be freed in that same
    // call.
    game->credit_main->SetNumber(game->player.credit());
    EXPECT_FALSE(game->isSpinning);
    EXPECT_EQ(game->finishedSpins, 1);
    // Time enough for a leftover count-up to finish; if it still reported its end, the spin would
    // be counted twice.
    Step(3);
    EXPECT_EQ(game->finishedSpins, 1);
    EXPECT_EQ(game->credit_main->current(), game->player.credit());
}

TEST(NumberWidget, StepsAndImmediateSets) {
    TestPlatform tp;
    SceneObject* o = tp.scene.Create("n");
    // The widget writes its number into the Text on the same object, which is added first.
    Text* t = o->Add<Text>();
    Number* n = o->Add<Number>();
    n->SetNumber(0);
    int done = 0, ticks = 0;
    n->SetNumberWithAnimation(
        25, [&] { ++done; }, [&] { ++ticks; });
    tp.Run(3);
    EXPECT_EQ(ticks, 15);  // five steps of 3, ten of 1
    EXPECT_EQ(done, 1);
    EXPECT_EQ(t->text(), "25");
    // 20 is below the current 25, so there is no count-up: the number is set and the end reported
    // inside the call, with no ticks.
    n->SetNumberWithAnimation(
        20, [&] { ++done; }, [&] { ++ticks; });
    EXPECT_EQ(done, 2);
    EXPECT_EQ(ticks, 15);
    EXPECT_EQ(t->text(), "20");
    n->SetNumber(0);
    n->SetNumberWithAnimation(1500);
    tp.Run(0.1);
    // Partway through the count. The thousands separator appears only once the number needs it.
    EXPECT_EQ(t->text(), "321");
    tp.Run(10);
    EXPECT_EQ(t->text(), "1,500");
    EXPECT_EQ(Game::FormatN0(888888888), "888,888,888");
    EXPECT_EQ(Game::FormatN0(-1234), "-1,234");
}
