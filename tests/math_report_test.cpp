// The lab report's mathematics: the exact per-spin figures against par and the line rules, the
// check of them against simulated play (and that it catches a wrong distribution), the long runs
// against simulate, the rules screen's long-run table against the rules and a fresh run, the
// spread, the bankrolls, the game's draws, and the lab commands' arguments.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "Scripts/Machine.h"
#include "Scripts/MachineMath.h"
#include "Scripts/MachineMathLongRun.h"
#include "Scripts/MachineMathReport.h"
#include "app/math/MathReport.h"

using namespace machine_math;

namespace {
const std::vector<ParRow>& Par() {
    static const std::vector<ParRow> par = ComputePar();
    return par;
}
const ExactFigures& Exact() {
    static const ExactFigures e = ComputeExact();
    return e;
}
size_t AwardNamed(const std::string& name) {
    const auto& a = Awards();
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].name == name) return i;
    ADD_FAILURE() << "no award " << name;
    return 0;
}
}  // namespace

TEST(ReportDistributions, KnownPointsAndIntervals) {
    EXPECT_NEAR(NormalQuantile(0.995), kZ99, 1e-9);
    EXPECT_NEAR(NormalQuantile(0.95), kZ90, 1e-9);
    EXPECT_NEAR(NormalUpper(kZ95), 0.025, 1e-12);
    struct Case {
        double df, x99;  // the 99 % points of chi-square
    } cases[] = {{1, 6.634897}, {25, 44.314105}, {99, 134.642}, {17575, 18014.1}};
    for (const Case& c : cases) {
        EXPECT_NEAR(ChiSquareUpper(c.x99, c.df), 0.01, 0.0005) << c.df;
        EXPECT_NEAR(ChiSquareQuantile(0.99, c.df), c.x99, c.x99 * 1e-4) << c.df;
    }
    // The score interval holds exactly the p whose score statistic is within z.
    const double k = 37, n = 1000;
    const Interval w = Wilson(k, n, kZ99);
    for (double p : {w.lo, w.hi}) EXPECT_NEAR(std::fabs(k - n * p) / std::sqrt(n * p * (1 - p)), kZ99, 1e-9);
    EXPECT_EQ(Wilson(0, n, kZ99).lo, 0.0) << "no successes reach zero itself";
    EXPECT_EQ(Wilson(n, n, kZ99).hi, 1.0);
}

TEST(ReportExact, AwardsAreTheLineRulesCombinations) {
    const auto& awards = Awards();
    ASSERT_EQ(awards.size(), 16u);
    std::set<std::string> names;
    for (const Award& a : awards) EXPECT_TRUE(names.insert(a.name).second) << a.name;
    // Every paying triple of symbols is one award, which pays what the line rules pay at every bet.
    for (int s0 = 0; s0 < 6; ++s0)
        for (int s1 = 0; s1 < 6; ++s1)
            for (int s2 = 0; s2 < 6; ++s2) {
                const Machine::LineWin w = Machine::Line(s0, s1, s2, 9);
                if (w.pay == 0) continue;
                const int supers = (s0 == 1) + (s1 == 1) + (s2 == 1);
                int found = 0;
                for (const Award& a : awards)
                    if (a.supers == supers && a.kind == w.kind) {
                        ++found;
                        for (int bet = 1; bet <= 9; ++bet)
                            EXPECT_EQ(a.pay[static_cast<size_t>(bet)], Machine::Line(s0, s1, s2, bet).pay);
                    }
                EXPECT_EQ(found, 1) << s0 << s1 << s2;
            }
    EXPECT_EQ(awards[0].name, "SUPER SUPER SUPER");
    EXPECT_EQ(awards[0].pay[8], 5000);
    EXPECT_EQ(awards[0].pay[9], 2000);
}

