// The machine's mathematics: the enumeration of draws, exact figures derived by hand, the pay
// table against simulated play, the session bookkeeping and the command lines of velmora-math.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "Scripts/Game.h"
#include "Scripts/MachineMath.h"

using namespace machine_math;

TEST(EnumeratingRandomTest, WalksEveryPathWithItsProbability) {
    EnumeratingRandom e;
    std::vector<std::vector<int>> seen;
    std::vector<double> weights;
    std::vector<int> draws;
    e.ForEachPath(
        [&] {
            draws.clear();
            const int a = e.Range(0, 2);
            draws.push_back(a);
            if (a == 1) draws.push_back(e.Range(5, 8));
            draws.push_back(e.Range(3, 3));  // an empty range gives lo, as SeededRandom does, and no branch
        },
        [&](double w) {
            seen.push_back(draws);
            weights.push_back(w);
        });
    const std::vector<std::vector<int>> expected = {{0, 3}, {1, 5, 3}, {1, 6, 3}, {1, 7, 3}};
    EXPECT_EQ(seen, expected);
    ASSERT_EQ(weights.size(), 4u);
    EXPECT_DOUBLE_EQ(weights[0], 0.5);
    for (int i = 1; i < 4; ++i) EXPECT_DOUBLE_EQ(weights[static_cast<size_t>(i)], 1.0 / 6);
    EXPECT_EQ(e.paths(), 4);
}

TEST(EnumeratingRandomTest, RefusesCodeThatDoesNotReplayItsDraws) {
    EnumeratingRandom e;
    int run = 0;
    // The second run draws from a different range after the same prefix: no tree to walk.
    EXPECT_THROW(e.ForEachPath([&] { e.Range(0, 2 + run++); }, [](double) {}), std::logic_error);
}

namespace {
constexpr double kOrdAny = 0.35 / 26, kLuckyAny = 0.65 / 26;  // one stop drawn from [0, 26)
constexpr double kOrdInner = 0.65 / 23, kLuckyInner = 0.35 / 23;  // one stop drawn from [2, 25)
constexpr double kShift = 0.05;  // right reel, ordinary spin, inner draw: P(Range(0, 100) <= 4)

struct Tables {
    Game g;
    StopDistribution ordinary, lucky;
    std::vector<ParRow> par;
    Tables() {
        g.BuildTables();
        ordinary = EnumerateStops(g, false);
        lucky = EnumerateStops(g, true);
        par = ComputePar();
    }
};
const Tables& T() {
    static const Tables t;
    return t;
}
}  // namespace

TEST(StopDistributionTest, OuterReelsMatchTheDrawByHand) {
    // Index 0, 1 and 25 come only from the full-strip draw; 2..24 from either draw.
    for (int i = 0; i < kStops; ++i) {
        const bool inner = i >= 2 && i <= 24;
        const double ord = kOrdAny + (inner ? kOrdInner : 0), lucky = kLuckyAny + (inner ? kLuckyInner : 0);
        EXPECT_NEAR(T().ordinary.left[static_cast<size_t>(i)], ord, 1e-15) << i;
        EXPECT_NEAR(T().ordinary.middle[static_cast<size_t>(i)], ord, 1e-15) << i;
        EXPECT_NEAR(T().lucky.left[static_cast<size_t>(i)], lucky, 1e-15) << i;
        // Lucky spins never shift the right reel.
        for (int i0 = 0; i0 < kStops; ++i0)
            EXPECT_NEAR(T().lucky.right[static_cast<size_t>(i0)][static_cast<size_t>(i)], lucky, 1e-15) << i0 << " " << i;
    }
}

