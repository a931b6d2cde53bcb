/*
 * Computes the exact pay figures of a spin and checks them against long simulated play. Stop
 * probabilities come from two routes, a walk over the draws and a closed form, and either one
 * feeds the same weighing of the 26 * 26 * 26 windows into par rows for bets 1 to 9. Simulate
 * plays sessions against a precomputed pay table, gathers whole-number counts per worker and
 * merges them after the threads are joined. Summarise then derives the rates from those counts
 * and, given par rows, compares the pay with what par expects of the same mix of bets.
 */
#include "Scripts/MachineMath.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <thread>

#include "Scripts/Machine.h"
#include "Scripts/MachineMathPlay.h"
#include "Scripts/Player.h"

namespace machine_math {

// ---- enumeration ----

int32_t EnumeratingRandom::Range(int32_t lo, int32_t hi) {
    // A forced draw is neither recorded nor counted in depth_, so it adds no branch and leaves the
    // denominator as it was.
    if (hi <= lo) return lo;
    if (depth_ < path_.size()) {
        const Draw& d = path_[depth_];
        // The code walked must draw the same way again given the same earlier draws.
        if (d.lo != lo || d.hi != hi) throw std::logic_error("EnumeratingRandom: the draws do not replay");
    } else {
        // A new draw starts at its lowest value; Advance later raises it one at a time up to hi -
        // 1.
        path_.push_back(Draw{lo, hi, lo});
    }
    // Widened before subtracting, since the span of two 32-bit bounds can exceed 32 bits. It is at
    // least 1 here, so the division below is defined.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo);
    if (denominator_ > UINT64_MAX / span) throw std::overflow_error("EnumeratingRandom: path too improbable");
    denominator_ *= span;
    return path_[depth_++].value;
}

// Steps the recorded draws like an odometer: raise the last draw, or drop it when used up and try
// the one before. With draws from [0, 2) and then [0, 3), the path (0, 2) drops its second draw
// and raises the first to 1; the next run records the second again from 0, giving 6 paths in all.
// False means no draw is left to raise.
bool EnumeratingRandom::Advance() {
    ++paths_;
    // A run that stopped before the end of the replayed prefix leaves entries beyond depth_; they
    // go, so that the step falls on a draw the run really made.
    path_.resize(depth_);
    while (!path_.empty()) {
        Draw& d = path_.back();
        if (d.value + 1 < d.hi) {
            ++d.value;
            return true;
        }
        path_.pop_back();
    }
    return false;
}

namespace {
// The distribution of one stop: paths counted exactly per probability, summed at the end.
class StopCounter {
public:
    // n more paths of probability 1 / denominator ending at index.
    void Add(int32_t index, uint64_t denominator, uint64_t n = 1) {
        // The index is checked before it is used to address the array, and a bad one throws
        // instead of silently losing probability.
        if (index < 0 || index >= kStops) throw std::logic_error("a stop index outside the strip");
        auto& counts = counts_[static_cast<size_t>(index)];
        for (auto& c : counts)
            if (c.denominator == denominator) {
                c.n += n;
                return;
            }
        // Entries keep the order in which their denominators first appear, and Into adds them in
        // that order. Rounding depends on it, so two ways of counting give identical doubles only
        // if they meet the denominators of a stop in the same order.
        counts.push_back({denominator, n});
    }
    // Adds onto what out already holds, so the caller passes a zeroed array. The counts are
    // integers until here, which leaves one rounded division per denominator.
    void Into(std::array<double, kStops>& out) const {
        for (size_t i = 0; i < counts_.size(); ++i)
            for (const auto& c : counts_[i]) out[i] += static_cast<double>(c.n) / static_cast<double>(c.denominator);
    }

private:
    struct Count {
        uint64_t denominator;
        uint64_t n;
    };
    std::array<std::vector<Count>, kStops> counts_;
};
}  // namespace

StopDistribution EnumerateStops(bool lucky) {
    StopDistribution d;
    EnumeratingRandom e;
    // Through Random&, as the game draws: the very code its spins run.
    Random& draws = e;
    auto walk = [&](int32_t reel, int32_t left, std::array<double, kStops>& out) {
        StopCounter counter;
        int32_t index = 0;
        // The first lambda leaves its stop in index; the second runs after it, when denominator()
        // covers all draws of that path. The rounded probability it is handed is ignored in favour
        // of the exact denominator.
        e.ForEachPath([&] { index = Machine::ChooseStop(draws, reel, lucky, left); },
                      [&](double) { counter.Add(index, e.denominator()); });
        counter.Into(out);
    };
    // ChooseStop reads the left index only for reel 2, so 0 is a mere placeholder for the first
    // two reels.
    walk(0, 0, d.left);
    walk(1, 0, d.middle);
    // One walk per left stop, because the shift on the right reel depends on the left stop's
    // parity.
    for (int i0 = 0; i0 < kStops; ++i0) walk(2, i0, d.right[static_cast<size_t>(i0)]);
    d.paths = e.paths();
    return d;
}

StopDistribution StopsInClosedForm(bool lucky) {
    // ChooseStop draws Range(0, 100) < T for the whole strip, then Range(0, 26), else
    // Range(INNER_LO, INNER_HI) and, on the right reel of an ordinary spin, Range(0, 100) for
    // the shift. Each way is a set of equally likely paths (the product of its spans being the
    // denominator); the counts below are those paths, added per stop in the order the
    // enumeration meets them (every stop is reached by the whole-strip way first).
    constexpr int64_t kPercent = 100, kInner = Machine::INNER_HI - Machine::INNER_LO;
    const int64_t T = lucky ? Machine::ANY_PERCENT_LUCKY : Machine::ANY_PERCENT;
    // These are 100 * 26 = 2600 and 100 * 23 = 2300. On an ordinary spin stop 0 gets 35/2600,
    // about 0.0135, while stop 2 lies in the inner band as well and gets 35/2600 + 65/2300, about
    // 0.0417.
    const uint64_t anyDen = kPercent * kStops, innerDen = kPercent * kInner;
    auto outer = [&](std::array<double, kStops>& out) {
        StopCounter c;
        for (int32_t i = 0; i < kStops; ++i) c.Add(i, anyDen, static_cast<uint64_t>(T));
        for (int32_t i = Machine::INNER_LO; i < Machine::INNER_HI; ++i)
            c.Add(i, innerDen, static_cast<uint64_t>(kPercent - T));
        c.Into(out);
    };
    StopDistribution d;
    outer(d.left);
    outer(d.middle);
    for (int32_t i0 = 0; i0 < kStops; ++i0) {
        auto& out = d.right[static_cast<size_t>(i0)];
        // A lucky spin makes no shift draw, so the right reel has the outer reels' distribution
        // whatever the left one shows.
        if (lucky) {
            outer(out);
            continue;
        }
        StopCounter c;
        for (int32_t i = 0; i < kStops; ++i) c.Add(i, anyDen, static_cast<uint64_t>(T));
        // The extra percent draw makes the denominator 230000. Of the paths for each inner stop,
        // 65 * 95 = 6175 stay and 65 * 5 = 325 go through ShiftedStop.
        const uint64_t shiftDen = innerDen * kPercent, stay = kPercent - Machine::SHIFT_PERCENT;
        for (int32_t i = Machine::INNER_LO; i < Machine::INNER_HI; ++i) {
            c.Add(i, shiftDen, static_cast<uint64_t>(kPercent - T) * stay);
            // A stop of the left one's parity moves up by one if at or above it and down by one if
            // below, since the C++ remainder keeps the sign: left 0 sends 24 to 25, left 4 sends 2
            // to 1. Other stops come back unchanged. The target can thus lie just outside the
            // inner band, but stays on the strip.
            c.Add(Machine::ShiftedStop(i, i0), shiftDen, static_cast<uint64_t>(kPercent - T) * Machine::SHIFT_PERCENT);
        }
        c.Into(out);
    }
    d.paths = 0;  // none walked
    return d;
}

namespace {
// Probability-weighted sums for one bet and one kind of spin; pay2 is kept for the variance.
struct ParAcc {
    double pay = 0, pay2 = 0, hit = 0;
    std::array<double, 7> kinds{};
};
// Weighs every window by its probability on ordinary and on lucky spins; `evaluate(window,
// out)` gives its pay and kind at every bet. Windows in the same order for both callers, so the
// sums are.
template <class Evaluate>
std::vector<ParRow> ParOf(const StopDistribution (&dist)[2], Evaluate&& evaluate) {
    std::array<Machine::WindowPay, 10> pays;
    ParAcc acc[10][2];
    for (int i0 = 0; i0 < kStops; ++i0)
        for (int i1 = 0; i1 < kStops; ++i1)
            for (int i2 = 0; i2 < kStops; ++i2) {
                // The right reel's factor is conditional on the left stop, so the product is the
                // joint probability of the three stops.
                const double w[2] = {dist[0].P(i0, i1, i2), dist[1].P(i0, i1, i2)};
                const Window win = Machine::WindowAt({i0, i1, i2});
                evaluate(win, pays);
                for (int bet = 1; bet <= 9; ++bet) {
                    const Machine::WindowPay wp = pays[static_cast<size_t>(bet)];
                    const double pay = wp.pay;
                    for (int t = 0; t < 2; ++t) {
                        ParAcc& a = acc[bet][t];
                        a.pay += w[t] * pay;
                        a.pay2 += w[t] * pay * pay;
                        // Any pay counts as a hit, even one smaller than the bet.
                        if (pay > 0) a.hit += w[t];
                        a.kinds[static_cast<size_t>(wp.kind)] += w[t];
                    }
                }
            }
    std::vector<ParRow> rows;
    for (int bet = 1; bet <= 9; ++bet)
        for (int t = 0; t < 2; ++t) {
            const ParAcc& a = acc[bet][t];
            ParRow r;
            r.bet = bet;
            r.lucky = t == 1;
            r.ev = a.pay;
            r.rtp = a.pay / bet;
            r.hit = a.hit;
            // The variance is E[pay^2] - E[pay]^2; rounding could push a tiny one below zero, and
            // the square root would then be NaN.
            r.sd = std::sqrt(std::max(0.0, a.pay2 - a.pay * a.pay));
            r.kinds = a.kinds;
            // Slot 0 gathered the windows without a winning kind, which the row does not report.
            r.kinds[0] = 0;
            rows.push_back(r);
        }
    return rows;
}
}  // namespace

std::vector<ParRow> ComputePar() {
    // Ordinary first, lucky second: ParOf takes the position as the lucky flag.
    const StopDistribution dist[2] = {StopsInClosedForm(false), StopsInClosedForm(true)};
    return ParOf(dist, [](const Window& w, std::array<Machine::WindowPay, 10>& out) {
        Machine::EvaluateWindowAtEveryBet(w, out);
    });
}

std::vector<ParRow> ComputeParByEnumeration() {
    const StopDistribution dist[2] = {EnumerateStops(false), EnumerateStops(true)};
    Machine::Outcome spin;
    return ParOf(dist, [&spin](const Window& w, std::array<Machine::WindowPay, 10>& out) {
        for (int bet = 1; bet <= 9; ++bet) {
            Machine::Evaluate(w, bet, spin);
            out[static_cast<size_t>(bet)] = Machine::WindowPay{spin.win, spin.Kind()};
        }
    });
}

// Returns a pointer into rows, valid only while that vector is unchanged, or null when no row
// matches.
const ParRow* FindRow(const std::vector<ParRow>& rows, int bet, bool lucky) {
    for (const ParRow& r : rows)
        if (r.bet == bet && r.lucky == lucky) return &r;
    return nullptr;
}

// ---- simulation ----

double RtpStat::Rtp() const { return bet > 0 ? static_cast<double>(pay) / static_cast<double>(bet) : NAN; }

// Needs two spins, as the variance divides by n - 1. Pays of 0 and 4 at bet 1 give R = 2,
// residuals -2 and 2, a squared sum of 8 and a standard error of sqrt(8 / 1 / 2) / 1 = 2.
Interval RtpStat::Ci(double z) const {
    if (n < 2 || bet <= 0) return {NAN, NAN};
    // Ratio estimator R = sum pay / sum bet; its variance from the residuals pay - R bet.
    const double R = Rtp(), dn = static_cast<double>(n);
    // The sum of (pay - R bet)^2 multiplied out, so that the running sums suffice and no single
    // spin has to be stored.
    const double ss = static_cast<double>(pay2) - 2 * R * static_cast<double>(payBet) +
                      R * R * static_cast<double>(bet2);
    const double meanBet = static_cast<double>(bet) / dn;
    const double se = std::sqrt(std::max(0.0, ss) / (dn - 1) / dn) / meanBet;
    return {R - z * se, R + z * se};
}

SpinPayTable::SpinPayTable(const std::vector<int>& bets) {
    for (int bet : bets) {
        if (bet < 1 || bet > 9) throw std::invalid_argument("SpinPayTable: a bet outside 1..9");
        auto& t = pays_[static_cast<size_t>(bet)];
        // A bet listed twice is built once.
        if (!t.empty()) continue;
        t.resize(kStops * kStops * kStops);
        size_t k = 0;
        for (int i0 = 0; i0 < kStops; ++i0)
            for (int i1 = 0; i1 < kStops; ++i1)
                for (int i2 = 0; i2 < kStops; ++i2) {
                    const int32_t pay = Machine::EvaluateWindow(Machine::WindowAt({i0, i1, i2}), bet).pay;
                    // The line rules stay within 16 bits: nine lines at 2000 make 18000, and eight
                    // at 5000 make 40000. The check guards the narrowing if the pays are raised.
                    if (pay < 0 || pay > UINT16_MAX) throw std::logic_error("SpinPayTable: a pay beyond 16 bits");
                    // k runs in the loops' order, right reel fastest, which is the index Pay
                    // computes.
                    t[k++] = static_cast<uint16_t>(pay);
                }
    }
}

// Every figure is a whole number or a multiple of half a second, so the sums are exact.
void MergeInto(SimResult& a, const SimResult& b) {
    a.ordinary.Merge(b.ordinary);
    a.lucky.Merge(b.lucky);
    a.hits += b.hits;
    // Sessions are separate games, so their losing streaks do not join up: the longer one stands.
    a.longestLosingStreak = std::max(a.longestLosingStreak, b.longestLosingStreak);
    a.ranOut += b.ranOut;
    a.resetCredits += b.resetCredits;
    a.hourlyTaken += b.hourlyTaken;
    a.dailyTaken += b.dailyTaken;
    a.bonusCredits += b.bonusCredits;
    a.waitSeconds += b.waitSeconds;
    a.finalCredits += b.finalCredits;
    a.sessions += b.sessions;
    for (size_t i = 0; i < a.mix.size(); ++i)
        for (size_t t = 0; t < 2; ++t) a.mix[i][t] += b.mix[i][t];
}

// Fills 2 * 6 + 10 + 10 * 2 = 42 slots. FromCounts reads them by position, so a count added or
// moved here must change there and in kSimCounts too.
std::array<int64_t, kSimCounts> CountsOf(const SimResult& r) {
    std::array<int64_t, kSimCounts> c{};
    size_t k = 0;
    for (const RtpStat* s : {&r.ordinary, &r.lucky})
        for (int64_t v : {s->n, s->pay, s->bet, s->pay2, s->bet2, s->payBet}) c[k++] = v;
    for (int64_t v : {r.hits, r.longestLosingStreak, r.ranOut, r.resetCredits, r.hourlyTaken, r.dailyTaken,
                      r.bonusCredits, static_cast<int64_t>(r.waitSeconds * 2), r.finalCredits, r.sessions})
        c[k++] = v;
    for (const auto& m : r.mix)
        for (int64_t v : m) c[k++] = v;
    return c;
}

// Restores the counts only; options, timings and derived figures keep their defaults until the
// caller sets them and runs Summarise.
SimResult FromCounts(const std::array<int64_t, kSimCounts>& c) {
    SimResult r;
    size_t k = 0;
    for (RtpStat* s : {&r.ordinary, &r.lucky})
        for (int64_t* v : {&s->n, &s->pay, &s->bet, &s->pay2, &s->bet2, &s->payBet}) *v = c[k++];
    int64_t halfSeconds = 0;
    for (int64_t* v : {&r.hits, &r.longestLosingStreak, &r.ranOut, &r.resetCredits, &r.hourlyTaken, &r.dailyTaken,
                       &r.bonusCredits, &halfSeconds, &r.finalCredits, &r.sessions})
        *v = c[k++];
    r.waitSeconds = static_cast<double>(halfSeconds) / 2;
    for (auto& m : r.mix)
        for (int64_t& v : m) v = c[k++];
    return r;
}

SimResult Simulate(const SimOptions& opt, const std::vector<ParRow>* par, const SimDriver* driver) {
    if (opt.spins < 0 || (!opt.maxBet && (opt.bet < 1 || opt.bet > 9)) || opt.chunk < 0)
        throw std::invalid_argument("Simulate: spins, bet or chunk out of range");
    // With no chunk the whole run is one session, so the per-session limit then applies to spins
    // itself.
    if ((opt.chunk == 0 ? opt.spins : opt.chunk) > kMaxSpins || opt.spins > kMaxRunSpins)
        throw std::invalid_argument("Simulate: a session longer than the game's spin counter");
    SimResult r;
    r.options = opt;
    std::vector<int> bets;
    if (opt.maxBet)
        for (int b = 1; b <= 9; ++b) bets.push_back(b);
    else bets.push_back(opt.bet);
    const SpinPayTable pays(bets);

    const auto start = std::chrono::steady_clock::now();
    std::atomic<int64_t> spinsDone{0};
    const bool aside = driver && driver->meanwhile;
    if (opt.chunk == 0) {
        std::atomic<int> working{1};
        auto play = [&] {
            SeededRandom rng(opt.seed);
            NoWatch none;
            PlaySession(rng, pays, opt, opt.spins, r, spinsDone, none);
            working.store(0);
        };
        if (aside) {
            std::thread t(play);
            driver->meanwhile(spinsDone, working);
            t.join();
        } else {
            play();
        }
        r.threads = 1;
    } else {
        // Division rounded up: 2500000 spins in chunks of 1000000 make 3 sessions, the last of
        // 500000. Zero spins make none.
        const int64_t chunks = opt.spins == 0 ? 0 : (opt.spins - 1) / opt.chunk + 1;
        // No more workers than sessions; the inner max keeps the clamp's upper bound from falling
        // below 1.
        const int threads = static_cast<int>(std::clamp<int64_t>(opt.threads, 1, std::max<int64_t>(1, chunks)));
        std::atomic<int64_t> next{0};
        std::atomic<int> working{threads};
        // Relaxed order is enough, since the counter only has to hand out each number once; the
        // results themselves are published by the joins.
        const std::function<int64_t()> inTurn = [&next, chunks] {
            const int64_t k = next.fetch_add(1, std::memory_order_relaxed);
            return k < chunks ? k : -1;
        };
        const std::function<int64_t()>& nextSession = driver && driver->nextSession ? driver->nextSession : inTurn;
        std::vector<SimResult> parts(static_cast<size_t>(threads));
        auto work = [&](SimResult& out) {
            SeededRandom rng;
            SimResult part;  // on this thread's own stack, written once at the end
            NoWatch none;
            for (int64_t k; (k = nextSession()) >= 0;) {
                // The stream follows the session number, not the thread, so it does not matter
                // which worker plays which session.
                rng.SeedStream(opt.seed, static_cast<uint64_t>(k));
                PlaySession(rng, pays, opt, std::min(opt.chunk, opt.spins - k * opt.chunk), part, spinsDone, none);
            }
            out = part;
            working.fetch_sub(1);
        };
        std::vector<std::thread> pool;
        // Without a meanwhile callback the calling thread takes the first share itself, so one
        // thread fewer is started.
        for (int t = aside ? 0 : 1; t < threads; ++t) pool.emplace_back(work, std::ref(parts[static_cast<size_t>(t)]));
        if (aside) driver->meanwhile(spinsDone, working);
        else work(parts[0]);
        // The parts may be read only after the joins, when each worker has written its own.
        for (auto& th : pool) th.join();
        for (const SimResult& part : parts) MergeInto(r, part);
        r.threads = threads;
    }
    r.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Summarise(r, par);
    return r;
}

void Summarise(SimResult& r, const std::vector<ParRow>* par) {
    const SimOptions& opt = r.options;
    // Rebuilt from the two halves instead of added to, so calling this again after a merge counts
    // nothing twice.
    r.all = r.ordinary;
    r.all.Merge(r.lucky);
    r.spinsPerSecond = r.wallSeconds > 0 ? static_cast<double>(opt.spins) / r.wallSeconds : 0;
    r.playSeconds = static_cast<double>(opt.spins) * kSecondsPerSpin;

    // Expected pays and variances are added over the mix, taking spins as independent. A pay 100
    // above expectation with a summed variance of 2500 gives parZ = 100 / 50 = 2.
    if (par) {
        double ev = 0, var = 0;
        for (int b = 1; b <= 9; ++b)
            for (int t = 0; t < 2; ++t) {
                const int64_t n = r.mix[static_cast<size_t>(b)][static_cast<size_t>(t)];
                if (n == 0) continue;
                const ParRow* row = FindRow(*par, b, t == 1);
                if (!row) continue;
                ev += static_cast<double>(n) * row->ev;
                var += static_cast<double>(n) * row->sd * row->sd;
            }
        r.parRtp = r.all.bet > 0 ? ev / static_cast<double>(r.all.bet) : NAN;
        r.parZ = var > 0 ? (static_cast<double>(r.all.pay) - ev) / std::sqrt(var) : NAN;
    }
}

}  // namespace machine_math