TEST(ReportExact, AgreesWithParAndAddsUp) {
    for (int bet = 1; bet <= 9; ++bet)
        for (int t = 0; t < 2; ++t) {
            SCOPED_TRACE("bet " + std::to_string(bet) + (t ? " lucky" : " ordinary"));
            const SpinFigures& s = Exact().at[static_cast<size_t>(bet)][static_cast<size_t>(t)];
            const ParRow* row = FindRow(Par(), bet, t == 1);
            ASSERT_TRUE(row);
            // Summed in par's order: the same doubles.
            EXPECT_EQ(s.ev, row->ev);
            EXPECT_EQ(s.rtp, row->rtp);
            EXPECT_EQ(s.sd, row->sd);
            EXPECT_NEAR(s.hit, row->hit, 1e-15);
            EXPECT_NEAR(s.Vi(kZ90), kZ90 * row->sd / bet, 1e-12);
            double all = 0;
            for (double b : s.bands) all += b;
            // Sums over 26^3 windows: a few units in the 13th place.
            EXPECT_NEAR(all, 1, 1e-12);
            EXPECT_NEAR(s.bands[0], 1 - s.hit, 1e-12);
            EXPECT_NEAR(s.below + s.atOrAbove, s.hit, 1e-12);
            // The smallest pay, 5, is less than the bet only from 6 lines up.
            EXPECT_EQ(s.below > 0, bet >= 6);
            // Three SUPER is kind 1, on one line at most.
            EXPECT_NEAR(s.awards[AwardNamed("SUPER SUPER SUPER")], row->kinds[1], 1e-18);
            double lines = 0;
            for (double a : s.awards) lines += a;
            // One line bet shows one award at most; more lines can show several.
            if (bet == 1) {
                EXPECT_NEAR(lines, s.hit, 1e-12);
            } else {
                EXPECT_GT(lines, s.hit - 1e-12);
            }
        }
}

