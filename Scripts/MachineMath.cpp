#include "Scripts/MachineMath.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "Scripts/Game.h"
#include "platform/Platform.h"

namespace machine_math {

// ---- enumeration ----

int32_t EnumeratingRandom::Range(int32_t lo, int32_t hi) {
    if (hi <= lo) return lo;
    if (depth_ < path_.size()) {
        const Draw& d = path_[depth_];
        // The code walked must draw the same way again given the same earlier draws.
        if (d.lo != lo || d.hi != hi) throw std::logic_error("EnumeratingRandom: the draws do not replay");
    } else {
        path_.push_back(Draw{lo, hi, lo});
    }
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo);
    if (denominator_ > UINT64_MAX / span) throw std::overflow_error("EnumeratingRandom: path too improbable");
    denominator_ *= span;
    return path_[depth_++].value;
}

bool EnumeratingRandom::Advance() {
    ++paths_;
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
// Installs a platform for a scope, restoring the one before.
class PlatformScope {
public:
    explicit PlatformScope(Platform* p) : previous_(InstallPlatform(p)) {}
    ~PlatformScope() { InstallPlatform(previous_); }
    PlatformScope(const PlatformScope&) = delete;
    PlatformScope& operator=(const PlatformScope&) = delete;

private:
    Platform* previous_;
};
}  // namespace

