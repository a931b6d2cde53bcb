// Less motion, when the player asks for it: what pulses or pops holds still, and the spin's
// timing is the same frame for frame.
#include <gtest/gtest.h>

#include <set>

#include "GameFixture.h"
#include "Scripts/Blink.h"

namespace {
// Stops whose window wins on two lines or more, with a title (a kind of three): the line flashes
// then take turns.
std::array<int32_t, 3> TwoLinesWithATitle() {
    for (int32_t a = 0; a < 26; ++a)
        for (int32_t b = 0; b < 26; ++b)
            for (int32_t c = 0; c < 26; ++c) {
                Machine::Outcome o;
                Machine::Evaluate(Machine::WindowAt({a, b, c}), 9, o);
                int lines = 0;
                for (int32_t pay : o.linePay) lines += pay > 0;
                if (lines >= 2 && o.Kind() >= 1 && o.Kind() <= 5) return {a, b, c};
            }
    return {0, 0, 0};
}

struct Played {
    std::set<float> glow;     // the free-credits glow's alphas while idle
    std::set<float> title;    // the win title's scales while it shows
    std::set<float> lineLit;  // alphas of a winning line while the win is told
    int framesToRest = 0;
};

Played Play(GameFixture& f, bool reduced) {
    f.store.DeleteAll();  // the same player both times
    f.Launch();
    f.tp->p.reducedMotion = reduced;
    Played out;
    for (int i = 0; i < 120; ++i) {
        f.tp->Frame();
        out.glow.insert(f.game->freeCreditBlink->glow()->color().a);
    }
    f.game->forcedStops = TwoLinesWithATitle();
    f.game->StartSpin();
    while (f.game->isSpinning && out.framesToRest < 60 * 30) {
        f.tp->Frame();
        ++out.framesToRest;
        for (auto& c : f.game->gameView->children())
            if (c->name() == "ResultTitle" && c->ShownInTree()) out.title.insert(c->localScale().x);
        if (f.game->isRunLineEffect)
            for (size_t p = 0; p < 9; ++p)
                if (f.game->spin.linePay[p] > 0) out.lineLit.insert(f.game->_paylines[p]->color().a);
    }
    f.tp->Run(1);  // the last flash's wait
    return out;
}
}  // namespace

TEST_F(GameFixture, ReducedMotionHoldsTheGlowTheTitleAndTheLinesStillOnTheSameTimeline) {
    const Played moving = Play(*this, false);
    ASSERT_GT(game->spin.win, 0) << "the forced stops should win";
    const Played still = Play(*this, true);
    // The fixture shows what it should: with motion, each of them moves.
    EXPECT_GT(moving.glow.size(), 2u);
    EXPECT_GT(moving.title.size(), 2u);
    EXPECT_GT(moving.lineLit.size(), 1u);

    EXPECT_EQ(still.glow, std::set<float>{1.0f}) << "a steady glow";
    EXPECT_EQ(still.title, std::set<float>{1.0f}) << "the title without its pop";
    EXPECT_EQ(still.lineLit, std::set<float>{1.0f}) << "winning lines lit, not flashing";
    EXPECT_EQ(still.framesToRest, moving.framesToRest) << "the spin takes as long";
    for (Image* line : game->_paylines) EXPECT_FLOAT_EQ(line->color().a, 0.3f) << "the lines dim when it ends";
}
