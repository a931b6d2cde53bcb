#pragma once
// What a test lab asks of the machine, from the game's own rules: per bet, exact figures per spin
// (from the closed-form stop distributions: the win by multiple of the bet, every award's odds,
// the volatility), figures of whole sessions where the lucky runs make them depend on the path
// (simulated, each with its 99 % interval and run size), the check of the exact figures against
// a simulated run, and the draws the game makes against uniformity.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Scripts/MachineMath.h"

namespace machine_math {

// ---- distributions ----
double NormalUpper(double z);                   // P(Z > z), Z standard normal
double NormalQuantile(double p);                // the z with P(Z <= z) = p, for 0 < p < 1
double ChiSquareUpper(double stat, double df);  // P(X > stat), X chi-square on df degrees of freedom
double ChiSquareQuantile(double p, double df);  // the x with P(X <= x) = p
// The score (Wilson) interval of a proportion: k successes of n at the two-sided normal point z.
// The exact p lies inside it exactly when |k - n p| <= z sqrt(n p (1 - p)).
Interval Wilson(double k, double n, double z);
constexpr double kZ90 = 1.6448536269514722;

// ---- what one spin can show ----
constexpr int kWindows = kStops * kStops * kStops;  // window index: left * 676 + middle * 26 + right
// The spin's total win as a multiple of the bet: 0, (0,1), [1,2), [2,5), [5,10), [10,20),
// [20,50), [50,100), [100,inf).
constexpr int kBands = 9;
int BandOf(int32_t pay, int32_t bet);
const char* BandName(int band);
// The band's lower edge in bets (0 for the first two) and upper edge (0 for the first, -1: none).
int BandLow(int band);
int BandHigh(int band);

// One paying combination of a bet line: what it shows and what it pays, by Machine::Line over
// every triple of the strips' symbols (the pay is the same for every triple of a combination).
struct Award {
    int supers = 0;  // SUPER symbols on the line
    int kind = 0;    // the line's kind: 1 three SUPER, 2..5 three of symbol 2..5, 6 mixed
    std::string name;
    std::array<int32_t, 10> pay{};  // one line of it at each bet 1..9
};
const std::vector<Award>& Awards();
// The symbol's name as the reels show it: SUPER, 7, 3BAR, 2BAR, BAR, blank.
const char* SymbolName(int32_t code);

// What each window shows at each bet: its pay, its band, and the awards on its bet lines
// (bit a set: Awards()[a] on at least one of them).
struct WindowFacts {
    std::array<std::vector<uint16_t>, 10> pay;
    std::array<std::vector<uint8_t>, 10> band;
    std::array<std::vector<uint32_t>, 10> awards;
};
const WindowFacts& Facts();
// Every window's probability on ordinary ([0]) and lucky ([1]) spins, from StopsInClosedForm.
const std::array<std::vector<double>, 2>& WindowProbabilities();

// ---- exact figures per spin ----
struct SpinFigures {
    int bet = 0;
    double ev = 0, rtp = 0, sd = 0;  // pay per spin in credits; rtp = ev / bet
    double hit = 0;                  // P(win > 0)
    double below = 0;                // P(0 < win < bet): a win that is less than the bet
    double atOrAbove = 0;            // P(win >= bet)
    std::array<double, kBands> bands{};
    std::vector<double> awards;                         // P(the award on at least one bet line), Awards() order
    double Vi(double z) const { return z * sd / bet; }  // volatility index: z sd / bet
};
struct ExactFigures {
    std::array<std::array<SpinFigures, 2>, 10> at;  // [bet][0 ordinary, 1 lucky]; [0] unused
};
// Sums in par's order over the windows, so ev and rtp are par's to the bit.
ExactFigures ComputeExact();
// The same from any window probabilities ([0] ordinary, [1] lucky), as a check's fixture.
ExactFigures ComputeExact(const std::array<std::vector<double>, 2>& windows);
// Every window's probability under a stop distribution.
std::vector<double> WindowsOf(const StopDistribution& d);

// ---- sessions ----
// Parts of a run are independent: each on streams of its own seed.
uint64_t PartSeed(uint64_t seed, uint64_t part);

// A player who bets the same lines every spin from 700 credits, in sessions of `chunk` spins,
// each a fresh player; when short, the credits are set back to 700, or (bonuses) the hourly and
// daily bonuses are taken as they come due.
struct LongRunOptions {
    int bet = 9;
    bool bonuses = true;
    int64_t spins = 0;
    int64_t chunk = kDefaultChunk;
    uint64_t seed = 1;
    int threads = 1;
};
struct LongRun {
    LongRunOptions options;
    int64_t sessions = 0, luckySpins = 0, runsStarted = 0, stretches = 0, ranOut = 0;
    // Intervals at 99 %, whole sessions being the independent unit (lucky runs tie spins together).
    double luckyShare = 0;
    Interval luckyCi;
    // (1 - share) * ordinary rtp + share * lucky rtp: what the bets return in the limit of the
    // session's mix, the interval from the share's.
    double rtp = 0;
    Interval rtpCi;
    // Total pay over total bet of the same sessions: the plain estimate, beside it.
    double direct = 0;
    Interval directCi;
    double meanStretch = 0;  // lucky spins in a row, on average
    double meanRun = 0;      // spins of one lucky run, on average
    double sdPerSpin = 0;    // the pay of a spin in play, in credits
    // Standard deviation of a session's RTP, and its 99 % interval (chi-square on sessions - 1).
    double sessionSd = 0;
    Interval sessionSdCi;
};
LongRun PlayLongRun(const LongRunOptions& o, const std::vector<ParRow>& par);

// The RTP of fresh sessions after n spins: the mean and the 90 % range (5 % to 95 %), with 99 %
// intervals on both ends: from `sessions` fresh sessions' prefixes where they reach n, else by
// the normal approximation from the long run's session spread.
struct SpreadPoint {
    int64_t spins = 0, samples = 0;
    bool normal = false;
    double mean = 0, lo = 0, hi = 0;
    Interval loCi, hiCi;
};
constexpr std::array<int64_t, 5> kSpreadSpins = {1'000, 10'000, 100'000, 1'000'000, 10'000'000};
constexpr int64_t kSpreadSessionSpins = 100'000;
std::vector<SpreadPoint> PlaySpread(int bet, bool bonuses, int64_t sessions, uint64_t seed, int threads,
                                    const LongRun& longRun);

// The starting credits a player needs (past a new player's first 49 spins) so that the chance of
// going broke (credits short of the bet) within `horizon` spins is below `target`: the smallest
// found by bisection over `sessions` sessions on the same streams at every start.
struct Bankroll {
    double target = 0;
    int64_t credits = 0;
    double pBroke = 0;  // at that start
    Interval ci;        // 99 %
};
constexpr int64_t kRuinHorizon = 1'000;
constexpr std::array<double, 3> kRuinTargets = {0.01, 0.10, 0.50};
// `played` (when given) adds the spins played.
std::vector<Bankroll> FindBankrolls(int bet, int64_t sessions, uint64_t seed, int threads, int64_t* played = nullptr);
// The sessions of `sessions` that go broke within the horizon from `start` credits.
int64_t BrokeSessions(int bet, int64_t start, int64_t sessions, uint64_t seed, int threads, int64_t* played = nullptr);

// ---- the report ----
struct ReportOptions {
    int64_t spins = 100'000'000;  // per bet, for each of the two long runs
    uint64_t seed = 1;
    int threads = 1;
    int64_t chunk = kDefaultChunk;
};
struct BetReport {
    int bet = 0;
    LongRun plain, bonuses;  // set back to 700 / the bonuses taken when short
    std::vector<SpreadPoint> spread;
    std::vector<Bankroll> bankroll;
};
struct Report {
    ReportOptions options;
    std::vector<ParRow> par;
    ExactFigures exact;
    std::array<BetReport, 10> bets;  // [1..9]
    int64_t spreadSessions = 0, ruinSessions = 0, spinsPlayed = 0;
    double seconds = 0;
};
int64_t SpreadSessionsFor(int64_t spins);
int64_t RuinSessionsFor(int64_t spins);
// `step(what)` is told each part as it starts (a progress line).
Report MakeReport(const ReportOptions& o, const std::function<void(const std::string&)>& step = {});
// A figure in play: the mix of ordinary and lucky spins at the long run's lucky share.
struct Mixed {
    double value;
    Interval ci;
};
Mixed InPlay(double ordinary, double lucky, const LongRun& run);

// ---- the exact figures against a simulated run ----
struct CheckOptions {
    int64_t spins = 0;
    int64_t chunk = kDefaultChunk;
    uint64_t seed = 1;
    int threads = 1;
};
struct CheckedFigure {
    std::string name;  // "rtp", "hit", "band [1,2)", "award 3 SUPER", "sd", ...
    int bet = 0;
    bool lucky = false;
    double exact = 0, simulated = 0;
    Interval ci;   // 99 %
    double z = 0;  // (simulated - exact) / its standard error
};
struct CheckResult {
    CheckOptions options;
    std::array<int64_t, 2> spins{};  // ordinary, lucky
    std::vector<CheckedFigure> figures;
    int outside = 0;     // figures whose exact value is outside their own 99 % interval
    double familyZ = 0;  // the bound that keeps all of them at once within 99 %
    int outsideFamily = 0;
    double largestZ = 0;
    // Every window's count against its exact probability.
    std::array<double, 2> windowChi2{}, windowP{};
    std::array<int, 2> windowDf{};
    bool pass = false;
    double seconds = 0;
};
// Sessions of `chunk` spins from 700 credits, session k at bet k % 9 + 1, every window counted
// by kind of spin.
CheckResult CheckExactFigures(const CheckOptions& o, const ExactFigures& exact);

// ---- the draws the game makes ----
struct DrawSpan {
    int32_t lo = 0, hi = 0;
    int64_t draws = 0;
    double chi2 = 0, p = 1;
    int df = 0;
    double largestDeviation = 0;  // the largest |count / expected - 1| of a value
    // Successive draws of this span as pairs (spans up to 100).
    bool pairs = false;
    double pairChi2 = 0, pairP = 1;
    int pairDf = 0;
};
struct DrawsResult {
    int64_t spins = 0;
    uint64_t seed = 0;
    std::vector<DrawSpan> spans;  // every [lo, hi) the game drew from, in order of first use
    double seconds = 0;
};
// Plays `spins` spins (bets 1..9 in turn by session, the bonuses taken when short) through a
// source that counts every draw by its range.
DrawsResult CheckDraws(int64_t spins, uint64_t seed, int threads);

}  // namespace machine_math
