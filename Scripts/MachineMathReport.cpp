/*
 * Works out what the machine pays in two ways, exactly and by simulation, and tests one against
 * the other. Award and window tables are built once from Machine's own line rules, and summing
 * them over the stop probabilities gives the exact figures for a bet, ordinary and lucky spins
 * apart. The simulated side cuts a spin count into numbered sessions, seeds a stream from each
 * session's number, plays them through PlaySession on several threads with a small watcher, and
 * merges the results after the join. MakeReport runs the long runs first, because the spread of
 * lengths too long to simulate is derived from them. CheckExactFigures and CheckDraws test the
 * window frequencies and the random draws by chi-square.
 */
#include "Scripts/MachineMathReport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <stdexcept>
#include <thread>

#include "Scripts/Machine.h"
#include "Scripts/MachineMathPlay.h"
#include "Scripts/Player.h"

namespace machine_math {

// ---- distributions ----

double NormalUpper(double z) { return 0.5 * std::erfc(z / std::sqrt(2.0)); }

// Bisects the lower tail 1 - NormalUpper, which rises with z. Two hundred halvings of [-40, 40] go
// far below the spacing of doubles, so no tolerance test is needed.
double NormalQuantile(double p) {
    // Written as a negation so that a NaN is refused as well; every comparison with NaN is false.
    if (!(p > 0 && p < 1)) throw std::invalid_argument("NormalQuantile: p outside (0, 1)");
    double lo = -40, hi = 40;
    for (int i = 0; i < 200; ++i) {
        const double mid = (lo + hi) / 2;
        (1 - NormalUpper(mid) < p ? lo : hi) = mid;
    }
    return (lo + hi) / 2;
}

namespace {
// Regularised upper incomplete gamma Q(a, x): the series below a + 1, Lentz's continued fraction above.
double GammaQ(double a, double x) {
    // At zero the whole distribution lies above x, and log(x) below would have no finite value.
    if (x <= 0) return 1;
    const double lg = std::lgamma(a);
    // The series yields the lower part P, so the result is 1 - P. With a = 1 and x = 1 the sum is
    // 1 + 1/2 + 1/6 + ... = e - 1, times e^-1 gives P = 0.632, and Q = 0.368.
    if (x < a + 1) {
        double sum = 1 / a, term = sum;
        for (int n = 1; n < 1'000'000; ++n) {
            term *= x / (a + n);
            sum += term;
            if (std::fabs(term) < std::fabs(sum) * 1e-16) break;
        }
        // The factor is put together in logarithms because x^a and gamma(a) would each overflow
        // for a large a. Rounding can push 1 - P slightly below zero, hence the floor.
        return std::max(0.0, 1 - sum * std::exp(-x + a * std::log(x) - lg));
    }
    // Stands in for a zero c or d, so that an / c and 1 / d stay finite.
    const double tiny = 1e-300;
    // With a = 1 and x = 3, h starts at 1/3; the first an is 0, del comes out as 1 and the loop
    // stops, leaving e^-3 * 3 / 3 = 0.0498.
    double b = x + 1 - a, c = 1 / tiny, d = 1 / b, h = d;
    for (int i = 1; i < 1'000'000; ++i) {
        const double an = -i * (i - a);
        b += 2;
        d = an * d + b;
        if (std::fabs(d) < tiny) d = tiny;
        c = b + an / c;
        if (std::fabs(c) < tiny) c = tiny;
        d = 1 / d;
        const double del = d * c;
        h *= del;
        // del is the factor from one convergent to the next; once it is 1 to rounding, further
        // steps would not change h.
        if (std::fabs(del - 1) < 1e-16) break;
    }
    return std::exp(-x + a * std::log(x) - lg) * h;
}
}  // namespace

// A chi-square with df degrees of freedom is twice a gamma variable of shape df / 2, so both
// arguments are halved. With df = 2 this is exp(-stat / 2).
double ChiSquareUpper(double stat, double df) { return GammaQ(df / 2, stat / 2); }

// Inverts ChiSquareUpper by the same bisection as NormalQuantile. The upper end is the mean df
// plus fifty standard deviations, sqrt(2 * df) each, plus 100 for small df; for df = 1 it is about
// 171.7, far beyond the 0.005 and 0.995 points asked for here.
double ChiSquareQuantile(double p, double df) {
    double lo = 0, hi = df + 50 * std::sqrt(2 * df) + 100;
    for (int i = 0; i < 200; ++i) {
        const double mid = (lo + hi) / 2;
        (1 - ChiSquareUpper(mid, df) < p ? lo : hi) = mid;
    }
    return (lo + hi) / 2;
}

// The interval for a share of k in n, which keeps a width even when k is 0 or n, where p * (1 - p)
// vanishes. For k = 0, n = 100, z = 2, centre and half are both 0.0192, so it runs from 0 to
// 0.0385. Without trials both ends are NaN.
Interval Wilson(double k, double n, double z) {
    if (n <= 0) return {NAN, NAN};
    const double p = k / n, z2 = z * z;
    const double centre = (p + z2 / (2 * n)) / (1 + z2 / n);
    const double half = z / (1 + z2 / n) * std::sqrt(p * (1 - p) / n + z2 / (4 * n * n));
    // None or all: the interval reaches the edge itself (rounding would leave it a hair short).
    return {k <= 0 ? 0.0 : std::max(0.0, centre - half), k >= n ? 1.0 : std::min(1.0, centre + half)};
}

// ---- what one spin can show ----

int BandOf(int32_t pay, int32_t bet) {
    // Band 0 is for no win at all, and band 1 for a win smaller than the stake.
    if (pay <= 0) return 0;
    if (pay < bet) return 1;
    static constexpr int32_t edges[] = {2, 5, 10, 20, 50, 100};
    int band = 2;
    for (int32_t e : edges) {
        // Multiplying the edge by the bet keeps the test in integers, so a pay exactly on an edge
        // goes to the upper band. Bet 3 and pay 7: 7 < 6 fails, 7 < 15 holds, so band 3, "[2,5)".
        // Bet 3 and pay 6 lands there too.
        if (pay < e * bet) return band;
        ++band;
    }
    return band;
}

// The order must follow BandOf's numbering, as must the tables in BandLow and BandHigh. An index
// outside the table gives "?".
const char* BandName(int band) {
    static const char* names[kBands] = {"0",       "(0,1)",   "[1,2)",    "[2,5)",    "[5,10)",
                                        "[10,20)", "[20,50)", "[50,100)", "[100,inf)"};
    return band >= 0 && band < kBands ? names[band] : "?";
}

// In multiples of the bet. The index is not checked here or in BandHigh, so band must be in [0,
// kBands). Band 1 shares its 0 with band 0 but excludes it.
int BandLow(int band) {
    static constexpr int lows[kBands] = {0, 0, 1, 2, 5, 10, 20, 50, 100};
    return lows[band];
}

// The end is exclusive except for band 0, which is exactly zero; -1 marks the last band, which has
// no upper end.
int BandHigh(int band) {
    static constexpr int highs[kBands] = {0, 1, 2, 5, 10, 20, 50, 100, -1};
    return highs[band];
}

// Indexed by the symbol codes of the reels. AwardName relies on kinds 2 to 5 being the same
// numbers as the codes of those symbols.
const char* SymbolName(int32_t code) {
    static const char* names[6] = {"blank", "SUPER", "7", "3BAR", "2BAR", "BAR"};
    return code >= 0 && code < 6 ? names[code] : "?";
}

namespace {
constexpr int32_t kSuper = 1;
constexpr int kSymbols = 6;

// An award is told apart by its number of SUPERs together with the kind Machine::Line reports,
// since the same kind can be made with none, one or two of them. Kinds outside 1 to 5 fall through
// to the last three names.
std::string AwardName(int supers, int kind) {
    if (kind == 1) return "SUPER SUPER SUPER";
    if (kind >= 2 && kind <= 5) {
        const std::string s = SymbolName(kind);
        if (supers == 0) return s + " " + s + " " + s;
        if (supers == 1) return "SUPER " + s + " " + s;
        return "SUPER SUPER " + s;
    }
    if (supers == 0) return "3 bars mixed";
    if (supers == 1) return "SUPER + 2 bars mixed";
    return "SUPER SUPER blank";
}

// Built in two passes over all 216 symbol triples: the first collects the distinct awards, the
// second gives every paying triple its award's index. The second has to wait for the sort, because
// sorting changes the indexes.
struct AwardTable {
    std::vector<Award> awards;
    std::array<int8_t, kSymbols * kSymbols * kSymbols> of{};  // the award of a line's three symbols, -1 none
    AwardTable() {
        std::map<std::pair<int, int>, Award> found;
        // Triples that pay nothing keep this -1, which Facts uses to leave them out of its masks.
        of.fill(-1);
        for (int32_t s0 = 0; s0 < kSymbols; ++s0)
            for (int32_t s1 = 0; s1 < kSymbols; ++s1)
                for (int32_t s2 = 0; s2 < kSymbols; ++s2) {
                    // Asked at the full bet, so that whether a triple pays and what kind it is do
                    // not depend on a smaller bet.
                    const Machine::LineWin any = Machine::Line(s0, s1, s2, Machine::PAYLINES);
                    if (any.pay <= 0) continue;
                    const int supers = (s0 == kSuper) + (s1 == kSuper) + (s2 == kSuper);
                    Award a;
                    a.supers = supers;
                    a.kind = any.kind;
                    a.name = AwardName(supers, any.kind);
                    // Pays are stored under the bet itself, so the entries filled are 1 to
                    // PAYLINES.
                    for (int bet = 1; bet <= Machine::PAYLINES; ++bet)
                        a.pay[static_cast<size_t>(bet)] = Machine::Line(s0, s1, s2, bet).pay;
                    auto [it, added] = found.emplace(std::make_pair(supers, any.kind), a);
                    // Triples sharing a SUPER count and kind are reported as one award, which is
                    // only right if they pay the same at every bet. A change to the pay rules that
                    // breaks this stops here instead of giving a misleading table.
                    if (!added && it->second.pay != a.pay)
                        throw std::logic_error("an award whose lines pay differently");
                }
        for (auto& [key, a] : found) awards.push_back(a);
        // The largest first, as a pay table reads.
        std::stable_sort(awards.begin(), awards.end(), [](const Award& x, const Award& y) {
            // Equal pays are ordered by kind; if that ties too, the stable sort keeps the map's
            // order, fewer SUPERs first, so the list is the same on each run.
            return x.pay[Machine::PAYLINES] != y.pay[Machine::PAYLINES]
                       ? x.pay[Machine::PAYLINES] > y.pay[Machine::PAYLINES]
                       : x.kind < y.kind;
        });
        // Facts gives each award one bit of a uint32_t.
        if (awards.size() > 32) throw std::logic_error("more awards than a window's mask holds");
        for (int32_t s0 = 0; s0 < kSymbols; ++s0)
            for (int32_t s1 = 0; s1 < kSymbols; ++s1)
                for (int32_t s2 = 0; s2 < kSymbols; ++s2) {
                    const Machine::LineWin any = Machine::Line(s0, s1, s2, Machine::PAYLINES);
                    if (any.pay <= 0) continue;
                    const int supers = (s0 == kSuper) + (s1 == kSuper) + (s2 == kSuper);
                    // Triples are numbered in base 6: symbols 1, 2, 2 give 36 + 12 + 2 = 50. Facts
                    // must look them up with the same formula.
                    for (size_t i = 0; i < awards.size(); ++i)
                        if (awards[i].supers == supers && awards[i].kind == any.kind)
                            of[static_cast<size_t>(s0 * 36 + s1 * 6 + s2)] = static_cast<int8_t>(i);
                }
    }
};
// Built on the first call. The language guards the initialisation of a local static, so threads
// may race to be first and still see one finished table.
const AwardTable& TheAwards() {
    static const AwardTable t;
    return t;
}
}  // namespace

// The position in this list is the award's identity elsewhere: the bit in WindowFacts' masks and
// the index into SpinFigures' awards.
const std::vector<Award>& Awards() { return TheAwards().awards; }

// Tabulates pay, band and awards for every window at every bet, once, so later sums read arrays
// instead of evaluating the reels again.
const WindowFacts& Facts() {
    static const WindowFacts facts = [] {
        WindowFacts f;
        const AwardTable& t = TheAwards();
        for (int bet = 1; bet <= Machine::PAYLINES; ++bet) {
            auto& pay = f.pay[static_cast<size_t>(bet)];
            auto& band = f.band[static_cast<size_t>(bet)];
            auto& awards = f.awards[static_cast<size_t>(bet)];
            pay.resize(kWindows);
            band.resize(kWindows);
            awards.resize(kWindows);
            for (int i0 = 0; i0 < kStops; ++i0)
                for (int i1 = 0; i1 < kStops; ++i1)
                    for (int i2 = 0; i2 < kStops; ++i2) {
                        // The same numbering PlaySession passes to its watcher: with 26 stops, 1,
                        // 2, 3 give 676 + 52 + 3 = 731. Counts, probabilities and facts can only
                        // be joined by index while all of them keep it.
                        const size_t w = static_cast<size_t>(i0 * kStops * kStops + i1 * kStops + i2);
                        const Window win = Machine::WindowAt({i0, i1, i2});
                        const int32_t p = Machine::EvaluateWindow(win, bet).pay;
                        pay[w] = static_cast<uint16_t>(p);
                        band[w] = static_cast<uint8_t>(BandOf(p, bet));
                        uint32_t mask = 0;
                        // A bet of n plays the first n lines, so an award lying on a later line
                        // leaves no bit at this bet.
                        for (int line = 0; line < bet; ++line) {
                            const auto& rows = Machine::LINES[static_cast<size_t>(line)];
                            const int32_t s0 = win[0][static_cast<size_t>(rows[0])],
                                          s1 = win[1][static_cast<size_t>(rows[1])],
                                          s2 = win[2][static_cast<size_t>(rows[2])];
                            const int8_t a = t.of[static_cast<size_t>(s0 * 36 + s1 * 6 + s2)];
                            // An award on two lines at once sets its bit only once. Figures from
                            // the mask therefore tell how often a window shows an award, not how
                            // many lines carry it.
                            if (a >= 0) mask |= 1u << a;
                        }
                        awards[w] = mask;
                    }
        }
        return f;
    }();
    return facts;
}

// Spreads a stop distribution into a flat vector in the window numbering of Facts, so that it can
// be summed alongside the facts.
std::vector<double> WindowsOf(const StopDistribution& d) {
    std::vector<double> v(kWindows);
    for (int i0 = 0; i0 < kStops; ++i0)
        for (int i1 = 0; i1 < kStops; ++i1)
            for (int i2 = 0; i2 < kStops; ++i2)
                v[static_cast<size_t>(i0 * kStops * kStops + i1 * kStops + i2)] = d.P(i0, i1, i2);
    return v;
}

// Index 0 is the ordinary spin and 1 the lucky one, the order ComputeExact and the watchers'
// counts use as well.
const std::array<std::vector<double>, 2>& WindowProbabilities() {
    static const std::array<std::vector<double>, 2> p = {WindowsOf(StopsInClosedForm(false)),
                                                         WindowsOf(StopsInClosedForm(true))};
    return p;
}

ExactFigures ComputeExact() { return ComputeExact(WindowProbabilities()); }

// Sums pay, squared pay and the shares over all windows, weighted by the given probabilities.
// Taking them as an argument lets a caller supply other distributions; they must follow the window
// numbering and the ordinary, lucky order.
ExactFigures ComputeExact(const std::array<std::vector<double>, 2>& prob) {
    const WindowFacts& f = Facts();
    const size_t awards = Awards().size();
    ExactFigures out;
    for (int bet = 1; bet <= Machine::PAYLINES; ++bet)
        for (int t = 0; t < 2; ++t) {
            SpinFigures& s = out.at[static_cast<size_t>(bet)][static_cast<size_t>(t)];
            s.bet = bet;
            s.awards.assign(awards, 0.0);
            double pay2 = 0;
            const auto& pays = f.pay[static_cast<size_t>(bet)];
            const auto& bands = f.band[static_cast<size_t>(bet)];
            const auto& masks = f.awards[static_cast<size_t>(bet)];
            const auto& p = prob[static_cast<size_t>(t)];
            // Window by window in par's order, so the sums are par's.
            for (size_t w = 0; w < static_cast<size_t>(kWindows); ++w) {
                const double pay = pays[w];
                s.ev += p[w] * pay;
                pay2 += p[w] * pay * pay;
                if (pay > 0) s.hit += p[w];
                s.bands[bands[w]] += p[w];
                // m &= m - 1 clears the lowest set bit: from binary 1010 the loop credits award 1,
                // then award 3, then ends.
                for (uint32_t m = masks[w]; m; m &= m - 1) s.awards[static_cast<size_t>(__builtin_ctz(m))] += p[w];
            }
            s.rtp = s.ev / bet;
            // In credits for a whole spin, whereas rtp is per credit bet. The floor at zero
            // catches a variance that rounding has made slightly negative.
            s.sd = std::sqrt(std::max(0.0, pay2 - s.ev * s.ev));
            // Bands 0, 1 and the rest split the spins into no win, a win below the bet, and a win
            // of at least the bet.
            s.below = s.bands[1];
            for (int b = 2; b < kBands; ++b) s.atOrAbove += s.bands[static_cast<size_t>(b)];
        }
    return out;
}

// ---- sessions ----

uint64_t PartSeed(uint64_t seed, uint64_t part) {
    // Draws a new seed from a stream whose number starts at a high offset, well away from the
    // small session numbers that the simulations use as stream numbers.
    SeededRandom r;
    r.SeedStream(seed, 0x9A27'0000ULL + part);
    return r.Next64();
}

namespace {
// Runs fn(k) for k in [0, count) on `threads` threads, each k once.
template <class Fn>
void ForEachIndex(int64_t count, int threads, Fn&& fn) {
    // Threads take the next index when they are free, so uneven sessions balance out. Relaxed
    // order is enough, as the counter only hands out numbers and the joins make the results
    // visible to the caller.
    std::atomic<int64_t> next{0};
    auto work = [&] {
        for (int64_t k; (k = next.fetch_add(1, std::memory_order_relaxed)) < count;) fn(k);
    };
    // No more threads than indexes, and at least one. The calling thread is one of them, so n - 1
    // are started; with a count of zero it finds nothing to do.
    const int n = static_cast<int>(std::clamp<int64_t>(threads, 1, std::max<int64_t>(1, count)));
    std::vector<std::thread> pool;
    for (int t = 1; t < n; ++t) pool.emplace_back(work);
    work();
    for (auto& th : pool) th.join();
}

SimOptions SessionOptions(int bet, bool bonuses) {
    SimOptions o;
    o.bet = bet;
    o.bonuses = bonuses;
    return o;
}

// The ratio sum x / sum y over independent units, with its normal interval at z.
struct Ratio {
    // Stays NaN when the denominators sum to nothing; with a single unit the value is set but the
    // interval stays NaN, as one unit shows no spread.
    double value = NAN;
    Interval ci{NAN, NAN};
};
Ratio RatioOf(const std::vector<double>& x, const std::vector<double>& y, double z) {
    Ratio r;
    const size_t k = x.size();
    double sx = 0, sy = 0;
    for (size_t i = 0; i < k; ++i) {
        sx += x[i];
        sy += y[i];
    }
    if (sy <= 0) return r;
    r.value = sx / sy;
    if (k < 2) return r;
    double ss = 0;
    for (size_t i = 0; i < k; ++i) {
        // What the unit's x differs from the common ratio's prediction. Units of different lengths
        // can be combined this way, such as a shorter last session.
        const double d = x[i] - r.value * y[i];
        ss += d * d;
    }
    const double meanY = sy / static_cast<double>(k);
    // The standard error of the mean residual, scaled by the mean y. For x = {1, 3} and y = {10,
    // 10} the ratio is 0.2, the residuals are -1 and 1, and se = sqrt(2 / 1 / 2) / 10 = 0.1.
    const double se = std::sqrt(ss / static_cast<double>(k - 1) / static_cast<double>(k)) / meanY;
    r.ci = {r.value - z * se, r.value + z * se};
    return r;
}

// Counts lucky runs and unbroken stretches of lucky spins. They differ when a new run starts on
// the spin right after the last one ended: that adds a run but no stretch.
struct LuckyWatch {
    static constexpr bool kEndsWhenBroke = false;
    int64_t runs = 0, stretches = 0;
    bool previous = false;
    void Spin(int32_t, bool lucky, bool started, size_t) {
        runs += started;
        stretches += lucky && !previous;
        previous = lucky;
    }
};
}  // namespace

// Plays the spins as independent sessions and estimates the long-run RTP from them. Only the share
// of lucky spins is taken from the simulation; par supplies the exact RTP of either kind, so the
// chance of the pays themselves does not widen the interval. The plain ratio of pay to bet is kept
// beside it as `direct`.
LongRun PlayLongRun(const LongRunOptions& o, const std::vector<ParRow>& par) {
    if (o.bet < 1 || o.bet > Machine::PAYLINES || o.spins <= 0 || o.chunk <= 0 || o.chunk > kMaxSpins)
        throw std::invalid_argument("PlayLongRun: bet, spins or chunk out of range");
    LongRun out;
    out.options = o;
    // Rounds up without adding first: 25 spins in chunks of 10 give 24 / 10 + 1 = 3 sessions, the
    // last of 5 spins.
    const int64_t sessions = (o.spins - 1) / o.chunk + 1;
    const SpinPayTable pays({o.bet});
    const SimOptions so = SessionOptions(o.bet, o.bonuses);
    struct Part {
        double n = 0, lucky = 0, pay = 0, bet = 0, pay2 = 0;
        int64_t runs = 0, stretches = 0, ranOut = 0;
    };
    // Sized before the threads start and written by session number, so no two threads touch the
    // same element and the totals do not depend on how sessions were shared out.
    std::vector<Part> parts(static_cast<size_t>(sessions));
    ForEachIndex(sessions, o.threads, [&](int64_t k) {
        SeededRandom rng;
        // The stream depends on the seed and the session number alone, which makes the results the
        // same for any number of threads.
        rng.SeedStream(o.seed, static_cast<uint64_t>(k));
        SimResult r;
        std::atomic<int64_t> done{0};
        LuckyWatch watch;
        PlaySession(rng, pays, so, std::min(o.chunk, o.spins - k * o.chunk), r, done, watch);
        Part& p = parts[static_cast<size_t>(k)];
        p.n = static_cast<double>(r.ordinary.n + r.lucky.n);
        p.lucky = static_cast<double>(r.lucky.n);
        p.pay = static_cast<double>(r.ordinary.pay + r.lucky.pay);
        p.bet = static_cast<double>(r.ordinary.bet + r.lucky.bet);
        // Converted one by one, so that the addition is not bound by an integer's range.
        p.pay2 = static_cast<double>(r.ordinary.pay2) + static_cast<double>(r.lucky.pay2);
        p.runs = watch.runs;
        p.stretches = watch.stretches;
        p.ranOut = r.ranOut;
    });
    std::vector<double> n, lucky, pay, bet, rtps;
    double pay2 = 0;
    for (const Part& p : parts) {
        n.push_back(p.n);
        lucky.push_back(p.lucky);
        pay.push_back(p.pay);
        bet.push_back(p.bet);
        pay2 += p.pay2;
        out.luckySpins += static_cast<int64_t>(p.lucky);
        out.runsStarted += p.runs;
        out.stretches += p.stretches;
        out.ranOut += p.ranOut;
        // Only full sessions count towards the spread between sessions; a shorter last one would
        // vary more than the rest.
        if (p.n == static_cast<double>(o.chunk)) rtps.push_back(p.pay / p.bet);
    }
    out.sessions = sessions;
    const Ratio share = RatioOf(lucky, n, kZ99), direct = RatioOf(pay, bet, kZ99);
    out.luckyShare = share.value;
    out.luckyCi = share.ci;
    out.direct = direct.value;
    out.directCi = direct.ci;
    const ParRow* ord = FindRow(par, o.bet, false);
    const ParRow* luck = FindRow(par, o.bet, true);
    if (!ord || !luck) throw std::invalid_argument("PlayLongRun: par has no row for the bet");
    // A weighted mean of the two exact RTPs: with 0.9 and 1.3 and a lucky share of 0.2 it is 0.72
    // + 0.26 = 0.98.
    auto mix = [&](double s) { return (1 - s) * ord->rtp + s * luck->rtp; };
    out.rtp = mix(share.value);
    out.rtpCi = {mix(share.ci.lo), mix(share.ci.hi)};
    // If lucky spins return less than ordinary ones, a larger share means a smaller RTP and the
    // ends come out reversed.
    if (out.rtpCi.lo > out.rtpCi.hi) std::swap(out.rtpCi.lo, out.rtpCi.hi);
    // Thirty lucky spins in four runs, two of them back to back, are three stretches: a mean
    // stretch of 10 and a mean run of 7.5.
    out.meanStretch = out.stretches > 0 ? static_cast<double>(out.luckySpins) / static_cast<double>(out.stretches)
                                        : NAN;
    out.meanRun = out.runsStarted > 0 ? static_cast<double>(out.luckySpins) / static_cast<double>(out.runsStarted)
                                      : NAN;
    double total = 0, totalPay = 0;
    for (size_t i = 0; i < n.size(); ++i) {
        total += n[i];
        totalPay += pay[i];
    }
    // The spread of a single spin's pay in credits, over ordinary and lucky spins together.
    out.sdPerSpin = std::sqrt(std::max(0.0, pay2 / total - (totalPay / total) * (totalPay / total)));
    out.sessionSd = NAN;
    out.sessionSdCi = {NAN, NAN};
    if (rtps.size() >= 2) {
        double mean = 0;
        for (double r : rtps) mean += r;
        mean /= static_cast<double>(rtps.size());
        double ss = 0;
        for (double r : rtps) ss += (r - mean) * (r - mean);
        const double df = static_cast<double>(rtps.size() - 1);
        out.sessionSd = std::sqrt(ss / df);
        // ss over the true variance follows a chi-square with df degrees of freedom, so the larger
        // quantile is the divisor for the lower end.
        out.sessionSdCi = {std::sqrt(ss / ChiSquareQuantile(0.995, df)), std::sqrt(ss / ChiSquareQuantile(0.005, df))};
    }
    return out;
}

namespace {
// The RTP of a session after each of the prefix lengths it reaches.
struct PrefixWatch {
    static constexpr bool kEndsWhenBroke = false;
    int64_t spins = 0, pay = 0;
    int32_t bet = 1;
    size_t next = 0;
    std::array<double, kSpreadSpins.size()> rtp{};
    void Spin(int32_t p, bool, bool, size_t) {
        pay += p;
        // Finds a prefix by equality with the next length only, so kSpreadSpins has to be
        // ascending. After the last one `next` stays where it is, and the growing spin count
        // cannot match it again.
        if (++spins == kSpreadSpins[next] && next < kSpreadSpins.size()) {
            // The bet is constant through the session, so spins times bet is the amount staked;
            // PlaySpread must set `bet` before playing.
            rtp[next] = static_cast<double>(pay) / (static_cast<double>(spins) * bet);
            if (next + 1 < kSpreadSpins.size()) ++next;
        }
    }
};

// The sample's q quantile (linear between order statistics) and the 99 % interval from the
// order statistics' binomial ranks.
void QuantileOf(const std::vector<double>& sorted, double q, double& value, Interval& ci) {
    // The sample must not be empty, or n - 1 would wrap round. PlaySpread only calls this with two
    // sessions or more.
    const size_t n = sorted.size();
    // With 20 values and q = 0.05 this is 0.95, so the result lies 95 % of the way from the
    // smallest value to the second.
    const double at = q * static_cast<double>(n - 1);
    const size_t i = static_cast<size_t>(at);
    value = i + 1 < n ? sorted[i] + (at - static_cast<double>(i)) * (sorted[i + 1] - sorted[i]) : sorted[n - 1];
    const double half = kZ99 * std::sqrt(static_cast<double>(n) * q * (1 - q));
    const double lo = std::floor(static_cast<double>(n) * q - half), hi = std::ceil(static_cast<double>(n) * q + half);
    // In a small sample the ranks can fall outside it; they are then held at the smallest or
    // largest value, and the interval is narrower than its ranks asked for.
    ci = {sorted[static_cast<size_t>(std::clamp(lo, 0.0, static_cast<double>(n - 1)))],
          sorted[static_cast<size_t>(std::clamp(hi, 0.0, static_cast<double>(n - 1)))]};
}
}  // namespace

// For lengths within a spread session, takes the 5 % and 95 % points of the simulated RTPs; for
// longer ones, or with fewer than two sessions, scales the spread of longRun's sessions. longRun
// should therefore be played with the same bet and bonus setting.
std::vector<SpreadPoint> PlaySpread(int bet, bool bonuses, int64_t sessions, uint64_t seed, int threads,
                                    const LongRun& longRun) {
    const SpinPayTable pays({bet});
    const SimOptions so = SessionOptions(bet, bonuses);
    size_t reached = 0;
    while (reached < kSpreadSpins.size() && kSpreadSpins[reached] <= kSpreadSessionSpins) ++reached;
    // One row per session, written by session number; the threads share the vector without a lock
    // because none of them resizes it.
    std::vector<std::array<double, kSpreadSpins.size()>> rtp(static_cast<size_t>(std::max<int64_t>(0, sessions)));
    ForEachIndex(sessions, threads, [&](int64_t k) {
        SeededRandom rng;
        rng.SeedStream(seed, static_cast<uint64_t>(k));
        SimResult r;
        std::atomic<int64_t> done{0};
        PrefixWatch watch;
        watch.bet = bet;
        PlaySession(rng, pays, so, kSpreadSessionSpins, r, done, watch);
        rtp[static_cast<size_t>(k)] = watch.rtp;
    });
    std::vector<SpreadPoint> out;
    for (size_t j = 0; j < kSpreadSpins.size(); ++j) {
        SpreadPoint p;
        p.spins = kSpreadSpins[j];
        // A length beyond `reached` was never met by the watcher and its column holds only zeros,
        // so it must not be used as a sample.
        if (j < reached && sessions >= 2) {
            std::vector<double> v;
            for (const auto& r : rtp) v.push_back(r[j]);
            std::sort(v.begin(), v.end());
            double sum = 0;
            for (double x : v) sum += x;
            p.samples = sessions;
            p.mean = sum / static_cast<double>(v.size());
            QuantileOf(v, 0.05, p.lo, p.loCi);
            QuantileOf(v, 0.95, p.hi, p.hiCi);
        } else {
            // A sum of many spins: normal about the long-run figure, its spread shrinking as 1 / sqrt(n).
            const double scale = std::sqrt(static_cast<double>(longRun.options.chunk) / static_cast<double>(p.spins));
            // With a chunk of 1,000,000 spins, a point at 4,000,000 has scale sqrt(1 / 4) = 0.5,
            // half the session spread.
            const double sd = longRun.sessionSd * scale, sdLo = longRun.sessionSdCi.lo * scale,
                         sdHi = longRun.sessionSdCi.hi * scale;
            p.normal = true;
            p.samples = longRun.sessions;
            p.mean = longRun.rtp;
            p.lo = p.mean - kZ90 * sd;
            p.hi = p.mean + kZ90 * sd;
            // Widest case on both sides: the outer end pairs the low RTP with the large spread,
            // the inner end the high RTP with the small one. hiCi mirrors this.
            p.loCi = {longRun.rtpCi.lo - kZ90 * sdHi, longRun.rtpCi.hi - kZ90 * sdLo};
            p.hiCi = {longRun.rtpCi.lo + kZ90 * sdLo, longRun.rtpCi.hi + kZ90 * sdHi};
        }
        out.push_back(p);
    }
    return out;
}

namespace {
// Makes PlaySession stop at the first spin the credits cannot cover, so ranOut is 0 or 1 for a
// session.
struct BrokeWatch {
    static constexpr bool kEndsWhenBroke = true;
    void Spin(int32_t, bool, bool, size_t) {}
};
// Well past a new player's first spins, whose extra lucky runs would protect any bankroll.
constexpr int32_t kEstablishedSpins = 1000;
}  // namespace

// Counts the sessions that go broke from a given bankroll. Adds the spins really played to
// *played, if given; that is less than sessions times the horizon when some end early.
int64_t BrokeSessions(int bet, int64_t start, int64_t sessions, uint64_t seed, int threads, int64_t* played) {
    const SpinPayTable pays({bet});
    const SimOptions so = SessionOptions(bet, false);
    std::atomic<int64_t> broke{0}, spins{0};
    // The bet appears both here and in the options: PlaySession tests the credits against the
    // options' bet but stakes the player's, so the two must agree.
    const Player::State state{.credit = start, .bet = bet, .spinCount = kEstablishedSpins};
    ForEachIndex(sessions, threads, [&](int64_t k) {
        SeededRandom rng;
        rng.SeedStream(seed, static_cast<uint64_t>(k));
        SimResult r;
        BrokeWatch watch;
        // The extra spin exists for the check in front of it, which catches a player whose credits
        // ran out on the horizon's last spin.
        PlaySession(rng, pays, so, kRuinHorizon + 1, r, spins, watch, &state);
        // Broke within the horizon: short of the bet before one of its spins, or after the last.
        if (r.ranOut > 0) broke.fetch_add(1, std::memory_order_relaxed);
    });
    if (played) *played += spins.load();
    return broke.load();
}

// Searches, for each target, for about the smallest bankroll whose share of broke sessions lies
// below it: doubling to bracket the answer, then bisecting.
std::vector<Bankroll> FindBankrolls(int bet, int64_t sessions, uint64_t seed, int threads, int64_t* played) {
    // Shares already simulated, kept across targets because their searches start from the same
    // bankrolls. A repeated bankroll costs no spins and adds nothing to *played.
    std::map<int64_t, int64_t> known;
    // Every bankroll is tried with the same seed, hence the same streams. Differences between two
    // bankrolls then come mostly from the credits and not from new luck, which steadies the
    // search.
    auto brokeAt = [&](int64_t c) {
        auto it = known.find(c);
        if (it != known.end()) return it->second;
        return known[c] = BrokeSessions(bet, c, sessions, seed, threads, played);
    };
    const double n = static_cast<double>(sessions);
    std::vector<Bankroll> out;
    for (double target : kRuinTargets) {
        auto below = [&](int64_t c) { return static_cast<double>(brokeAt(c)) / n < target; };
        int64_t lo = bet, hi = Player::START_CREDITS;
        // The smallest bankroll tried is one bet; if that already meets the target, there is
        // nothing to search.
        if (below(lo)) {
            hi = lo;
        } else {
            // Moves lo up to the last bankroll that failed, so the answer lies between lo and hi.
            // The limit of 2^40 ends the doubling if the target is not being met.
            while (!below(hi) && hi < (int64_t{1} << 40)) {
                lo = hi;
                hi *= 2;
            }
            // To half a percent of the credits: the shares themselves are estimates.
            while (hi - lo > std::max<int64_t>(1, lo / 200)) {
                // For lo = 1400 the search ends once the gap is 7 credits or less; below 400
                // credits it goes down to a gap of 1. hi is the end that is reported.
                const int64_t mid = lo + (hi - lo) / 2;
                (below(mid) ? hi : lo) = mid;
            }
        }
        Bankroll b;
        b.target = target;
        b.credits = hi;
        const double k = static_cast<double>(brokeAt(hi));
        b.pBroke = k / n;
        // The search compares the bare share with the target, so the upper end of this interval
        // may lie above the target.
        b.ci = Wilson(k, n, kZ99);
        out.push_back(b);
    }
    return out;
}

// ---- the report ----

int64_t SpreadSessionsFor(int64_t spins) { return std::max<int64_t>(20, spins / kSpreadSessionSpins); }
// One session per 10,000 spins: 1,000,000 spins give 100, and anything under 500,000 the minimum
// of 50.
int64_t RuinSessionsFor(int64_t spins) { return std::max<int64_t>(50, spins / 10'000); }

// Blends any pair of ordinary and lucky figures by the lucky share of a long run, as PlayLongRun
// does for the RTP. The interval covers only the uncertainty of that share, so the two figures
// should be exact.
Mixed InPlay(double ordinary, double lucky, const LongRun& run) {
    auto mix = [&](double s) { return (1 - s) * ordinary + s * lucky; };
    Mixed m{mix(run.luckyShare), {mix(run.luckyCi.lo), mix(run.luckyCi.hi)}};
    if (m.ci.lo > m.ci.hi) std::swap(m.ci.lo, m.ci.hi);
    return m;
}

// Plays the bets one after another, with the threads working inside each simulation. `step` may be
// empty; it is called on the calling thread before each stage.
Report MakeReport(const ReportOptions& o, const std::function<void(const std::string&)>& step) {
    const auto start = std::chrono::steady_clock::now();
    Report r;
    r.options = o;
    r.par = ComputePar();
    r.exact = ComputeExact();
    r.spreadSessions = SpreadSessionsFor(o.spins);
    r.ruinSessions = RuinSessionsFor(o.spins);
    for (int bet = 1; bet <= Machine::PAYLINES; ++bet) {
        BetReport& b = r.bets[static_cast<size_t>(bet)];
        b.bet = bet;
        const uint64_t part = static_cast<uint64_t>(bet);
        if (step) step("bet " + std::to_string(bet) + ": long runs");
        // The hundreds in the part number separate the kinds of simulation and the rest is the
        // bet: bet 3 uses parts 103, 203, 303 and 403, so each gets a seed of its own.
        b.plain = PlayLongRun({bet, false, o.spins, o.chunk, PartSeed(o.seed, 100 + part), o.threads}, r.par);
        b.bonuses = PlayLongRun({bet, true, o.spins, o.chunk, PartSeed(o.seed, 200 + part), o.threads}, r.par);
        if (step) step("bet " + std::to_string(bet) + ": sessions' spread");
        // Has to follow the run with bonuses, whose RTP and session spread it uses for the long
        // lengths.
        b.spread = PlaySpread(bet, true, r.spreadSessions, PartSeed(o.seed, 300 + part), o.threads, b.bonuses);
        if (step) step("bet " + std::to_string(bet) + ": bankrolls");
        int64_t ruinSpins = 0;
        b.bankroll = FindBankrolls(bet, r.ruinSessions, PartSeed(o.seed, 400 + part), o.threads, &ruinSpins);
        // The first two terms are known in advance; the bankroll search depends on how soon
        // sessions go broke, so its count is measured.
        r.spinsPlayed += 2 * o.spins + r.spreadSessions * kSpreadSessionSpins + ruinSpins;
    }
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return r;
}

// ---- the exact figures against a simulated run ----

namespace {
// Counts windows by ordinary and lucky. It holds a pointer because the counts belong to the thread
// and carry on over its sessions.
struct WindowWatch {
    static constexpr bool kEndsWhenBroke = false;
    std::array<std::vector<int64_t>, 2>* counts;
    void Spin(int32_t, bool lucky, bool, size_t window) { ++(*counts)[lucky ? 1 : 0][window]; }
};
}  // namespace

// Simulates once, counts which windows appear, and derives the figures of every bet from those
// counts. That works because the window probabilities depend on the kind of spin and not on the
// bet. The figures of different bets therefore share their luck and are not independent of one
// another.
CheckResult CheckExactFigures(const CheckOptions& o, const ExactFigures& exact) {
    if (o.spins <= 0 || o.chunk <= 0 || o.chunk > kMaxSpins)
        throw std::invalid_argument("CheckExactFigures: spins or chunk out of range");
    const auto start = std::chrono::steady_clock::now();
    CheckResult out;
    out.options = o;
    std::vector<int> bets;
    for (int b = 1; b <= Machine::PAYLINES; ++b) bets.push_back(b);
    const SpinPayTable pays(bets);
    const int64_t sessions = (o.spins - 1) / o.chunk + 1;
    const int threads = static_cast<int>(std::clamp<int64_t>(o.threads, 1, sessions));
    // A set of counts per thread avoids atomic increments on every spin; they are added up after
    // the join.
    std::vector<std::array<std::vector<int64_t>, 2>> perThread(static_cast<size_t>(threads));
    std::atomic<int64_t> next{0};
    auto work = [&](size_t t) {
        auto& counts = perThread[t];
        for (auto& c : counts) c.assign(kWindows, 0);
        WindowWatch watch{&counts};
        SeededRandom rng;
        for (int64_t k; (k = next.fetch_add(1)) < sessions;) {
            rng.SeedStream(o.seed, static_cast<uint64_t>(k));
            SimResult r;
            std::atomic<int64_t> done{0};
            // Sessions take the bets in turn, 1 to PAYLINES and round again, so the play behind
            // the counts covers all bets when there are enough sessions.
            PlaySession(rng, pays, SessionOptions(static_cast<int>(k % Machine::PAYLINES) + 1, true),
                        std::min(o.chunk, o.spins - k * o.chunk), r, done, watch);
        }
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t) pool.emplace_back(work, static_cast<size_t>(t));
    work(0);
    for (auto& th : pool) th.join();
    std::array<std::vector<int64_t>, 2> counts;
    for (auto& c : counts) c.assign(kWindows, 0);
    for (const auto& part : perThread)
        for (size_t t = 0; t < 2; ++t)
            for (size_t w = 0; w < static_cast<size_t>(kWindows); ++w) counts[t][w] += part[t][w];

    const WindowFacts& f = Facts();
    const auto& prob = WindowProbabilities();
    const auto& awards = Awards();
    for (size_t t = 0; t < 2; ++t) {
        int64_t n = 0;
        for (int64_t c : counts[t]) n += c;
        out.spins[t] = n;
        double chi2 = 0;
        int cells = 0;
        for (size_t w = 0; w < static_cast<size_t>(kWindows); ++w) {
            const double e = prob[t][w] * static_cast<double>(n);
            // Skips windows with no expected count, which would divide by zero, and leaves them
            // out of the degrees of freedom.
            if (e <= 0) continue;
            const double d = static_cast<double>(counts[t][w]) - e;
            chi2 += d * d / e;
            ++cells;
        }
        out.windowChi2[t] = chi2;
        out.windowDf[t] = cells - 1;
        // NaN when no spin of this kind was seen. NaN fails the comparison at the end, so a run
        // without lucky spins does not pass.
        out.windowP[t] = n > 0 ? ChiSquareUpper(chi2, cells - 1) : NAN;
        if (n < 2) continue;
        const double dn = static_cast<double>(n);
        for (int bet = 1; bet <= Machine::PAYLINES; ++bet) {
            const SpinFigures& x = exact.at[static_cast<size_t>(bet)][t];
            const auto& pay = f.pay[static_cast<size_t>(bet)];
            const auto& band = f.band[static_cast<size_t>(bet)];
            const auto& mask = f.awards[static_cast<size_t>(bet)];
            double s1 = 0, s2 = 0, hit = 0;
            std::array<double, kBands> bands{};
            std::vector<double> seen(awards.size(), 0.0);
            for (size_t w = 0; w < static_cast<size_t>(kWindows); ++w) {
                const double c = static_cast<double>(counts[t][w]);
                if (c == 0) continue;
                const double p = pay[w];
                s1 += c * p;
                s2 += c * p * p;
                if (p > 0) hit += c;
                bands[band[w]] += c;
                for (uint32_t m = mask[w]; m; m &= m - 1) seen[static_cast<size_t>(__builtin_ctz(m))] += c;
            }
            const double mean = s1 / dn, var = std::max(0.0, s2 / dn - mean * mean);
            // The fourth central moment, needed for the error of the variance. It takes a second
            // walk because the mean must be known first.
            double m4 = 0;
            for (size_t w = 0; w < static_cast<size_t>(kWindows); ++w)
                if (counts[t][w]) {
                    const double d = pay[w] - mean;
                    m4 += static_cast<double>(counts[t][w]) * d * d * d * d;
                }
            m4 /= dn;
            auto add = [&](const std::string& name, double exactValue, double simulated, Interval ci, double z) {
                out.figures.push_back({name, bet, t == 1, exactValue, simulated, ci, z});
            };
            // The mean pay per bet, by the normal interval of a mean.
            const double se = std::sqrt(var / dn) / bet;
            add("rtp", x.rtp, mean / bet, {mean / bet - kZ99 * se, mean / bet + kZ99 * se},
                se > 0 ? (mean / bet - x.rtp) / se : 0);
            // The standard deviation through its variance: se(s^2) = sqrt((m4 - s^4) / n).
            const double seVar = std::sqrt(std::max(0.0, m4 - var * var) / dn);
            // The interval is made for the variance and its ends are then rooted; the lower one is
            // held at zero first. z is likewise measured on variances.
            add("sd", x.sd, std::sqrt(var),
                {std::sqrt(std::max(0.0, var - kZ99 * seVar)), std::sqrt(var + kZ99 * seVar)},
                seVar > 0 ? (var - x.sd * x.sd) / seVar : 0);
            auto share = [&](const std::string& name, double exactP, double k) {
                // z uses the error the exact share implies, not the simulated one. A share of
                // exactly 0 or 1 allows no deviation: a matching count gives 0, anything else
                // infinity, which fails the family test.
                const double z = exactP > 0 && exactP < 1 ? (k / dn - exactP) / std::sqrt(exactP * (1 - exactP) / dn)
                                                          : (k == exactP * dn ? 0 : INFINITY);
                add(name, exactP, k / dn, Wilson(k, dn, kZ99), z);
            };
            share("hit", x.hit, hit);
            share("below bet", x.below, bands[1]);
            double above = 0;
            for (int b = 2; b < kBands; ++b) above += bands[static_cast<size_t>(b)];
            share("at or above bet", x.atOrAbove, above);
            for (int b = 0; b < kBands; ++b)
                share(std::string("win ") + BandName(b), x.bands[static_cast<size_t>(b)],
                      bands[static_cast<size_t>(b)]);
            for (size_t a = 0; a < awards.size(); ++a) share("award " + awards[a].name, x.awards[a], seen[a]);
        }
    }
    const double m = static_cast<double>(out.figures.size());
    // Divides the 1 % error over all m figures, two-sided, so that a correct table rarely fails by
    // the number of tests alone. With m = 100 the limit is the 0.99995 quantile, about 3.89.
    out.familyZ = m > 0 ? NormalQuantile(1 - 0.01 / (2 * m)) : kZ99;
    for (const CheckedFigure& c : out.figures) {
        // For information only: with 99 % intervals about one figure in a hundred falls outside by
        // chance, so this count does not decide the pass.
        out.outside += !c.ci.Contains(c.exact);
        // The negated comparison counts a NaN z as outside.
        out.outsideFamily += !(std::fabs(c.z) <= out.familyZ);
        out.largestZ = std::max(out.largestZ, std::fabs(c.z));
    }
    // The two window tests take 0.005 each, 1 % between them, beside the 1 % of the figures.
    out.pass = out.outsideFamily == 0 && out.windowP[0] >= 0.005 && out.windowP[1] >= 0.005;
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return out;
}

// ---- the draws the game makes ----

namespace {
// Every draw's value by its range, and successive draws of a range as pairs.
struct DrawCounts {
    struct Span {
        int32_t lo, hi;
        std::vector<int64_t> values, pairs;
        // The previous draw from this range, less lo; -1 until there is one. Draws from other
        // ranges in between do not disturb it.
        int32_t last = -1;
    };
    std::vector<Span> spans;
    // The span used last. Repeated draws from one range skip the search; a value equal to
    // spans.size() means not found.
    size_t recent = 0;
    // Pairs need span * span counters, 10,000 at this limit, so wider ranges are tested by single
    // values only.
    static constexpr int32_t kPairSpan = 100;
    void Add(int32_t lo, int32_t hi, int32_t v) {
        if (recent >= spans.size() || spans[recent].lo != lo || spans[recent].hi != hi) {
            recent = spans.size();
            for (size_t i = 0; i < spans.size(); ++i)
                if (spans[i].lo == lo && spans[i].hi == hi) recent = i;
            if (recent == spans.size()) {
                const int64_t span = int64_t{hi} - lo;
                // Ranges are counted in one counter per value, so a very wide one is refused
                // before the memory is claimed.
                if (span > 1'000'000) throw std::logic_error("a draw from a range too wide to count");
                spans.push_back({lo, hi, std::vector<int64_t>(static_cast<size_t>(span)),
                                 span <= kPairSpan ? std::vector<int64_t>(static_cast<size_t>(span * span))
                                                   : std::vector<int64_t>{}});
            }
        }
        Span& s = spans[recent];
        // hi is exclusive: there are hi - lo counters, and v must lie in [lo, hi).
        const int32_t x = v - lo;
        ++s.values[static_cast<size_t>(x)];
        if (!s.pairs.empty()) {
            // The earlier draw picks the row and the later one the column: in a range of 5, a 2
            // followed by a 4 is cell 2 * 5 + 4 = 14. Pairs overlap, as each draw ends one and
            // begins the next.
            if (s.last >= 0) ++s.pairs[static_cast<size_t>(s.last * (hi - lo) + x)];
            s.last = x;
        }
    }
};

// The game's own source, every draw counted on the way.
class CountingRandom {
public:
    // The counts are held by pointer because PlaySession works on a copy of its source; the copy
    // must still add to the same counts.
    CountingRandom(SeededRandom source, DrawCounts* counts) : source_(source), counts_(counts) {}
    int32_t Range(int32_t lo, int32_t hi) {
        const int32_t v = source_.Range(lo, hi);
        // A range with at most one end to return has no width to count, and Add would make an
        // empty span of it. The value is passed on unchanged either way, so the session plays as
        // it would without counting.
        if (hi > lo) counts_->Add(lo, hi, v);
        return v;
    }

private:
    SeededRandom source_;
    DrawCounts* counts_;
};

void Fit(const std::vector<int64_t>& counts, double& chi2, int& df, double& p, double* largest) {
    int64_t n = 0;
    for (int64_t c : counts) n += c;
    const double e = static_cast<double>(n) / static_cast<double>(counts.size());
    chi2 = 0;
    double worst = 0;
    for (int64_t c : counts) {
        const double d = static_cast<double>(c) - e;
        chi2 += d * d / e;
        worst = std::max(worst, std::fabs(d) / e);
    }
    df = static_cast<int>(counts.size()) - 1;
    p = ChiSquareUpper(chi2, df);
    if (largest) *largest = worst;
}
}  // namespace

// Plays sessions as CheckExactFigures does, but with a counting source and no watcher, then tests
// each range of draws for even values and, in the narrow ones, for independence of successive
// draws.
DrawsResult CheckDraws(int64_t spins, uint64_t seed, int threads) {
    if (spins <= 0) throw std::invalid_argument("CheckDraws: no spins");
    const auto start = std::chrono::steady_clock::now();
    std::vector<int> bets;
    for (int b = 1; b <= Machine::PAYLINES; ++b) bets.push_back(b);
    const SpinPayTable pays(bets);
    const int64_t chunk = kDefaultChunk, sessions = (spins - 1) / chunk + 1;
    const int n = static_cast<int>(std::clamp<int64_t>(threads, 1, sessions));
    std::vector<DrawCounts> perThread(static_cast<size_t>(n));
    std::atomic<int64_t> next{0};
    auto work = [&](size_t t) {
        for (int64_t k; (k = next.fetch_add(1)) < sessions;) {
            SeededRandom source;
            source.SeedStream(seed, static_cast<uint64_t>(k));
            // The counts outlive the session, so those of all sessions a thread plays gather in
            // one place.
            CountingRandom rng(source, &perThread[t]);
            SimResult r;
            std::atomic<int64_t> done{0};
            NoWatch none;
            PlaySession(rng, pays, SessionOptions(static_cast<int>(k % Machine::PAYLINES) + 1, true),
                        std::min(chunk, spins - k * chunk), r, done, none);
        }
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < n; ++t) pool.emplace_back(work, static_cast<size_t>(t));
    work(0);
    for (auto& th : pool) th.join();

    // Keyed by the range, since threads may meet the ranges in a different order and their
    // positions in `spans` need not match.
    std::map<std::pair<int32_t, int32_t>, DrawCounts::Span> merged;
    for (const DrawCounts& d : perThread)
        for (const auto& s : d.spans) {
            // The first thread's span is copied whole; later ones are added cell by cell. Sizes
            // agree because they follow from lo and hi alone.
            auto [it, added] = merged.emplace(std::make_pair(s.lo, s.hi), s);
            if (added) continue;
            for (size_t i = 0; i < s.values.size(); ++i) it->second.values[i] += s.values[i];
            for (size_t i = 0; i < s.pairs.size(); ++i) it->second.pairs[i] += s.pairs[i];
        }
    DrawsResult out;
    out.spins = spins;
    out.seed = seed;
    for (const auto& [key, s] : merged) {
        DrawSpan d;
        d.lo = s.lo;
        d.hi = s.hi;
        for (int64_t c : s.values) d.draws += c;
        Fit(s.values, d.chi2, d.df, d.p, &d.largestDeviation);
        if (!s.pairs.empty()) {
            d.pairs = true;
            Fit(s.pairs, d.pairChi2, d.pairDf, d.pairP, nullptr);
        }
        out.spans.push_back(d);
    }
    // The widest last: percent draws, the strips, the run lengths, the per-mille draws.
    std::stable_sort(out.spans.begin(), out.spans.end(),
                     [](const DrawSpan& a, const DrawSpan& b) { return int64_t{a.hi} - a.lo < int64_t{b.hi} - b.lo; });
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return out;
}

}  // namespace machine_math
