#pragma once
// The machine's mathematics, from the game's own rules: exact figures from the stop
// distributions of Machine::ChooseStop's draws (in closed form, and by walking every path of the
// draws as the check), and long simulated sessions of a Player through Machine::Spin.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Scripts/Machine.h"
#include "platform/Random.h"

namespace machine_math {

// A Random that walks every sequence of draws a deterministic piece of code can make, depth
// first: each run replays the prefix of the previous one and branches at its last open draw.
// A draw from [lo, hi) has probability 1 / (hi - lo), so a path's probability is 1 / the
// product of its spans. A draw with hi <= lo returns lo, as SeededRandom does, with probability 1.
class EnumeratingRandom : public Random {
public:
    // Calls run() once per path and then visit(probability of that path); denominator() is then
    // that probability's exact reciprocal.
    template <class Run, class Visit>
    void ForEachPath(Run&& run, Visit&& visit) {
        path_.clear();
        do {
            depth_ = 0;
            denominator_ = 1;
            run();
            visit(1.0 / static_cast<double>(denominator_));
        } while (Advance());
    }
    int32_t Range(int32_t lo, int32_t hi) override;
    uint64_t denominator() const { return denominator_; }
    // Draws made so far in the current run.
    size_t depth() const { return depth_; }
    // Paths walked since construction.
    int64_t paths() const { return paths_; }

private:
    struct Draw {
        int32_t lo, hi, value;
    };
    bool Advance();
    std::vector<Draw> path_;
    size_t depth_ = 0;
    uint64_t denominator_ = 1;
    int64_t paths_ = 0;
};

constexpr int kStops = 26;

// Where each reel stops on one kind of spin: the left and middle reels on their own, the right
// reel for each stop of the left one (its draw may look at the left reel's index).
struct StopDistribution {
    std::array<double, kStops> left{}, middle{};
    std::array<std::array<double, kStops>, kStops> right{};  // [left index][right index]
    int64_t paths = 0;                                       // draw paths walked
    double P(int i0, int i1, int i2) const {
        return left[static_cast<size_t>(i0)] * middle[static_cast<size_t>(i1)] *
               right[static_cast<size_t>(i0)][static_cast<size_t>(i2)];
    }
};
// Runs Machine::ChooseStop against an EnumeratingRandom, through Random& as the game's own draws run.
StopDistribution EnumerateStops(bool lucky);
// The same distributions from the draw's rule (Machine::ANY_PERCENT and the rest), summed the way
// the enumeration sums its paths, so every probability is the same double.
StopDistribution StopsInClosedForm(bool lucky);

struct ParRow {
    int bet = 0;
    bool lucky = false;
    double ev = 0;                  // expected pay per spin, in credits
    double rtp = 0;                 // ev / bet
    double hit = 0;                 // P(pay > 0)
    double sd = 0;                  // standard deviation of the pay per spin
    std::array<double, 7> kinds{};  // [1..6]: P(spin kind); [0] unused
};
// Every bet 1..9, ordinary then lucky; rows in that order. From the closed-form stop
// distributions and Machine::EvaluateWindow.
std::vector<ParRow> ComputePar();
// The same table the long way, as the check of the one above: every path of the draws walked,
// each window through Machine::Evaluate and its bet lines.
std::vector<ParRow> ComputeParByEnumeration();
const ParRow* FindRow(const std::vector<ParRow>& rows, int bet, bool lucky);

// ---- simulation ----
constexpr int64_t kMaxSpins = 2'000'000'000;  // one session: the game's spin counter is 32-bit
// A run of many sessions: 10^14 spins keep the sums of squared pays well inside 64 bits.
constexpr int64_t kMaxRunSpins = 100'000'000'000'000;
constexpr int64_t kDefaultChunk = 1'000'000;
constexpr int kMaxThreads = 1024;
constexpr double kSecondsPerSpin = 2.5;  // play time of one spin, for the bonus clock (the Player's own bonus rules)

struct SimOptions {
    int64_t spins = 0;
    uint64_t seed = 1;
    int bet = 9;
    bool maxBet = false;
    bool bonuses = false;
    // 0: one session on the stream SeededRandom(seed). Else the run is split into sessions of
    // `chunk` spins (the last one shorter), session k a fresh player on stream k of the seed
    // (SeededRandom::SeedStream), played on `threads` threads; the figures are the same for
    // any number of threads.
    int64_t chunk = 0;
    int threads = 1;
};

struct Interval {
    double lo = 0, hi = 0;
    bool Contains(double x) const { return x >= lo && x <= hi; }
};

// Pay over bet of a set of spins, with the ratio estimator's normal-approximation interval.
struct RtpStat {
    int64_t n = 0, pay = 0, bet = 0, pay2 = 0, bet2 = 0, payBet = 0;
    void Add(int64_t p, int64_t b) {
        ++n;
        pay += p;
        bet += b;
        pay2 += p * p;
        bet2 += b * b;
        payBet += p * b;
    }
    void Merge(const RtpStat& o) {
        n += o.n;
        pay += o.pay;
        bet += o.bet;
        pay2 += o.pay2;
        bet2 += o.bet2;
        payBet += o.payBet;
    }
    double Rtp() const;
    Interval Ci(double z) const;
};
constexpr double kZ95 = 1.959963984540054, kZ99 = 2.5758293035489004;

struct SimResult {
    SimOptions options;
    RtpStat all, ordinary, lucky;
    int64_t hits = 0;
    int64_t longestLosingStreak = 0;
    int64_t ranOut = 0;        // times the credits could not cover the next bet
    int64_t resetCredits = 0;  // without bonuses: credits added setting them back to 700
    int64_t hourlyTaken = 0, dailyTaken = 0, bonusCredits = 0;
    double playSeconds = 0, waitSeconds = 0;  // modelled clock (with --bonuses)
    int64_t finalCredits = 0;                 // summed over the sessions
    int64_t sessions = 0;
    int threads = 0;  // that ran, over all processes
    int ranks = 1;    // processes of an MPI run
    double wallSeconds = 0, spinsPerSecond = 0;
    // Spins per [bet][0 ordinary, 1 lucky], and the pay par expects of that same mix.
    std::array<std::array<int64_t, 2>, 10> mix{};
    double parRtp = 0, parZ = 0;  // par's RTP for the mix; (pay - par pay) / par sd
};
// How a run of sessions (opt.chunk > 0) is carried out; the figures never depend on it.
struct SimDriver {
    // The next session a worker thread plays, or -1 when none is left; called from all of them
    // at once. Unset: every session of the run in turn.
    std::function<int64_t()> nextSession;
    // When set, every worker gets a thread of its own and this runs on the calling thread
    // meanwhile: `spinsDone` counts the spins played (in steps of kProgressStep within a
    // session), `working` the workers not yet done. Simulate joins them once it returns.
    std::function<void(const std::atomic<int64_t>& spinsDone, const std::atomic<int>& working)> meanwhile;
};
constexpr int64_t kProgressStep = 1 << 20;
// Plays opt.spins spins of standalone games on SeededRandom streams of opt.seed. Fills the par
// comparison when `par` is given.
SimResult Simulate(const SimOptions& opt, const std::vector<ParRow>* par = nullptr, const SimDriver* driver = nullptr);
// Simulate's last step, the figures derived from the counts (all, the rates, par's comparison):
// again after merging the counts of several runs.
void Summarise(SimResult& r, const std::vector<ParRow>* par);
// Adds b's counts to a (not the threads, the clocks or the derived figures). Every count is a
// whole number, so the order of merging does not matter.
void MergeInto(SimResult& a, const SimResult& b);
// The counts MergeInto adds, as whole numbers (waiting time in half seconds), and back: what the
// processes of an MPI run send each other.
constexpr size_t kSimCounts = 42;
std::array<int64_t, kSimCounts> CountsOf(const SimResult& r);
SimResult FromCounts(const std::array<int64_t, kSimCounts>& c);

// What every window pays at each bet (Machine::EvaluateWindow), indexed left * 676 + middle * 26
// + right: one lookup a simulated spin.
class SpinPayTable {
public:
    // The tables of the given bets (1..9) only.
    explicit SpinPayTable(const std::vector<int>& bets);
    int32_t Pay(int bet, int32_t i0, int32_t i1, int32_t i2) const {
        return pays_[static_cast<size_t>(bet)][static_cast<size_t>(i0 * kStops * kStops + i1 * kStops + i2)];
    }
    const uint16_t* ForBet(int bet) const { return pays_[static_cast<size_t>(bet)].data(); }

private:
    std::array<std::vector<uint16_t>, 10> pays_;
};

}  // namespace machine_math