TEST(ReportCheck, ExactFiguresAgreeWithSimulatedPlay) {
    CheckOptions o;
    o.spins = 10'000'000;
    o.seed = 2;
    o.threads = 4;
    const CheckResult r = CheckExactFigures(o, Exact());
    EXPECT_TRUE(r.pass) << FormatCheck(r, false);
    EXPECT_EQ(r.spins[0] + r.spins[1], o.spins);
    EXPECT_GT(r.spins[1], 100'000) << "lucky runs come as the game decides";
    EXPECT_EQ(r.figures.size(), 9u * 2 * (5 + kBands + Awards().size()));
    EXPECT_EQ(r.windowDf[0], kWindows - 1);
    // The figures do not depend on the threads.
    o.spins = 2'000'000;
    o.threads = 1;
    const CheckResult one = CheckExactFigures(o, Exact());
    o.threads = 3;
    const CheckResult three = CheckExactFigures(o, Exact());
    ASSERT_EQ(one.figures.size(), three.figures.size());
    for (size_t i = 0; i < one.figures.size(); ++i)
        EXPECT_EQ(one.figures[i].simulated, three.figures[i].simulated) << i;
}

TEST(ReportCheck, CatchesFiguresFromTheWrongDraws) {
    // Exact figures from a machine whose right reel never shifts (as lucky spins draw it), and
    // from lucky spins drawing as ordinary ones: the same run must reject both.
    StopDistribution noShift = StopsInClosedForm(false);
    for (auto& r : noShift.right) r = noShift.left;
    struct Case {
        const char* what;
        std::array<std::vector<double>, 2> windows;
    } cases[] = {
        {"no parity shift", {WindowsOf(noShift), WindowProbabilities()[1]}},
        {"lucky spins as ordinary", {WindowProbabilities()[0], WindowProbabilities()[0]}},
    };
    CheckOptions o;
    o.spins = 3'000'000;
    o.seed = 2;
    o.threads = 4;
    for (const Case& c : cases) {
        const CheckResult r = CheckExactFigures(o, ComputeExact(c.windows));
        EXPECT_FALSE(r.outsideFamily == 0) << c.what;
        EXPECT_GT(r.largestZ, r.familyZ) << c.what;
    }
}

TEST(ReportLongRun, IsSimulatesSessionsWithTheLuckyShareMixedIn) {
    LongRunOptions o;
    o.bet = 9;
    o.bonuses = false;
    o.spins = 10'000'000;
    o.seed = 77;
    o.threads = 4;
    const LongRun l = PlayLongRun(o, Par());
    // The same sessions as simulate's on the same streams.
    SimOptions s;
    s.spins = o.spins;
    s.seed = o.seed;
    s.bet = o.bet;
    s.chunk = o.chunk;
    s.threads = 4;
    const SimResult r = Simulate(s);
    EXPECT_EQ(l.luckySpins, r.lucky.n);
    EXPECT_EQ(l.direct, r.all.Rtp());
    EXPECT_EQ(l.ranOut, r.ranOut);
    EXPECT_EQ(l.sessions, 10);
    EXPECT_DOUBLE_EQ(l.luckyShare, static_cast<double>(r.lucky.n) / static_cast<double>(s.spins));
    const ParRow *ord = FindRow(Par(), 9, false), *luck = FindRow(Par(), 9, true);
    EXPECT_NEAR(l.rtp, (1 - l.luckyShare) * ord->rtp + l.luckyShare * luck->rtp, 1e-15);
    EXPECT_TRUE(l.rtpCi.Contains(l.rtp) && l.luckyCi.Contains(l.luckyShare));
    // Both estimates of one figure: the plain one's wider interval holds the mix.
    EXPECT_TRUE(l.directCi.Contains(l.rtp)) << l.rtp << " [" << l.directCi.lo << ", " << l.directCi.hi << "]";
    EXPECT_LT(l.rtpCi.hi - l.rtpCi.lo, l.directCi.hi - l.directCi.lo);
    // A run is 7 to 11 spins (9 on average, the last of a session maybe cut short); runs that
    // follow one another make longer stretches.
    EXPECT_NEAR(l.meanRun, (Machine::LUCKY_RUN_SHORTEST + Machine::LUCKY_RUN_LONGEST) / 2.0, 0.1);
    EXPECT_GE(l.meanStretch, l.meanRun);
    EXPECT_LE(l.stretches, l.runsStarted);
    EXPECT_TRUE(l.sessionSdCi.Contains(l.sessionSd));
}

// The rules screen's table: made with the rules as they are, and a fresh smaller run agrees
// (at 1, 5 and 9 lines: the top-up rules the table assumed show at the middle and top bets, the
// session length at one line).
TEST(ReportLongRun, TheRulesScreensTableIsCurrent) {
    for (int bet = 1; bet <= 9; ++bet) {
        SCOPED_TRACE("bet " + std::to_string(bet));
        const LongRunEntry& e = kLongRun[static_cast<size_t>(bet)];
        ASSERT_EQ(e.bet, bet);
        // Made from these very exact figures: else `velmora-math longrun --header` is due again.
        EXPECT_EQ(e.ordinaryRtp, FindRow(Par(), bet, false)->rtp);
        EXPECT_EQ(e.luckyRtp, FindRow(Par(), bet, true)->rtp);
        EXPECT_NEAR(e.rtp, (1 - e.luckyShare) * e.ordinaryRtp + e.luckyShare * e.luckyRtp, 1e-15);
        EXPECT_TRUE(e.rtpLo <= e.rtp && e.rtp <= e.rtpHi);
    }
    const double z = NormalQuantile(1 - 0.01 / (2 * 3));  // three comparisons at once, 99 %
    for (int bet : {1, 5, 9}) {
        SCOPED_TRACE("bet " + std::to_string(bet));
        const LongRunEntry& e = kLongRun[static_cast<size_t>(bet)];
        LongRunOptions o;
        o.bet = bet;
        o.bonuses = true;
        o.spins = 20'000'000;
        o.chunk = kLongRunChunk;
        o.seed = 4242 + static_cast<uint64_t>(bet);
        o.threads = 4;
        const LongRun fresh = PlayLongRun(o, Par());
        const double se = std::hypot((fresh.rtpCi.hi - fresh.rtpCi.lo) / 2, (e.rtpHi - e.rtpLo) / 2) / kZ99;
        EXPECT_LT(std::fabs(fresh.rtp - e.rtp), z * se) << "fresh " << fresh.rtp << ", table " << e.rtp;
    }
}

TEST(ReportSpread, NarrowsWithTheSpinsAndHoldsItsEnds) {
    LongRunOptions o;
    o.bet = 9;
    o.spins = 5'000'000;
    o.threads = 4;
    const LongRun l = PlayLongRun(o, Par());
    const auto s = PlaySpread(9, true, 100, 5, 4, l);
    ASSERT_EQ(s.size(), kSpreadSpins.size());
    for (size_t i = 0; i < s.size(); ++i) {
        SCOPED_TRACE(std::to_string(s[i].spins) + " spins");
        EXPECT_EQ(s[i].normal, s[i].spins > kSpreadSessionSpins);
        EXPECT_EQ(s[i].samples, s[i].normal ? l.sessions : 100);
        EXPECT_LT(s[i].lo, s[i].mean);
        EXPECT_LT(s[i].mean, s[i].hi);
        EXPECT_TRUE(s[i].loCi.Contains(s[i].lo) && s[i].hiCi.Contains(s[i].hi));
        if (i > 0) {
            EXPECT_LT(s[i].hi - s[i].lo, s[i - 1].hi - s[i - 1].lo);
        }
    }
}

TEST(ReportBankroll, MoreCreditsForASmallerRisk) {
    const auto b = FindBankrolls(9, 300, 11, 4);
    ASSERT_EQ(b.size(), kRuinTargets.size());
    for (size_t i = 0; i < b.size(); ++i) {
        EXPECT_LT(b[i].pBroke, b[i].target);
        EXPECT_TRUE(b[i].ci.Contains(b[i].pBroke));
        if (i > 0) {
            EXPECT_LT(b[i].credits, b[i - 1].credits) << "a larger risk needs fewer credits";
        }
    }
    EXPECT_EQ(BrokeSessions(9, 800, 300, 11, 1), BrokeSessions(9, 800, 300, 11, 4)) << "the same on any threads";
    EXPECT_EQ(BrokeSessions(9, 8, 50, 11, 2), 50) << "less than a bet is broke at once";
}

TEST(ReportDraws, EveryRangeTheGameDrawsIsUniform) {
    const DrawsResult d = CheckDraws(1'000'000, 3, 4);
    // The ranges are the rules' own: percent decisions, the strip, its inner band, a run's length
    // and the per-mille chance of a run.
    std::set<std::pair<int32_t, int32_t>> want = {{0, 100},
                                                  {0, Machine::STRIP_LENGTH},
                                                  {Machine::INNER_LO, Machine::INNER_HI},
                                                  {Machine::LUCKY_RUN_SHORTEST, Machine::LUCKY_RUN_LONGEST + 1},
                                                  {0, 1000}};
    std::set<std::pair<int32_t, int32_t>> got;
    for (const DrawSpan& s : d.spans) {
        got.insert({s.lo, s.hi});
        SCOPED_TRACE("[" + std::to_string(s.lo) + ", " + std::to_string(s.hi) + ")");
        EXPECT_EQ(s.df, s.hi - s.lo - 1);
        EXPECT_GT(s.p, 0.001) << s.chi2;
        EXPECT_EQ(s.pairs, s.hi - s.lo <= 100);
        if (s.pairs) {
            EXPECT_GT(s.pairP, 0.001) << s.pairChi2;
        }
    }
    EXPECT_EQ(got, want);
}

TEST(LabCommandTest, ValidatesItsArguments) {
    struct Case {
        const char* command;
        std::vector<std::string> args;
        const char* error;  // nullptr: accepted
    } cases[] = {
        {"report", {}, nullptr},
        {"report",
         {"--spins", "1000", "--seed", "3", "--threads", "2", "--json", "--html", "x.html", "--progress"},
         nullptr},
        {"report", {"--html"}, "needs a value"},
        {"report", {"--html", ""}, "wants a file name"},
        {"report", {"--header"}, "unknown report option"},
        {"report", {"--spins", "0"}, "--spins wants"},
        {"report", {"--json", "--json"}, "given twice"},
        {"check", {"--spins", "10", "--chunk", "5"}, nullptr},
        {"check", {"--html", "x"}, "unknown check option"},
        {"stream", {"--seed", "18446744073709551615", "--stream", "4", "--bytes", "16"}, nullptr},
        {"stream", {"--spins", "5"}, "unknown stream option"},
        {"stream", {"--bytes", "0"}, "--bytes wants"},
        {"draws", {"--spins", "5", "--json"}, nullptr},
        {"longrun", {"--header", "--chunk", "100"}, nullptr},
        {"longrun", {"--header", "--json"}, "exclude each other"},
        {"longrun", {"--threads", "0"}, "--threads wants"},
    };
    for (const Case& c : cases) {
        std::string error, line = c.command;
        for (const auto& a : c.args) line += " " + a;
        const auto o = ParseLabArgs(c.command, c.args, error, 3);
        if (!c.error) {
            EXPECT_TRUE(o.has_value()) << line << ": " << error;
        } else {
            EXPECT_FALSE(o.has_value()) << line;
            EXPECT_NE(error.find(c.error), std::string::npos) << line << ": " << error;
        }
    }
    std::string error;
    const auto o = ParseLabArgs("check", {}, error, 3);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->spins, 10'000'000'000) << "the check is a 10^10-spin run unless told";
    EXPECT_EQ(o->threads, 3);
    EXPECT_EQ(ParseLabArgs("stream", {}, error, 3)->bytes, -1) << "a stream runs until its reader stops";
}
