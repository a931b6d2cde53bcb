// The draws behind the reels: stop indexes drawn by the game against their exact distribution,
// SeededRandom's [lo, hi) mapping against uniformity, and successive draws against each other.
// Goodness-of-fit tests at the 99 % level with fixed seeds, so every run sees the same draws.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "Scripts/Game.h"
#include "Scripts/MachineMath.h"
#include "Scripts/MachineMathReport.h"
#include "platform/Platform.h"
#include "platform/Random.h"

namespace {
using machine_math::kStops;

struct ChiSquare {
    double stat = 0;
    // Starts at -1 because the counts must add up to n, which leaves one cell fewer free: 26
    // reachable cells give 25 degrees of freedom.
    int df = -1;
    double p = 1;
};
// Observed counts against expected probabilities; cells the distribution never reaches must
// stay empty and count for nothing.
ChiSquare Fit(const std::vector<int64_t>& observed, const std::vector<double>& prob) {
    int64_t n = 0;
    for (int64_t o : observed) n += o;
    ChiSquare c;
    for (size_t i = 0; i < observed.size(); ++i) {
        if (prob[i] <= 0) {
            // An expected count of 0 would divide by zero below, so the cell is checked on its own
            // and left out of both the sum and the degrees of freedom.
            EXPECT_EQ(observed[i], 0) << "cell " << i << " cannot be reached";
            continue;
        }
        // Each cell adds its squared deviation relative to the expected count: 110 seen where 100
        // are expected adds 10 * 10 / 100 = 1.
        const double e = prob[i] * static_cast<double>(n);
        const double d = static_cast<double>(observed[i]) - e;
        c.stat += d * d / e;
        ++c.df;
    }
    // The upper tail is the chance of a statistic at least this large if the distribution is
    // right, so a small p means a bad fit.
    c.p = machine_math::ChiSquareUpper(c.stat, c.df);
    return c;
}

// Installs its own platform for its lifetime and puts the previous one back on destruction, so
// instances must end in reverse order of creation. A copy's p.random would still point at the
// first object's generator, so do not copy it.
struct GamePlatform {
    SeededRandom random;
    Platform p;
    Platform* previous;
    explicit GamePlatform(uint64_t seed) : random(seed) {
        p.random = &random;
        previous = InstallPlatform(&p);
    }
    ~GamePlatform() { InstallPlatform(previous); }
    // The stops of one spin as the game draws them: through Random&, on the platform's source.
    Stops ChooseStops(bool lucky) {
        Random& draws = *p.random;
        Stops s{};
        // The left reel must be drawn first: its stop is passed along for the later reels, and the
        // right one depends on it. For the left reel itself s[0] is still 0.
        for (int32_t r = 0; r < 3; ++r) s[static_cast<size_t>(r)] = Machine::ChooseStop(draws, r, lucky, s[0]);
        return s;
    }
};
}  // namespace

// Checks the p-value function that the fits below rely on. The degrees of freedom match tables
// used here: 25 for 26 stops, 99 for 100 values, 675 for 26 * 26 pairs of stops.
TEST(ChiSquareTest, PValuesMatchKnownQuantiles) {
    // 99 % points of the chi-square distribution.
    struct Case {
        int df;
        double x;
    } cases[] = {{1, 6.634897}, {25, 44.314105}, {99, 134.642}, {675, 763.41}};
    for (auto c : cases) EXPECT_NEAR(machine_math::ChiSquareUpper(c.x, c.df), 0.01, 0.0005) << "df " << c.df;
}