TEST(StopDistributionTest, RightReelShiftsTowardTheLeftReelsOppositeParity) {
    const auto& right = T().ordinary.right;
    struct Case {
        int left, right;
        double p;
    } cases[] = {
        // Left 0: inner draws 2, 4, .., 24 (same parity) move up one; so 25 gains 24's shifted share
        // and an even inner stop keeps only its unshifted share.
        {0, 25, kOrdAny + kOrdInner * kShift},
        {0, 24, kOrdAny + kOrdInner * (1 - kShift)},
        {0, 3, kOrdAny + kOrdInner * (1 + kShift)},
        {0, 1, kOrdAny},
        // Left 5: even inner draws stay; odd ones below it (3) move down one, those above up one.
        {5, 2, kOrdAny + kOrdInner * (1 + kShift)},
        {5, 1, kOrdAny},
        {5, 4, kOrdAny + kOrdInner},
        {5, 6, kOrdAny + kOrdInner * (1 + kShift)},
        {5, 5, kOrdAny + kOrdInner * (1 - kShift)},
        {5, 25, kOrdAny},
        // Left 4: draw 2 lies below it with the same parity and moves down to 1.
        {4, 1, kOrdAny + kOrdInner * kShift},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(right[static_cast<size_t>(c.left)][static_cast<size_t>(c.right)], c.p, 1e-15)
            << "left " << c.left << " right " << c.right;
    for (int i0 = 0; i0 < kStops; ++i0) {
        double sum = 0;
        for (double p : right[static_cast<size_t>(i0)]) sum += p;
        EXPECT_NEAR(sum, 1, 1e-14) << "left " << i0;
    }
}

TEST(ParTest, ExactValuesDerivedByHand) {
    // Stops 0, 0, 0: each reel's full-strip draw picking index 0.
    EXPECT_NEAR(T().lucky.P(0, 0, 0), 1.0 / 64000, 1e-14 / 64000);
    EXPECT_NEAR(T().ordinary.P(0, 0, 0), std::pow(7.0 / 520, 3), 1e-14 * std::pow(7.0 / 520, 3));
    // The wild sits only at strip index 0, so a reel shows it at the bottom, middle or top for
    // stops 1, 0 and 25; each bet line asks for one such stop per reel, the lines exclude one
    // another, and no line pairs the left middle with the right top (the one shifted case).
    ASSERT_EQ(T().par.size(), 18u);
    for (int bet = 1; bet <= 9; ++bet) {
        const ParRow* ord = FindRow(T().par, bet, false);
        const ParRow* lucky = FindRow(T().par, bet, true);
        ASSERT_TRUE(ord && lucky);
        EXPECT_NEAR(ord->kinds[1], bet * std::pow(7.0 / 520, 3), 1e-18) << bet;
        EXPECT_NEAR(lucky->kinds[1], bet / 64000.0, 1e-18) << bet;
        for (const ParRow* r : {ord, lucky}) {
            double kinds = 0;
            for (int k = 1; k <= 6; ++k) kinds += r->kinds[static_cast<size_t>(k)];
            EXPECT_NEAR(r->hit, kinds, 1e-12) << "every paying spin has exactly one kind";
            EXPECT_NEAR(r->rtp * bet, r->ev, 1e-12);
            EXPECT_GT(r->sd, 0);
        }
    }
}

TEST(ParTest, AgreesWithSimulatedPlayAtEveryBet) {
    // Each bet on its own session; ordinary and lucky spins each against their own interval,
    // and the whole session against par's figure for the same mix of spins.
    for (int bet = 1; bet <= 9; ++bet) {
        SCOPED_TRACE("bet " + std::to_string(bet));
        SimOptions o;
        o.spins = 300'000;
        o.seed = 1000 + static_cast<uint64_t>(bet);
        o.bet = bet;
        const SimResult r = Simulate(o, &T().par);
        const ParRow* ord = FindRow(T().par, bet, false);
        const ParRow* lucky = FindRow(T().par, bet, true);
        const Interval io = r.ordinary.Ci(kZ99), il = r.lucky.Ci(kZ99), ia = r.all.Ci(kZ99);
        EXPECT_TRUE(io.Contains(ord->rtp)) << "ordinary " << ord->rtp << " not in [" << io.lo << ", " << io.hi << "]";
        EXPECT_TRUE(il.Contains(lucky->rtp)) << "lucky " << lucky->rtp << " not in [" << il.lo << ", " << il.hi << "]";
        EXPECT_TRUE(ia.Contains(r.parRtp)) << "all " << r.parRtp << " not in [" << ia.lo << ", " << ia.hi << "]";
        EXPECT_GT(r.lucky.n, 1000) << "lucky runs start as the game decides";
        // Hit frequency against par's, binomially.
        const double n0 = static_cast<double>(r.ordinary.n), n1 = static_cast<double>(r.lucky.n);
        const double hits = n0 * ord->hit + n1 * lucky->hit;
        const double sd = std::sqrt(n0 * ord->hit * (1 - ord->hit) + n1 * lucky->hit * (1 - lucky->hit));
        EXPECT_LT(std::fabs(static_cast<double>(r.hits) - hits) / sd, kZ99);
    }
}

TEST(SimulateTest, MaxBetWithBonusesAgreesWithPar) {
    SimOptions o;
    o.spins = 1'000'000;
    o.seed = 9;
    o.maxBet = true;
    o.bonuses = true;
    const SimResult r = Simulate(o, &T().par);
    const Interval ia = r.all.Ci(kZ99);
    EXPECT_TRUE(ia.Contains(r.parRtp)) << r.parRtp << " not in [" << ia.lo << ", " << ia.hi << "]";
    EXPECT_LT(std::fabs(r.parZ), kZ99);
    int64_t below9 = 0;
    for (int b = 1; b < 9; ++b) below9 += r.mix[static_cast<size_t>(b)][0] + r.mix[static_cast<size_t>(b)][1];
    EXPECT_GT(below9, 0) << "short of 9 credits, Max Bet bets what is left";
    EXPECT_EQ(r.mix[0][0] + r.mix[0][1], 0) << "never a spin without a bet";
}

TEST(SimulateTest, CreditsAddUpAndTheBonusClockRuns) {
    struct Case {
        int bet;
        bool maxBet, bonuses;
    } cases[] = {{9, false, false}, {9, false, true}, {3, false, true}, {9, true, false}, {9, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("bet " + std::to_string(c.bet) + (c.maxBet ? " max" : "") + (c.bonuses ? " bonuses" : ""));
        SimOptions o;
        o.spins = 200'000;
        o.seed = 3;
        o.bet = c.bet;
        o.maxBet = c.maxBet;
        o.bonuses = c.bonuses;
        const SimResult r = Simulate(o);
        ASSERT_EQ(r.all.n, o.spins);
        EXPECT_EQ(r.ordinary.n + r.lucky.n, r.all.n);
        EXPECT_GT(r.ranOut, 0) << "a long session at these bets goes broke now and then";
        // Whatever came in minus whatever went out.
        const int64_t topUps = c.bonuses ? r.bonusCredits : r.resetCredits;
        EXPECT_EQ(r.finalCredits, Game::CREDITS + r.all.pay - r.all.bet + topUps);
        EXPECT_GE(r.finalCredits, 0);
        if (c.bonuses) {
            EXPECT_EQ(r.bonusCredits, r.hourlyTaken * Game::HOURLY_REWARD + r.dailyTaken * Game::DAILY_REWARD);
            EXPECT_GE(r.hourlyTaken + r.dailyTaken, r.ranOut);
            // Bonuses come no faster than their clocks allow.
            const double hours = (r.playSeconds + r.waitSeconds) / 3600;
            EXPECT_LE(r.hourlyTaken, hours + 1);
            EXPECT_LE(r.dailyTaken, hours / 24 + 1);
            EXPECT_NEAR(r.playSeconds, static_cast<double>(o.spins) * kSecondsPerSpin, 1e-6);
        } else {
            EXPECT_EQ(r.hourlyTaken + r.dailyTaken, 0);
            EXPECT_GT(r.resetCredits, (Game::CREDITS - c.bet) * r.ranOut) << "set back to 700 from less than a bet";
            EXPECT_LE(r.resetCredits, Game::CREDITS * r.ranOut);
        }
        EXPECT_GT(r.longestLosingStreak, 5);
        EXPECT_LE(r.hits + r.longestLosingStreak, r.all.n);
    }
}

TEST(SimulateTest, TheSameSeedGivesTheSameSession) {
    SimOptions o;
    o.spins = 50'000;
    o.seed = 12345;
    o.maxBet = true;
    o.bonuses = true;
    const SimResult a = Simulate(o), b = Simulate(o);
    EXPECT_EQ(a.all.pay, b.all.pay);
    EXPECT_EQ(a.all.bet, b.all.bet);
    EXPECT_EQ(a.lucky.n, b.lucky.n);
    EXPECT_EQ(a.finalCredits, b.finalCredits);
    EXPECT_EQ(a.longestLosingStreak, b.longestLosingStreak);
    o.seed = 54321;
    EXPECT_NE(Simulate(o).all.pay, a.all.pay);
}

TEST(MathCommandTest, ValidatesItsArguments) {
    struct Case {
        std::vector<std::string> args;
        const char* error;  // nullptr: accepted
    } sim[] = {
        {{"--spins", "5"}, nullptr},
        {{"--spins", "2000000000", "--seed", "18446744073709551615", "--bet", "1", "--bonuses", "--json"}, nullptr},
        {{"--max-bet", "--spins", "7"}, nullptr},
        {{}, "needs --spins"},
        {{"--spins"}, "needs a value"},
        {{"--spins", "0"}, "--spins wants"},
        {{"--spins", "-5"}, "--spins wants"},
        {{"--spins", "12x"}, "--spins wants"},
        {{"--spins", "2000000001"}, "--spins wants"},
        {{"--spins", "5", "--bet", "0"}, "--bet wants"},
        {{"--spins", "5", "--bet", "10"}, "--bet wants"},
        {{"--spins", "5", "--seed", "18446744073709551616"}, "--seed wants"},
        {{"--spins", "5", "--seed", ""}, "--seed wants"},
        {{"--spins", "5", "--bet", "3", "--max-bet"}, "exclude each other"},
        {{"--spins", "5", "--spins", "6"}, "given twice"},
        {{"--spins", "5", "--lines", "3"}, "unknown simulate option"},
    };
    for (const Case& c : sim) {
        std::string error;
        auto o = ParseSimulateArgs(c.args, error);
        std::string line;
        for (auto& a : c.args) line += a + " ";
        if (!c.error) {
            EXPECT_TRUE(o.has_value()) << line << ": " << error;
        } else {
            EXPECT_FALSE(o.has_value()) << line;
            EXPECT_NE(error.find(c.error), std::string::npos) << line << ": " << error;
        }
    }
    std::string error;
    auto o = ParseSimulateArgs({"--spins", "2000000000", "--seed", "18446744073709551615", "--bet", "1", "--bonuses"}, error);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->spins, 2'000'000'000);
    EXPECT_EQ(o->seed, UINT64_MAX);
    EXPECT_EQ(o->bet, 1);
    EXPECT_TRUE(o->bonuses && !o->maxBet && !o->json);

    EXPECT_TRUE(ParseParArgs({}, error));
    EXPECT_TRUE(ParseParArgs({"--json"}, error)->json);
    EXPECT_FALSE(ParseParArgs({"--spins", "5"}, error));
}