namespace {
// The distribution of one stop: paths counted exactly per probability, summed at the end.
class StopCounter {
public:
    void Add(int32_t index, uint64_t denominator) {
        if (index < 0 || index >= kStops) throw std::logic_error("a stop index outside the strip");
        auto& counts = counts_[static_cast<size_t>(index)];
        for (auto& c : counts)
            if (c.denominator == denominator) {
                ++c.n;
                return;
            }
        counts.push_back({denominator, 1});
    }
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

StopDistribution EnumerateStops(Game& g, bool lucky) {
    StopDistribution d;
    EnumeratingRandom e;
    Platform p = Ctx();
    p.random = &e;
    PlatformScope scope(&p);
    auto walk = [&](int32_t reel, std::array<double, kStops>& out) {
        StopCounter counter;
        int32_t index = 0;
        e.ForEachPath([&] { index = g.ChooseStop(reel, lucky); }, [&](double) { counter.Add(index, e.denominator()); });
        counter.Into(out);
    };
    walk(0, d.left);
    walk(1, d.middle);
    const int32_t keep = g._reelIndex[0];
    for (int i0 = 0; i0 < kStops; ++i0) {
        g._reelIndex[0] = i0;
        walk(2, d.right[static_cast<size_t>(i0)]);
    }
    g._reelIndex[0] = keep;
    d.paths = e.paths();
    return d;
}

int SpinKind(const Game& g) {
    int k = 100;
    for (int32_t t : g._winType) k = std::min<int>(k, t);
    return k >= 1 && k <= 6 ? k : 0;
}

std::vector<ParRow> ComputePar() {
    Game g;
    g.BuildTables();
    const StopDistribution dist[2] = {EnumerateStops(g, false), EnumerateStops(g, true)};
    struct Acc {
        double pay = 0, pay2 = 0, hit = 0;
        std::array<double, 7> kinds{};
    };
    Acc acc[10][2];
    for (int i0 = 0; i0 < kStops; ++i0)
        for (int i1 = 0; i1 < kStops; ++i1)
            for (int i2 = 0; i2 < kStops; ++i2) {
                const double w[2] = {dist[0].P(i0, i1, i2), dist[1].P(i0, i1, i2)};
                Window win;
                win[0] = Game::WindowOf(g.REEL[0], i0);
                win[1] = Game::WindowOf(g.REEL[1], i1);
                win[2] = Game::WindowOf(g.REEL[2], i2);
                for (int bet = 1; bet <= 9; ++bet) {
                    g._win = 0;
                    g._winPayline = {};
                    g.GetWin(win, bet);
                    const double pay = g._win;
                    const int kind = SpinKind(g);
                    for (int t = 0; t < 2; ++t) {
                        Acc& a = acc[bet][t];
                        a.pay += w[t] * pay;
                        a.pay2 += w[t] * pay * pay;
                        if (pay > 0) a.hit += w[t];
                        a.kinds[static_cast<size_t>(kind)] += w[t];
                    }
                }
            }
    std::vector<ParRow> rows;
    for (int bet = 1; bet <= 9; ++bet)
        for (int t = 0; t < 2; ++t) {
            const Acc& a = acc[bet][t];
            ParRow r;
            r.bet = bet;
            r.lucky = t == 1;
            r.ev = a.pay;
            r.rtp = a.pay / bet;
            r.hit = a.hit;
            r.sd = std::sqrt(std::max(0.0, a.pay2 - a.pay * a.pay));
            r.kinds = a.kinds;
            r.kinds[0] = 0;
            rows.push_back(r);
        }
    return rows;
}

const ParRow* FindRow(const std::vector<ParRow>& rows, int bet, bool lucky) {
    for (const ParRow& r : rows)
        if (r.bet == bet && r.lucky == lucky) return &r;
    return nullptr;
}

// ---- simulation ----

double RtpStat::Rtp() const { return bet > 0 ? static_cast<double>(pay) / static_cast<double>(bet) : NAN; }

Interval RtpStat::Ci(double z) const {
    if (n < 2 || bet <= 0) return {NAN, NAN};
    // Ratio estimator R = sum pay / sum bet; its variance from the residuals pay - R bet.
    const double R = Rtp(), dn = static_cast<double>(n);
    const double ss = static_cast<double>(pay2) - 2 * R * static_cast<double>(payBet) + R * R * static_cast<double>(bet2);
    const double meanBet = static_cast<double>(bet) / dn;
    const double se = std::sqrt(std::max(0.0, ss) / (dn - 1) / dn) / meanBet;
    return {R - z * se, R + z * se};
}

SimResult Simulate(const SimOptions& opt, const std::vector<ParRow>* par) {
    SimResult r;
    r.options = opt;
    SeededRandom rng(opt.seed);
    Platform p;
    p.random = &rng;
    PlatformScope scope(&p);

    Game g;
    g.BuildTables();
    g._credit = Game::CREDITS;
    g._bet = opt.maxBet ? 9 : opt.bet;
    g._spinCount = 0;
    g._luckyTimer = 0;
    const int64_t need = opt.maxBet ? 1 : opt.bet;
    double now = 0, hourlyAt = kHourlyFirst, dailyAt = kDailyFirst;
    int64_t streak = 0;

    const auto start = std::chrono::steady_clock::now();
    for (int64_t i = 0; i < opt.spins; ++i) {
        if (g._credit < need) {
            ++r.ranOut;
            if (!opt.bonuses) {
                r.resetCredits += Game::CREDITS - g._credit;
                g._credit = Game::CREDITS;
            } else {
                // Broke: collect whatever is due; with nothing due, wait for the next one.
                for (;;) {
                    if (now >= hourlyAt) {
                        g._credit += Game::HOURLY_REWARD;
                        r.bonusCredits += Game::HOURLY_REWARD;
                        ++r.hourlyTaken;
                        hourlyAt = now + kHourlyEvery;
                    }
                    if (now >= dailyAt) {
                        g._credit += Game::DAILY_REWARD;
                        r.bonusCredits += Game::DAILY_REWARD;
                        ++r.dailyTaken;
                        dailyAt = now + kDailyEvery;
                    }
                    if (g._credit >= need) break;
                    const double next = std::min(hourlyAt, dailyAt);
                    r.waitSeconds += next - now;
                    now = next;
                }
            }
        }
        if (opt.maxBet) g._bet = static_cast<int32_t>(std::min<int64_t>(9, g._credit));
        // A spin is lucky when a run was under way or DecideLucky starts one (it leaves the
        // rest of the run, at least six spins, on the timer).
        const bool wasLucky = g._luckyTimer > 0;
        g.TakeBetAndDraw();
        const bool lucky = wasLucky || g._luckyTimer > 0;
        const int32_t pay = g._win;
        const int32_t bet = g._bet;
        g._credit += pay;  // what UpdateResult does once the reels have stopped
        g.isSpinning = false;
        now += kSecondsPerSpin;

        (lucky ? r.lucky : r.ordinary).Add(pay, bet);
        ++r.mix[static_cast<size_t>(bet)][lucky ? 1 : 0];
        if (pay > 0) {
            ++r.hits;
            streak = 0;
        } else if (++streak > r.longestLosingStreak) {
            r.longestLosingStreak = streak;
        }
    }
    r.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.all = r.ordinary;
    r.all.Merge(r.lucky);
    r.spinsPerSecond = r.wallSeconds > 0 ? static_cast<double>(opt.spins) / r.wallSeconds : 0;
    r.playSeconds = static_cast<double>(opt.spins) * kSecondsPerSpin;
    r.finalCredits = g._credit;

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
    return r;
}

// ---- command line ----

namespace {
bool ParseUnsigned(const std::string& s, uint64_t hi, uint64_t& out) {
    if (s.empty() || s.size() > 20) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(s.c_str(), &end, 10);
    if (errno == ERANGE || *end != '\0' || v > hi) return false;
    out = v;
    return true;
}
}  // namespace

std::optional<ParOptions> ParseParArgs(const std::vector<std::string>& args, std::string& error) {
    ParOptions o;
    for (const std::string& a : args) {
        if (a == "--json") {
            o.json = true;
        } else {
            error = "par takes only --json, got '" + a + "'";
            return std::nullopt;
        }
    }
    return o;
}

std::optional<SimOptions> ParseSimulateArgs(const std::vector<std::string>& args, std::string& error) {
    SimOptions o;
    bool spins = false, seed = false, bet = false;
    auto once = [&error](bool& seen, const std::string& name) {
        if (seen) {
            error = name + " given twice";
            return false;
        }
        seen = true;
        return true;
    };
    bool json = false, maxBet = false, bonuses = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool takesValue = a == "--spins" || a == "--seed" || a == "--bet";
        if (takesValue && i + 1 >= args.size()) {
            error = a + " needs a value";
            return std::nullopt;
        }
        uint64_t v = 0;
        if (a == "--spins") {
            if (!once(spins, a)) return std::nullopt;
            const std::string& s = args[++i];
            if (!ParseUnsigned(s, static_cast<uint64_t>(kMaxSpins), v) || v == 0) {
                error = "--spins wants a whole number from 1 to " + std::to_string(kMaxSpins) + ", got '" + s + "'";
                return std::nullopt;
            }
            o.spins = static_cast<int64_t>(v);
        } else if (a == "--seed") {
            if (!once(seed, a)) return std::nullopt;
            const std::string& s = args[++i];
            if (!ParseUnsigned(s, UINT64_MAX, v)) {
                error = "--seed wants a whole number from 0 to 18446744073709551615, got '" + s + "'";
                return std::nullopt;
            }
            o.seed = v;
        } else if (a == "--bet") {
            if (!once(bet, a)) return std::nullopt;
            const std::string& s = args[++i];
            if (!ParseUnsigned(s, 9, v) || v < 1) {
                error = "--bet wants a whole number from 1 to 9, got '" + s + "'";
                return std::nullopt;
            }
            o.bet = static_cast<int>(v);
        } else if (a == "--max-bet") {
            if (!once(maxBet, a)) return std::nullopt;
            o.maxBet = true;
        } else if (a == "--bonuses") {
            if (!once(bonuses, a)) return std::nullopt;
            o.bonuses = true;
        } else if (a == "--json") {
            if (!once(json, a)) return std::nullopt;
            o.json = true;
        } else {
            error = "unknown simulate option '" + a + "'";
            return std::nullopt;
        }
    }
    if (!spins) {
        error = "simulate needs --spins N";
        return std::nullopt;
    }
    if (bet && maxBet) {
        error = "--bet and --max-bet exclude each other";
        return std::nullopt;
    }
    return o;
}

namespace {
void Append(std::string& out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string& out, const char* fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    const int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n > 0) out.append(buf, static_cast<size_t>(std::min<int>(n, static_cast<int>(sizeof buf) - 1)));
}
// A JSON number, or null for a figure that does not exist (no spins of that kind).
std::string Num(double v) {
    if (!std::isfinite(v)) return "null";
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.12g", v);
    return buf;
}
std::string Pair(const Interval& i) {
    std::string out = "[";
    out += Num(i.lo);
    out += ", ";
    out += Num(i.hi);
    out += "]";
    return out;
}
}  // namespace