TEST(RngTest, StopIndexesFollowTheExactDistribution) {
    for (bool lucky : {false, true}) {
        SCOPED_TRACE(lucky ? "lucky" : "ordinary");
        const auto exact = machine_math::EnumerateStops(lucky);
        GamePlatform platform(lucky ? 2024 : 1999);
        const int spins = 1'000'000;
        std::vector<int64_t> left(kStops), middle(kStops), leftMiddle(kStops * kStops), leftRight(kStops * kStops);
        for (int i = 0; i < spins; ++i) {
            const Stops s = platform.ChooseStops(lucky);
            const int i0 = s[0], i1 = s[1], i2 = s[2];
            // The stops index the count vectors just below, so a stop out of range has to end the
            // test here.
            ASSERT_TRUE(i0 >= 0 && i0 < kStops && i1 >= 0 && i1 < kStops && i2 >= 0 && i2 < kStops);
            ++left[static_cast<size_t>(i0)];
            ++middle[static_cast<size_t>(i1)];
            // A pair is flattened with the left stop as the row: with 26 stops, (2, 3) lands in
            // cell 2 * 26 + 3 = 55. The expected probabilities below are pushed in the same order.
            ++leftMiddle[static_cast<size_t>(i0 * kStops + i1)];
            ++leftRight[static_cast<size_t>(i0 * kStops + i2)];
        }
        std::vector<double> pl(exact.left.begin(), exact.left.end()), pm(exact.middle.begin(), exact.middle.end());
        std::vector<double> plm, plr;
        for (int a = 0; a < kStops; ++a)
            for (int b = 0; b < kStops; ++b) {
                plm.push_back(exact.left[static_cast<size_t>(a)] * exact.middle[static_cast<size_t>(b)]);
                // Row a of exact.right holds the right reel's probabilities given left stop a, so
                // the product is the chance of the pair.
                plr.push_back(exact.left[static_cast<size_t>(a)] *
                              exact.right[static_cast<size_t>(a)][static_cast<size_t>(b)]);
            }
        struct Check {
            const char* what;
            const std::vector<int64_t>& observed;
            const std::vector<double>& prob;
        } checks[] = {{"left reel", left, pl},
                      {"middle reel", middle, pm},
                      {"left and middle together (independent reels)", leftMiddle, plm},
                      {"right reel with the left one it depends on", leftRight, plr}};
        for (const Check& c : checks) {
            const ChiSquare x = Fit(c.observed, c.prob);
            // Even a correct generator misses this threshold for about one seed in a hundred. The
            // fixed seeds make the result repeatable, but a new seed or a changed order of draws
            // can fail by chance.
            EXPECT_GT(x.p, 0.01) << c.what << ": chi-square " << x.stat << " on " << x.df << " degrees of freedom";
        }
    }
}

namespace {
// Counts of one binning of draws, with each bin's exact share of the span.
struct Binning {
    const char* name;
    std::function<size_t(uint32_t)> bin;  // of the offset v - lo
    std::vector<double> share;
};

// Bins of the offsets [0, span): k contiguous bands and the residues modulo m.
std::vector<Binning> BinningsOf(uint64_t span) {
    std::vector<Binning> out;
    if (span <= 1000) {
        out.push_back({"each value", [](uint32_t v) { return static_cast<size_t>(v); },
                       std::vector<double>(span, 1.0 / static_cast<double>(span))});
        return out;
    }
    // The product with k needs 64 bits, since an offset can be close to 2^32.
    constexpr uint64_t k = 64;
    Binning bands{"contiguous bands", [span](uint32_t v) { return static_cast<size_t>(uint64_t{v} * k / span); }, {}};
    for (uint64_t j = 0; j < k; ++j) {
        // Offsets v with floor(v k / span) = j: from ceil(j span / k) to ceil((j + 1) span / k).
        const uint64_t a = (j * span + k - 1) / k, b = ((j + 1) * span + k - 1) / k;
        // Bands can differ in size by one, so the share is computed from the real bounds: for span
        // 2^32 - 1 the first band holds 2^26 offsets and the last 2^26 - 1.
        bands.share.push_back(static_cast<double>(b - a) / static_cast<double>(span));
    }
    out.push_back(bands);
    // The order is relied on by index: the bands are entry 0, then mod 2, mod 3 and mod 7 are
    // entries 1 to 3.
    for (uint32_t m : {2u, 3u, 7u}) {
        Binning res{m == 2   ? "residues mod 2"
                    : m == 3 ? "residues mod 3"
                             : "residues mod 7",
                    [m](uint32_t v) { return static_cast<size_t>(v % m); },
                    {}};
        // Residue j occurs (span - 1 - j) / m + 1 times below span. For span 10 and m 3 that gives
        // 4, 3 and 3, which add up to 10.
        for (uint32_t j = 0; j < m; ++j)
            res.share.push_back(static_cast<double>((span - 1 - j) / m + 1) / static_cast<double>(span));
        out.push_back(res);
    }
    return out;
}

// Chi-square p-values of n draws of offsets, one per binning.
std::vector<ChiSquare> FitOffsets(uint64_t span, int64_t n, const std::function<uint32_t()>& draw) {
    auto binnings = BinningsOf(span);
    std::vector<std::vector<int64_t>> counts;
    for (auto& b : binnings) counts.emplace_back(b.share.size());
    for (int64_t i = 0; i < n; ++i) {
        const uint32_t v = draw();
        // Every binning counts the same draw, so the resulting p-values are not independent of
        // each other.
        for (size_t k = 0; k < binnings.size(); ++k) ++counts[k][binnings[k].bin(v)];
    }
    std::vector<ChiSquare> out;
    for (size_t k = 0; k < binnings.size(); ++k) out.push_back(Fit(counts[k], binnings[k].share));
    return out;
}
}  // namespace

