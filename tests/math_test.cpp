// The machine's mathematics: the enumeration of draws, exact figures derived by hand, the pay
// table against simulated play, the session bookkeeping and the command lines of velmora-math.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Scripts/Game.h"
#include "Scripts/MachineMath.h"
#include "app/math/MathCommand.h"

using namespace machine_math;

// The walk reruns the first lambda from its start once per path and then hands over that path's
// probability. Range excludes its upper end, so Range(0, 2) gives 0 or 1. The expected order also
// fixes that lower values are walked first and that the deepest open draw advances before an
// earlier one.
TEST(EnumeratingRandomTest, WalksEveryPathWithItsProbability) {
    EnumeratingRandom e;
    std::vector<std::vector<int>> seen;
    std::vector<double> weights;
    std::vector<int> draws;
    e.ForEachPath(
        [&] {
            // The lambda runs again for each path, so without this clear the draws of earlier
            // paths would pile up in front of the current ones.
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
    // A path weighs the product of its draws: 1/2 for taking 1 out of two values, times 1/3 for
    // one value out of 5, 6 and 7, gives 1/6. The one-value range multiplies by 1.
    for (int i = 1; i < 4; ++i) EXPECT_DOUBLE_EQ(weights[static_cast<size_t>(i)], 1.0 / 6);
    EXPECT_EQ(e.paths(), 4);
}

// The walker replays a prefix of earlier draws, which only works if the code asks for the same
// ranges again. Here run++ turns Range(0, 2) into Range(0, 3) on the second run, and that has to
// end in a logic_error rather than in wrong weights.
TEST(EnumeratingRandomTest, RefusesCodeThatDoesNotReplayItsDraws) {
    EnumeratingRandom e;
    int run = 0;
    // The second run draws from a different range after the same prefix: no tree to walk.
    EXPECT_THROW(e.ForEachPath([&] { e.Range(0, 2 + run++); }, [](double) {}), std::logic_error);
}

namespace {
// An ordinary spin uses the full-strip draw with probability 0.35 and the inner draw with 0.65; a
// lucky spin swaps the two. The shares must add up to one: 26 * 0.35 / 26 + 23 * 0.65 / 23 = 1. In
// plain fractions kOrdAny is 7/520 and kLuckyAny is 1/40, the forms the exact par test uses.
constexpr double kOrdAny = 0.35 / 26, kLuckyAny = 0.65 / 26;      // one stop drawn from [0, 26)
constexpr double kOrdInner = 0.65 / 23, kLuckyInner = 0.35 / 23;  // one stop drawn from [2, 25)
// Five values, 0 to 4, out of the hundred that Range(0, 100) can give.
constexpr double kShift = 0.05;  // right reel, ordinary spin, inner draw: P(Range(0, 100) <= 4)

// Holds the figures that many tests read, so that the two enumerations and the pay table are
// computed once for the whole test program.
struct Tables {
    StopDistribution ordinary, lucky;
    std::vector<ParRow> par;
    Tables() {
        ordinary = EnumerateStops(false);
        lucky = EnumerateStops(true);
        par = ComputePar();
    }
};
// The static is built on the first call, whichever test makes it, so the tests can run alone or in
// any order. It is handed out as const, which keeps one test from changing what the next one
// reads.
const Tables& T() {
    static const Tables t;
    return t;
}
}  // namespace

TEST(StopDistributionTest, OuterReelsMatchTheDrawByHand) {
    // Index 0, 1 and 25 come only from the full-strip draw; 2..24 from either draw.
    for (int i = 0; i < kStops; ++i) {
        // The bounds are those of the inner draw from [2, 25). On an ordinary spin stop 0
        // therefore gets about 0.01346, while stop 2 gets 0.01346 + 0.02826 = 0.04172.
        const bool inner = i >= 2 && i <= 24;
        const double ord = kOrdAny + (inner ? kOrdInner : 0), lucky = kLuckyAny + (inner ? kLuckyInner : 0);
        EXPECT_NEAR(T().ordinary.left[static_cast<size_t>(i)], ord, 1e-15) << i;
        EXPECT_NEAR(T().ordinary.middle[static_cast<size_t>(i)], ord, 1e-15) << i;
        EXPECT_NEAR(T().lucky.left[static_cast<size_t>(i)], lucky, 1e-15) << i;
        // Lucky spins never shift the right reel.
        for (int i0 = 0; i0 < kStops; ++i0)
            EXPECT_NEAR(T().lucky.right[static_cast<size_t>(i0)][static_cast<size_t>(i)], lucky, 1e-15)
                << i0 << " " << i;
    }
}

TEST(StopDistributionTest, RightReelShiftsTowardTheLeftReelsOppositeParity) {
    // The first index is the left reel's stop and the second the right reel's, so each row is a
    // distribution of its own, given where the left reel stands.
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
    // The cases {5, 5} and {5, 6} also settle a draw that equals the left stop: it shifts up, so 5
    // loses a twentieth of its inner share and 6 gains it.
    for (const Case& c : cases)
        EXPECT_NEAR(right[static_cast<size_t>(c.left)][static_cast<size_t>(c.right)], c.p, 1e-15)
            << "left " << c.left << " right " << c.right;
    // A shift only moves probability from one stop to its neighbour, so every row must still add
    // up to 1. The single cases above would miss a share dropped or counted twice at a stop they
    // do not name.
    for (int i0 = 0; i0 < kStops; ++i0) {
        double sum = 0;
        for (double p : right[static_cast<size_t>(i0)]) sum += p;
        EXPECT_NEAR(sum, 1, 1e-14) << "left " << i0;
    }
}

TEST(ParTest, ExactValuesDerivedByHand) {
    // Stops 0, 0, 0: each reel's full-strip draw picking index 0.
    EXPECT_NEAR(T().lucky.P(0, 0, 0), 1.0 / 64000, 1e-14 / 64000);
    // The tolerance is scaled by the expected value, about 2.44e-6. A plain 1e-14 would be far
    // looser in relation to so small a number.
    EXPECT_NEAR(T().ordinary.P(0, 0, 0), std::pow(7.0 / 520, 3), 1e-14 * std::pow(7.0 / 520, 3));
    // The wild sits only at strip index 0, so a reel shows it at the bottom, middle or top for
    // stops 1, 0 and 25; each bet line asks for one such stop per reel, the lines exclude one
    // another, and no line pairs the left middle with the right top (the one shifted case).
    ASSERT_EQ(T().par.size(), 18u);
    for (int bet = 1; bet <= 9; ++bet) {
        const ParRow* ord = FindRow(T().par, bet, false);
        const ParRow* lucky = FindRow(T().par, bet, true);
        // Both rows are dereferenced below, so a missing one has to end the test here instead of
        // merely being recorded.
        ASSERT_TRUE(ord && lucky);
        // Because the lines exclude one another, their probabilities simply add and the figure
        // grows in proportion to the bet. On lucky spins bet 3 gives 3/64000, about 4.69e-5.
        EXPECT_NEAR(ord->kinds[1], bet * std::pow(7.0 / 520, 3), 1e-18) << bet;
        EXPECT_NEAR(lucky->kinds[1], bet / 64000.0, 1e-18) << bet;
        for (const ParRow* r : {ord, lucky}) {
            double kinds = 0;
            // Kinds 1 to 6 are the paying ones; the sum starts at 1 because index 0 does not
            // belong to the hit frequency.
            for (int k = 1; k <= 6; ++k) kinds += r->kinds[static_cast<size_t>(k)];
            EXPECT_NEAR(r->hit, kinds, 1e-12) << "every paying spin has exactly one kind";
            // The expected pay is in credits per spin and the return is per credit bet, so a
            // return of 0.9 at bet 5 would mean an expected pay of 4.5.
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
        // Fixed seeds make the outcome repeatable. With fresh seeds, nine bets with four checks
        // each at 99% would miss about 0.36 times per run by chance alone, so a change in the
        // order or number of draws can trip a check here although the mathematics is right.
        o.seed = 1000 + static_cast<uint64_t>(bet);
        o.bet = bet;
        // The pay table goes in so that Simulate can work out r.parRtp for the mix of ordinary and
        // lucky spins that this session really played.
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
        // The expected hits take the played numbers of ordinary and lucky spins as given, and the
        // variances n * p * (1 - p) of the two groups add. For example, 200,000 spins with p = 0.1
        // give 20,000 hits with a standard deviation of about 134.
        const double hits = n0 * ord->hit + n1 * lucky->hit;
        const double sd = std::sqrt(n0 * ord->hit * (1 - ord->hit) + n1 * lucky->hit * (1 - lucky->hit));
        EXPECT_LT(std::fabs(static_cast<double>(r.hits) - hits) / sd, kZ99);
    }
}

// Under Max Bet the stake follows the credits left, so no single row of the pay table applies. The
// comparison uses the figure weighted by the bets actually played.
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
    // The mix is indexed by the bet and then by the two sorts of spin, so both entries are added
    // for each bet from 1 to 8.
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
        // This also gives the checks on top-ups further down something to work on: a session that
        // never ran dry would say nothing about resets or waiting.
        EXPECT_GT(r.ranOut, 0) << "a long session at these bets goes broke now and then";
        // Whatever came in minus whatever went out.
        const int64_t topUps = c.bonuses ? r.bonusCredits : r.resetCredits;
        // For example, 700 credits at the start, 150,000 paid, 160,000 bet and 11,000 topped up
        // must leave 1,700. A pay, bet or top-up booked twice or left out breaks the balance.
        EXPECT_EQ(r.finalCredits, Player::START_CREDITS + r.all.pay - r.all.bet + topUps);
        EXPECT_GE(r.finalCredits, 0);
        if (c.bonuses) {
            EXPECT_EQ(r.bonusCredits, r.hourlyTaken * Player::RuleOf(Player::Bonus::Hourly).reward +
                                          r.dailyTaken * Player::RuleOf(Player::Bonus::Daily).reward);
            // With bonuses on, a player who has run out can only go on by taking one, so there are
            // at least as many bonuses as times broke. Others may be taken before that.
            EXPECT_GE(r.hourlyTaken + r.dailyTaken, r.ranOut);
            // Bonuses come no faster than their clocks allow.
            const double hours = (r.playSeconds + r.waitSeconds) / 3600;
            // The extra one allows for a bonus taken at the very start, before any time has
            // passed: 10 hours permit at most 11 hourly bonuses. Waiting counts towards the hours
            // as playing does.
            EXPECT_LE(r.hourlyTaken, hours + 1);
            EXPECT_LE(r.dailyTaken, hours / 24 + 1);
            EXPECT_NEAR(r.playSeconds, static_cast<double>(o.spins) * kSecondsPerSpin, 1e-6);
        } else {
            EXPECT_EQ(r.hourlyTaken + r.dailyTaken, 0);
            // At bet 9 the player is broke with 0 to 8 credits, so each reset adds 692 to 700,
            // always above 700 - 9 = 691. Under Max Bet, which also bets the remainder, the same
            // bounds hold.
            EXPECT_GT(r.resetCredits, (Player::START_CREDITS - c.bet) * r.ranOut)
                << "set back to 700 from less than a bet";
            EXPECT_LE(r.resetCredits, Player::START_CREDITS * r.ranOut);
        }
        EXPECT_GT(r.longestLosingStreak, 5);
        // No spin of a losing streak is a hit, so the two counts cannot overlap and together
        // cannot exceed the spins played.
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
    // The limit on --spins depends on the other options. A run that is one single session stops at
    // 2,000,000,000 spins, which is why 2000000001 with one thread is refused. Once the run is
    // split, by --chunk or by more threads, it may reach 100,000,000,000,000, while a single chunk
    // keeps the smaller limit.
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
        {{"--spins", "2000000001", "--threads", "1"}, "--spins wants"},
        {{"--spins", "100000000000000", "--threads", "2"}, nullptr},
        {{"--spins", "100000000000000", "--threads", "1", "--chunk", "2000000000"}, nullptr},
        {{"--spins", "100000000000001"}, "--spins wants"},
        {{"--spins", "5", "--progress", "--progress"}, "given twice"},
        {{"--spins", "5", "--bet", "0"}, "--bet wants"},
        {{"--spins", "5", "--bet", "10"}, "--bet wants"},
        {{"--spins", "5", "--seed", "18446744073709551616"}, "--seed wants"},
        {{"--spins", "5", "--seed", ""}, "--seed wants"},
        {{"--spins", "5", "--bet", "3", "--max-bet"}, "exclude each other"},
        {{"--spins", "5", "--spins", "6"}, "given twice"},
        {{"--spins", "5", "--lines", "3"}, "unknown simulate option"},
        {{"--spins", "5", "--threads", "0"}, "--threads wants"},
        {{"--spins", "5", "--threads", "1025"}, "--threads wants"},
        {{"--spins", "5", "--threads"}, "needs a value"},
        {{"--spins", "5", "--chunk", "0"}, "--chunk wants"},
        {{"--spins", "5", "--chunk", "2000000001"}, "--chunk wants"},
        {{"--spins", "5", "--chunk", "4", "--chunk", "4"}, "given twice"},
        {{"--threads", "3", "--chunk", "10", "--spins", "5"}, nullptr},
    };
    for (const Case& c : sim) {
        // A fresh string for each case, so a message left by an earlier one cannot satisfy the
        // search below.
        std::string error;
        auto o = ParseSimulateArgs(c.args, error);
        std::string line;
        for (auto& a : c.args) line += a + " ";
        if (!c.error) {
            EXPECT_TRUE(o.has_value()) << line << ": " << error;
        } else {
            EXPECT_FALSE(o.has_value()) << line;
            // Only a fragment has to appear, so the rest of a message may be reworded without
            // touching the table.
            EXPECT_NE(error.find(c.error), std::string::npos) << line << ": " << error;
        }
    }
    std::string error;
    auto c = ParseSimulateArgs({"--spins", "2000000000", "--seed", "18446744073709551615", "--bet", "1", "--bonuses"},
                               error);
    ASSERT_TRUE(c);
    const SimOptions& o = c->options;
    EXPECT_EQ(o.spins, 2'000'000'000);
    // The largest 64-bit seed must arrive whole. The table above refuses the next number, which
    // would otherwise wrap round to 0.
    EXPECT_EQ(o.seed, UINT64_MAX);
    EXPECT_EQ(o.bet, 1);
    EXPECT_TRUE(o.bonuses && !o.maxBet && !c->json);

    // Threads and sessions: one thread without --chunk is one player on the seed's stream.
    struct Split {
        std::vector<std::string> args;
        int defaultThreads, threads;
        // A chunk of 0 means one unbroken session. That is expected only with one thread, one rank
        // and no --chunk; otherwise the given chunk or kDefaultChunk applies. The default thread
        // count matters only when --threads is absent.
        int64_t chunk;
        int ranks = 1;
    } splits[] = {
        {{"--spins", "9"}, 1, 1, 0},
        {{"--spins", "9"}, 8, 8, kDefaultChunk},
        {{"--spins", "9", "--threads", "1"}, 8, 1, 0},
        {{"--spins", "9", "--threads", "1", "--chunk", "3"}, 8, 1, 3},
        {{"--spins", "9", "--threads", "4"}, 1, 4, kDefaultChunk},
        {{"--spins", "9", "--chunk", "2000000000"}, 1, 1, 2'000'000'000},
        // Several ranks of an MPI run share sessions even on one thread each.
        {{"--spins", "9", "--threads", "1"}, 8, 1, kDefaultChunk, 3},
        {{"--spins", "9", "--threads", "1", "--chunk", "3"}, 8, 1, 3, 2},
    };
    for (const Split& s : splits) {
        auto p = ParseSimulateArgs(s.args, error, s.defaultThreads, s.ranks);
        ASSERT_TRUE(p) << error;
        EXPECT_EQ(p->options.threads, s.threads) << s.args.size() << " args, default " << s.defaultThreads;
        EXPECT_EQ(p->options.chunk, s.chunk) << s.args.size() << " args, default " << s.defaultThreads;
    }

    EXPECT_TRUE(ParseParArgs({}, error));
    EXPECT_TRUE(ParseParArgs({"--json"}, error)->json);
    EXPECT_FALSE(ParseParArgs({"--spins", "5"}, error));
}

TEST(StopDistributionTest, ClosedFormIsTheEnumerationToTheBit) {
    for (const bool lucky : {false, true}) {
        const StopDistribution& walked = lucky ? T().lucky : T().ordinary;
        const StopDistribution closed = StopsInClosedForm(lucky);
        for (size_t i = 0; i < kStops; ++i) {
            EXPECT_EQ(closed.left[i], walked.left[i]) << lucky << " left " << i;
            EXPECT_EQ(closed.middle[i], walked.middle[i]) << lucky << " middle " << i;
            for (size_t i0 = 0; i0 < kStops; ++i0)
                EXPECT_EQ(closed.right[i0][i], walked.right[i0][i]) << lucky << " left " << i0 << " right " << i;
        }
    }
}

TEST(ParTest, ClosedFormAgreesWithThePathEnumerationToTheLastBit) {
    const std::vector<ParRow> walked = ComputeParByEnumeration();
    const std::vector<ParRow>& closed = T().par;
    ASSERT_EQ(closed.size(), walked.size());
    for (size_t i = 0; i < closed.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        EXPECT_EQ(closed[i].bet, walked[i].bet);
        EXPECT_EQ(closed[i].lucky, walked[i].lucky);
        EXPECT_EQ(closed[i].ev, walked[i].ev);
        EXPECT_EQ(closed[i].rtp, walked[i].rtp);
        EXPECT_EQ(closed[i].hit, walked[i].hit);
        EXPECT_EQ(closed[i].sd, walked[i].sd);
        EXPECT_EQ(closed[i].kinds, walked[i].kinds);
    }
    // The printed tables are compared in both formats as well.
    EXPECT_EQ(FormatPar(closed, false), FormatPar(walked, false));
    EXPECT_EQ(FormatPar(closed, true), FormatPar(walked, true));
}

// Evaluate, which fills a whole Outcome, is the yardstick for three quicker ways to the pay:
// EvaluateWindow, EvaluateWindowAtEveryBet and the lookup in SpinPayTable. All 26 * 26 * 26 =
// 17,576 windows are tried at nine bets each.
TEST(WindowPayTest, PayOnlyPathAgreesWithTheLineSlotsOnEveryWindowAndBet) {
    std::vector<int> bets;
    for (int b = 1; b <= 9; ++b) bets.push_back(b);
    const SpinPayTable table(bets);
    // One Outcome serves every call, so Evaluate has to overwrite whatever the previous window
    // left in it.
    Machine::Outcome g;
    int64_t paying = 0;
    for (int i0 = 0; i0 < kStops; ++i0)
        for (int i1 = 0; i1 < kStops; ++i1)
            for (int i2 = 0; i2 < kStops; ++i2) {
                const Window w = Machine::WindowAt({i0, i1, i2});
                // Ten entries let the bet serve directly as the index; entry 0 is not looked at
                // here.
                std::array<Machine::WindowPay, 10> every;
                Machine::EvaluateWindowAtEveryBet(w, every);
                for (int bet = 1; bet <= 9; ++bet) {
                    Machine::Evaluate(w, bet, g);
                    const Machine::WindowPay p = Machine::EvaluateWindow(w, bet);
                    ASSERT_EQ(every[static_cast<size_t>(bet)].pay, g.win)
                        << i0 << " " << i1 << " " << i2 << " bet " << bet;
                    ASSERT_EQ(every[static_cast<size_t>(bet)].kind, g.Kind())
                        << i0 << " " << i1 << " " << i2 << " bet " << bet;
                    ASSERT_EQ(p.pay, g.win) << i0 << " " << i1 << " " << i2 << " bet " << bet;
                    ASSERT_EQ(p.kind, g.Kind()) << i0 << " " << i1 << " " << i2 << " bet " << bet;
                    ASSERT_EQ(table.Pay(bet, i0, i1, i2), g.win) << i0 << " " << i1 << " " << i2 << " bet " << bet;
                    paying += p.pay > 0;
                }
            }
    // Guards against an empty agreement, in which every method pays 0 for every window.
    EXPECT_GT(paying, 0);

    // Symbols no strip has pay nothing, as the line rules give; a bet outside 1..9 plays no
    // more than the nine lines.
    const Window odd[] = {
        {{{1, 6, 1}, {1, 1, -1}, {1, 7, 0}}},
        {{{3, 3, 9}, {3, 3, 3}, {3, 4, 5}}},
        {{{0, 1, 2}, {1, 1, 1}, {2, 1, 0}}},
    };
    for (const Window& w : odd) {
        std::array<Machine::WindowPay, 10> every;
        Machine::EvaluateWindowAtEveryBet(w, every);
        for (int bet = 1; bet <= 9; ++bet) {
            Machine::Evaluate(w, bet, g);
            EXPECT_EQ(every[static_cast<size_t>(bet)].pay, g.win) << "bet " << bet;
            EXPECT_EQ(every[static_cast<size_t>(bet)].kind, g.Kind()) << "bet " << bet;
            EXPECT_EQ(Machine::EvaluateWindow(w, bet).pay, g.win) << "bet " << bet;
            EXPECT_EQ(Machine::EvaluateWindow(w, bet).kind, g.Kind()) << "bet " << bet;
        }
        // The extreme integers make sure that the bet is bounded before it is used to count lines
        // or to index anything.
        for (int bet : {0, -1, INT32_MIN}) EXPECT_EQ(Machine::EvaluateWindow(w, bet).pay, 0) << bet;
        for (int bet : {10, 1000, INT32_MAX})
            EXPECT_EQ(Machine::EvaluateWindow(w, bet).pay, Machine::EvaluateWindow(w, 9).pay) << bet;
    }
}

namespace {
// Compares the sums and counts exactly, with no tolerance. The number of threads is not compared,
// because callers pass runs that differ in just that.
void ExpectSameFigures(const SimResult& a, const SimResult& b) {
    for (auto [x, y] : {std::pair{&a.ordinary, &b.ordinary}, std::pair{&a.lucky, &b.lucky}}) {
        EXPECT_EQ(x->n, y->n);
        EXPECT_EQ(x->pay, y->pay);
        EXPECT_EQ(x->bet, y->bet);
        EXPECT_EQ(x->pay2, y->pay2);
        EXPECT_EQ(x->bet2, y->bet2);
        EXPECT_EQ(x->payBet, y->payBet);
    }
    EXPECT_EQ(a.hits, b.hits);
    EXPECT_EQ(a.longestLosingStreak, b.longestLosingStreak);
    EXPECT_EQ(a.ranOut, b.ranOut);
    EXPECT_EQ(a.resetCredits, b.resetCredits);
    EXPECT_EQ(a.hourlyTaken, b.hourlyTaken);
    EXPECT_EQ(a.dailyTaken, b.dailyTaken);
    EXPECT_EQ(a.bonusCredits, b.bonusCredits);
    EXPECT_EQ(a.waitSeconds, b.waitSeconds);
    EXPECT_EQ(a.finalCredits, b.finalCredits);
    EXPECT_EQ(a.sessions, b.sessions);
    EXPECT_EQ(a.mix, b.mix);
    EXPECT_EQ(a.parRtp, b.parRtp);
}
}  // namespace

TEST(SimulateTest, SessionsGiveTheSameFiguresOnAnyNumberOfThreads) {
    struct Case {
        int bet;
        bool maxBet, bonuses;
    } cases[] = {{9, false, false}, {2, false, true}, {9, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("bet " + std::to_string(c.bet) + (c.maxBet ? " max" : "") + (c.bonuses ? " bonuses" : ""));
        SimOptions o;
        o.spins = 100'003;  // the last session shorter
        o.seed = 77;
        o.bet = c.bet;
        o.maxBet = c.maxBet;
        o.bonuses = c.bonuses;
        o.chunk = 7919;
        o.threads = 1;
        const SimResult one = Simulate(o, &T().par);
        o.threads = 4;
        const SimResult four = Simulate(o, &T().par);
        EXPECT_EQ(one.threads, 1);
        EXPECT_EQ(four.threads, 4);
        // 100,003 spins in sessions of 7,919 make twelve full sessions, 95,028 spins, and a
        // thirteenth of 4,975.
        EXPECT_EQ(one.sessions, 13);
        ExpectSameFigures(one, four);
        EXPECT_EQ(one.all.n, o.spins);
        // Each session starts from 700 credits.
        const int64_t topUps = c.bonuses ? one.bonusCredits : one.resetCredits;
        EXPECT_EQ(one.finalCredits, one.sessions * Player::START_CREDITS + one.all.pay - one.all.bet + topUps);

        // One session as long as the run is the seed's own stream, as without sessions.
        o.chunk = o.spins;
        // The thread count is still 4 here, but a single session cannot be shared out, so the run
        // must report one thread.
        const SimResult whole = Simulate(o, &T().par);
        o.chunk = 0;
        o.threads = 1;
        ExpectSameFigures(whole, Simulate(o, &T().par));
        EXPECT_EQ(whole.threads, 1) << "no more threads than sessions";

        // Other sessions draw other streams.
        o.chunk = 7919;
        o.threads = 2;
        o.seed = 78;
        EXPECT_NE(Simulate(o).all.pay, one.all.pay);
    }
}

// How an MPI run plays: sessions dealt out to several runs in any order, their counts sent as
// whole numbers and merged, the figures derived once; the same as one run to the bit.
TEST(SimulateTest, SessionsDealtOutToSeveralRunsAddUpToOneRun) {
    SimOptions o;
    o.spins = 100'003;
    o.seed = 77;
    o.maxBet = true;
    o.bonuses = true;
    o.chunk = 7919;
    o.threads = 3;
    const SimResult whole = Simulate(o, &T().par);
    const int64_t chunks = 13;

    SimResult parts[2];
    for (int p = 0; p < 2; ++p) {
        // Part 0 the even sessions from the last, part 1 the odd ones, with a watcher meanwhile.
        std::vector<int64_t> mine;
        for (int64_t k = chunks - 1; k >= 0; --k)
            if (k % 2 == p) mine.push_back(k);
        // Up to three workers ask for sessions at the same time. The atomic step gives each
        // position to exactly one of them, so no session is played twice or skipped.
        std::atomic<size_t> at{0};
        SimDriver d;
        d.nextSession = [&] {
            const size_t i = at.fetch_add(1);
            // Once the list is used up every further call gets -1, so each worker is told to stop,
            // not just the first one to ask.
            return i < mine.size() ? mine[i] : -1;
        };
        int64_t seen = 0;
        if (p == 1)
            d.meanwhile = [&seen](const std::atomic<int64_t>& spinsDone, const std::atomic<int>& working) {
                while (working.load() > 0) std::this_thread::yield();
                seen = spinsDone.load();
            };
        // No pay table is passed, so the parts carry counts only and the comparison with par is
        // left to the merged result.
        parts[p] = Simulate(o, nullptr, &d);
        if (p == 1) {
            EXPECT_EQ(seen, parts[p].all.n) << "every spin counted by the time the workers are done";
        }
    }
    // Of the sessions 0 to 12, seven are even and six are odd.
    EXPECT_EQ(parts[0].sessions, 7);
    const auto counts = CountsOf(parts[1]);
    EXPECT_EQ(CountsOf(FromCounts(counts)), counts);
    SimResult merged = parts[0];
    MergeInto(merged, FromCounts(counts));
    // This has to follow the merge, since rates and parZ must come from the summed counts.
    // Averaging the figures of the two parts would give seven sessions and six sessions the same
    // weight.
    Summarise(merged, &T().par);
    ExpectSameFigures(whole, merged);
    EXPECT_EQ(merged.all.Rtp(), whole.all.Rtp());
    EXPECT_EQ(merged.parZ, whole.parZ);
    EXPECT_EQ(merged.playSeconds, whole.playSeconds);
    // The texts are compared only up to the "seconds" field, because elapsed time differs from run
    // to run.
    EXPECT_EQ(FormatSimulation(merged, true).substr(0, FormatSimulation(merged, true).find("\"seconds\"")),
              FormatSimulation(whole, true).substr(0, FormatSimulation(whole, true).find("\"seconds\"")));
}