std::string FormatPar(const std::vector<ParRow>& rows, bool json) {
    std::string out;
    if (json) {
        out += "{\"rows\": [";
        for (size_t i = 0; i < rows.size(); ++i) {
            const ParRow& r = rows[i];
            Append(out, "%s{\"bet\": %d, \"spin\": \"%s\", \"ev\": %s, \"rtp\": %s, \"hit\": %s, \"sd\": %s, \"kinds\": {",
                   i ? ", " : "", r.bet, r.lucky ? "lucky" : "ordinary", Num(r.ev).c_str(), Num(r.rtp).c_str(),
                   Num(r.hit).c_str(), Num(r.sd).c_str());
            for (int k = 1; k <= 6; ++k)
                Append(out, "%s\"%d\": %s", k > 1 ? ", " : "", k, Num(r.kinds[static_cast<size_t>(k)]).c_str());
            out += "}}";
        }
        out += "]}\n";
        return out;
    }
    out +=
        "Exact figures per spin: every path of the stop draws (Game::ChooseStop), 26^3 windows through Game::GetWin.\n"
        "kind of a spin = smallest kind among its bet lines: 1 three wilds, 2..5 three of symbol 2..5, 6 mixed\n\n";
    Append(out, "%3s  %-8s  %12s  %10s  %10s  %10s  %11s  %11s  %11s  %11s  %11s  %11s\n", "bet", "spin", "ev", "rtp",
           "hit", "sd", "P(kind 1)", "P(kind 2)", "P(kind 3)", "P(kind 4)", "P(kind 5)", "P(kind 6)");
    for (const ParRow& r : rows) {
        Append(out, "%3d  %-8s  %12.8g  %10.8f  %10.8f  %10.6g", r.bet, r.lucky ? "lucky" : "ordinary", r.ev, r.rtp,
               r.hit, r.sd);
        for (int k = 1; k <= 6; ++k) Append(out, "  %11.6e", r.kinds[static_cast<size_t>(k)]);
        out += "\n";
    }
    return out;
}