TEST(RngTest, RangeIsUniformOverEverySpanWithoutModuloBias) {
    struct Case {
        int32_t lo, hi;
    } cases[] = {
        {0, 2},
        {0, 3},
        {0, 26},
        {2, 25},
        {0, 100},
        {7, 12},
        {0, 1000},
        {-500, 500},
        {INT32_MIN, 1 << 30},                 // span 3 * 2^30: modulo reduction would favour a third of it twice
        {INT32_MIN, INT32_MIN + 2147483653},  // span 2^31 + 5
        {INT32_MIN, INT32_MAX},               // span 2^32 - 1
    };
    uint64_t seed = 77;
    for (const Case& c : cases) {
        // Widened before subtracting: INT32_MAX - INT32_MIN is 4294967295, which overflows
        // int32_t.
        const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(c.hi) - c.lo);
        SCOPED_TRACE("Range(" + std::to_string(c.lo) + ", " + std::to_string(c.hi) + ")");
        // Each case takes the next seed, so inserting one changes the draws of those after it.
        SeededRandom r(seed++);
        bool inside = true;
        // Small spans get at least 400 expected draws per value: span 100 uses the floor of
        // 200,000, span 1000 needs 400,000.
        const int64_t n = span <= 1000 ? std::max<int64_t>(200'000, static_cast<int64_t>(span) * 400) : 1'000'000;
        const auto fits = FitOffsets(span, n, [&] {
            const int32_t v = r.Range(c.lo, c.hi);
            inside = inside && v >= c.lo && v < c.hi;
            return static_cast<uint32_t>(static_cast<int64_t>(v) - c.lo);
        });
        EXPECT_TRUE(inside) << "a draw fell outside [lo, hi)";
        const auto names = BinningsOf(span);
        for (size_t k = 0; k < fits.size(); ++k)
            EXPECT_GT(fits[k].p, 0.01) << names[k].name << ": chi-square " << fits[k].stat << " on " << fits[k].df
                                       << " degrees of freedom";
    }
}

TEST(RngTest, TheUniformityCheckCatchesTheBiasedMappings) {
    // The same check, at the same number of draws, rejects the two usual shortcuts.
    const uint64_t span = 3ULL << 30;
    SeededRandom r(5);
    // Of the 2^32 raw values, those from 3 * 2^30 up wrap onto the offsets below 2^30: 5 and 3 *
    // 2^30 + 5 both give 5. That third takes half the draws, which the bands at entry 0 detect.
    const auto modulo = FitOffsets(span, 1'000'000, [&] { return static_cast<uint32_t>(r.Next32() % span); });
    EXPECT_LT(modulo[0].p, 1e-9) << "modulo reduction: its low third comes up twice as often";
    // This maps x to floor(3x / 4): 0, 1, 2, 3 become 0, 0, 1, 2, so multiples of 3 come up twice.
    // The excess is spread evenly over the bands, so the mod 3 residues at entry 2 are what reveal
    // it.
    const auto shift = FitOffsets(span, 1'000'000,
                                  [&] { return static_cast<uint32_t>((uint64_t{r.Next32()} * span) >> 32); });
    EXPECT_LT(shift[2].p, 1e-9) << "multiply-shift without rejection: every third value twice as often";
}

namespace {
// Lag-1 autocorrelation of a sequence, scaled by sqrt(n): about standard normal when independent.
double Lag1Z(const std::vector<double>& x) {
    const double n = static_cast<double>(x.size());
    double mean = 0;
    for (double v : x) mean += v;
    mean /= n;
    double num = 0, den = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        const double d = x[i] - mean;
        den += d * d;
        // The last value has no successor. For 0, 1, 0, 1 the sums are num -0.75 and den 1, so the
        // result is -0.75 * 2 = -1.5.
        if (i + 1 < x.size()) num += d * (x[i + 1] - mean);
    }
    return num / den * std::sqrt(n);
}
}  // namespace

TEST(RngTest, SuccessiveDrawsAreUncorrelated) {
    const size_t n = 1'000'000;
    SeededRandom r(31337);
    // The stop cases draw whole spins, so lag 1 there compares one spin with the next, not one
    // reel with another.
    GamePlatform platform(4242);
    struct Case {
        const char* what;
        std::function<double()> next;
    } cases[] = {
        {"Range(0, 100)", [&] { return r.Range(0, 100); }},
        {"Range(0, 2)", [&] { return r.Range(0, 2); }},
        {"Range(INT32_MIN, INT32_MAX)", [&] { return r.Range(INT32_MIN, INT32_MAX); }},
        {"left stop of successive spins", [&] { return platform.ChooseStops(false)[0]; }},
        {"right stop of successive spins", [&] { return platform.ChooseStops(false)[2]; }},
    };
    for (const Case& c : cases) {
        std::vector<double> x(n);
        for (double& v : x) v = c.next();
        const double z = Lag1Z(x);
        // 2.5758 is the two-sided 1 % point of the standard normal; with a million draws it allows
        // a correlation of about 0.0026 either way.
        EXPECT_LT(std::fabs(z), 2.5758) << c.what << ": lag-1 correlation " << z / std::sqrt(static_cast<double>(n));
    }
}