std::string FormatSimulation(const SimResult& r, bool json) {
    const SimOptions& o = r.options;
    const double n = static_cast<double>(r.all.n);
    const double hit = n > 0 ? static_cast<double>(r.hits) / n : NAN;
    const double luckyShare = n > 0 ? static_cast<double>(r.lucky.n) / n : NAN;
    std::string bet = o.maxBet ? "max" : std::to_string(o.bet);
    std::string out;
    if (json) {
        auto part = [](const RtpStat& s) {
            return "{\"spins\": " + std::to_string(s.n) + ", \"rtp\": " + Num(s.Rtp()) + ", \"ci95\": " + Pair(s.Ci(kZ95)) +
                   ", \"ci99\": " + Pair(s.Ci(kZ99)) + "}";
        };
        out += "{\"spins\": " + std::to_string(o.spins) + ", \"seed\": " + std::to_string(o.seed) + ", \"bet\": " +
               (o.maxBet ? std::string("\"max\"") : bet) + ", \"bonuses\": " + (o.bonuses ? "true" : "false") +
               ", \"rtp\": " + Num(r.all.Rtp()) + ", \"ci95\": " + Pair(r.all.Ci(kZ95)) + ", \"ci99\": " +
               Pair(r.all.Ci(kZ99)) + ", \"ordinary\": " + part(r.ordinary) + ", \"lucky\": " + part(r.lucky) +
               ", \"par_rtp\": " + Num(r.parRtp) + ", \"par_z\": " + Num(r.parZ) + ", \"hit\": " + Num(hit) +
               ", \"lucky_share\": " + Num(luckyShare) + ", \"longest_losing_streak\": " +
               std::to_string(r.longestLosingStreak) + ", \"ran_out\": " + std::to_string(r.ranOut) +
               ", \"hourly_bonuses\": " + std::to_string(r.hourlyTaken) + ", \"daily_bonuses\": " +
               std::to_string(r.dailyTaken) + ", \"bonus_credits\": " + std::to_string(r.bonusCredits) +
               ", \"play_hours\": " + Num(r.playSeconds / 3600) + ", \"wait_hours\": " + Num(r.waitSeconds / 3600) +
               ", \"final_credits\": " + std::to_string(r.finalCredits) + ", \"seconds\": " + Num(r.wallSeconds) +
               ", \"spins_per_second\": " + Num(r.spinsPerSecond) + "}\n";
        return out;
    }
    auto line = [&out](const char* name, const RtpStat& s) {
        const Interval a = s.Ci(kZ95), b = s.Ci(kZ99);
        Append(out, "%-9s %12lld spins  rtp %.6f  95%% [%.6f, %.6f]  99%% [%.6f, %.6f]\n", name,
               static_cast<long long>(s.n), s.Rtp(), a.lo, a.hi, b.lo, b.hi);
    };
    Append(out, "%lld spins, seed %llu, bet %s%s\n", static_cast<long long>(o.spins),
           static_cast<unsigned long long>(o.seed), bet.c_str(), o.bonuses ? ", bonuses when broke" : "");
    line("all", r.all);
    line("ordinary", r.ordinary);
    line("lucky", r.lucky);
    if (std::isfinite(r.parRtp))
        Append(out, "par for this mix of spins: rtp %.6f (simulation off by %+.2f sd)\n", r.parRtp, r.parZ);
    Append(out, "hit frequency %.6f, lucky share %.6f, longest losing streak %lld\n", hit, luckyShare,
           static_cast<long long>(r.longestLosingStreak));
    if (o.bonuses)
        Append(out,
               "credits ran out %lld times: %lld hourly and %lld daily bonuses taken (%lld credits), "
               "%.1f h of play, %.1f h waiting for a bonus\n",
               static_cast<long long>(r.ranOut), static_cast<long long>(r.hourlyTaken),
               static_cast<long long>(r.dailyTaken), static_cast<long long>(r.bonusCredits), r.playSeconds / 3600,
               r.waitSeconds / 3600);
    else
        Append(out, "credits ran out %lld times (each time set back to %d)\n", static_cast<long long>(r.ranOut),
               Game::CREDITS);
    Append(out, "final credits %lld; %.3f s, %.3g spins per second\n", static_cast<long long>(r.finalCredits),
           r.wallSeconds, r.spinsPerSecond);
    return out;
}

}  // namespace machine_math
