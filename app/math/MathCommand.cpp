// The command line of velmora-math: eval, par and simulate, their arguments and their reports.
#include "app/math/MathCommand.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <unistd.h>

#include "app/math/MathMpi.h"
#include "app/math/MathReport.h"

#include "Scripts/Machine.h"

namespace machine_math {

// hardware_concurrency may return 0 when the count is unknown, which becomes one thread. The upper
// limit is applied while the value is still unsigned, so the cast to int gets a number no larger
// than kMaxThreads.
int DefaultThreads() {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(std::min<unsigned>(n, kMaxThreads));
}

// The digit check comes before strtoull because strtoull alone would skip leading spaces and
// accept a sign, turning "-1" into 18446744073709551615. That largest value has 20 digits, hence
// the length limit; 99999999999999999999 is also 20 long and is caught by ERANGE. `out` is written
// only on success.
bool ParseWhole(const std::string& s, uint64_t hi, uint64_t& out) {
    if (s.empty() || s.size() > 20) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    // strtoull sets errno on overflow but does not reset it, so an ERANGE left by an earlier call
    // would reject a good number.
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(s.c_str(), &end, 10);
    if (errno == ERANGE || *end != '\0' || v > hi) return false;
    out = v;
    return true;
}

// `error` is written only when nullopt is returned. A repeated --json is accepted here, while
// simulate refuses one.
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

// One pass reads the options in whatever order they come and stops at the first error. Checks that
// involve two options, and defaults that depend on whether an option was given, wait until the
// loop is over.
std::optional<SimCommand> ParseSimulateArgs(const std::vector<std::string>& args, std::string& error,
                                            int defaultThreads, int ranks) {
    SimCommand c;
    SimOptions& o = c.options;
    // These flags record that an option was given, which the value in `o` cannot tell once it has
    // a default. They serve the duplicate check and the rules after the loop.
    bool spins = false, seed = false, bet = false, threads = false, chunk = false;
    // Marks an option as seen; on the second sight it fills `error` and returns false, and the
    // caller gives up.
    auto once = [&error](bool& seen, const std::string& name) {
        if (seen) {
            error = name + " given twice";
            return false;
        }
        seen = true;
        return true;
    };
    bool json = false, maxBet = false, bonuses = false, progress = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Checking here for a following argument is what keeps each args[++i] below inside the
        // vector. The next argument is taken as the value whatever it looks like: in "--spins
        // --json", "--json" is read as the number and refused.
        const bool takesValue = a == "--spins" || a == "--seed" || a == "--bet" || a == "--threads" || a == "--chunk";
        if (takesValue && i + 1 >= args.size()) {
            error = a + " needs a value";
            return std::nullopt;
        }
        uint64_t v = 0;
        if (a == "--spins") {
            if (!once(spins, a)) return std::nullopt;
            const std::string& s = args[++i];
            // This is the limit for a run split into sessions. The limit for one stream has to
            // wait until the threads and the chunk are known.
            if (!ParseWhole(s, static_cast<uint64_t>(kMaxRunSpins), v) || v == 0) {
                error = "--spins wants a whole number from 1 to " + std::to_string(kMaxRunSpins) + ", got '" + s + "'";
                return std::nullopt;
            }
            o.spins = static_cast<int64_t>(v);
        } else if (a == "--seed") {
            if (!once(seed, a)) return std::nullopt;
            const std::string& s = args[++i];
            // Zero is a valid seed, and the upper limit is the whole range of uint64_t, so only
            // form and overflow can fail.
            if (!ParseWhole(s, UINT64_MAX, v)) {
                error = "--seed wants a whole number from 0 to 18446744073709551615, got '" + s + "'";
                return std::nullopt;
            }
            o.seed = v;
        } else if (a == "--bet") {
            if (!once(bet, a)) return std::nullopt;
            const std::string& s = args[++i];
            if (!ParseWhole(s, 9, v) || v < 1) {
                error = "--bet wants a whole number from 1 to 9, got '" + s + "'";
                return std::nullopt;
            }
            o.bet = static_cast<int>(v);
        } else if (a == "--threads") {
            if (!once(threads, a)) return std::nullopt;
            const std::string& s = args[++i];
            if (!ParseWhole(s, kMaxThreads, v) || v < 1) {
                error = "--threads wants a whole number from 1 to " + std::to_string(kMaxThreads) + ", got '" + s + "'";
                return std::nullopt;
            }
            o.threads = static_cast<int>(v);
        } else if (a == "--chunk") {
            if (!once(chunk, a)) return std::nullopt;
            const std::string& s = args[++i];
            if (!ParseWhole(s, static_cast<uint64_t>(kMaxSpins), v) || v == 0) {
                error = "--chunk wants a whole number from 1 to " + std::to_string(kMaxSpins) + ", got '" + s + "'";
                return std::nullopt;
            }
            o.chunk = static_cast<int64_t>(v);
        } else if (a == "--max-bet") {
            if (!once(maxBet, a)) return std::nullopt;
            o.maxBet = true;
        } else if (a == "--bonuses") {
            if (!once(bonuses, a)) return std::nullopt;
            o.bonuses = true;
        } else if (a == "--json") {
            if (!once(json, a)) return std::nullopt;
            c.json = true;
        } else if (a == "--progress") {
            if (!once(progress, a)) return std::nullopt;
            c.progress = true;
        } else {
            error = "unknown simulate option '" + a + "'";
            return std::nullopt;
        }
    }
    if (!spins) {
        error = "simulate needs --spins N";
        return std::nullopt;
    }
    // The test uses the flags and not o.bet, which holds a value even when --bet is absent.
    if (bet && maxBet) {
        error = "--bet and --max-bet exclude each other";
        return std::nullopt;
    }
    // A given --threads was range-checked above; the default comes from the caller and is brought
    // into the same range here.
    if (!threads) o.threads = std::clamp(defaultThreads, 1, kMaxThreads);
    // One thread without --chunk: the whole run on the seed's own stream, as one player.
    if (!chunk && (o.threads > 1 || ranks > 1)) o.chunk = kDefaultChunk;
    // A chunk of 0 stands for one undivided session, and --chunk refuses 0, so this state arises
    // only by leaving the option out. Such a run must fit in one session's kMaxSpins, although
    // --spins alone accepts up to kMaxRunSpins.
    if (o.chunk == 0 && o.spins > kMaxSpins) {
        error = "--spins wants a whole number from 1 to " + std::to_string(kMaxSpins) +
                " for one player on one stream (one thread without --chunk), got '" + std::to_string(o.spins) + "'";
        return std::nullopt;
    }
    return c;
}

namespace {
// The attribute lets the compiler check the arguments (from the third parameter on) against the
// format (the second). It sits on a separate declaration because GCC does not accept it after the
// parameter list of a definition.
void Append(std::string& out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string& out, const char* fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    const int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    // vsnprintf returns the length the full text would have had, not what it stored. A text of 600
    // characters is therefore cut to the 511 in the buffer, and a negative result, an error,
    // appends nothing. Keep a single call below 512 characters.
    if (n > 0) out.append(buf, static_cast<size_t>(std::min<int>(n, static_cast<int>(sizeof buf) - 1)));
}
// A JSON number, or null for a figure that does not exist (no spins of that kind).
std::string Num(double v) {
    // JSON has no spelling for NaN or infinity, and printf would write "nan" or "inf" and spoil
    // the whole object.
    if (!std::isfinite(v)) return "null";
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.12g", v);
    return buf;
}
// The ends go through Num separately, so an interval that does not exist becomes [null, null] and
// stays valid JSON.
std::string Pair(const Interval& i) {
    std::string out = "[";
    out += Num(i.lo);
    out += ", ";
    out += Num(i.hi);
    out += "]";
    return out;
}
}  // namespace

// Both forms list the rows in the order given. The JSON form returns early, so the explanatory
// header belongs to the table alone.
std::string FormatPar(const std::vector<ParRow>& rows, bool json) {
    std::string out;
    if (json) {
        out += "{\"rows\": [";
        for (size_t i = 0; i < rows.size(); ++i) {
            const ParRow& r = rows[i];
            Append(out,
                   "%s{\"bet\": %d, \"spin\": \"%s\", \"ev\": %s, \"rtp\": %s, \"hit\": %s, \"sd\": %s, \"kinds\": {",
                   i ? ", " : "", r.bet, r.lucky ? "lucky" : "ordinary", Num(r.ev).c_str(), Num(r.rtp).c_str(),
                   Num(r.hit).c_str(), Num(r.sd).c_str());
            // Kinds run from 1 to 6 and index the array directly, so slot 0 is left out. The
            // numbers are quoted because JSON keys must be strings.
            for (int k = 1; k <= 6; ++k)
                Append(out, "%s\"%d\": %s", k > 1 ? ", " : "", k, Num(r.kinds[static_cast<size_t>(k)]).c_str());
            // The first brace closes "kinds", the second the row.
            out += "}}";
        }
        out += "]}\n";
        return out;
    }
    out +=
        "Exact figures per spin: the stop distributions of Game::ChooseStop's draws, 26^3 windows by the line rules.\n"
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

// Counts are printed as whole numbers and shares are worked out here. The JSON form returns early
// and has the same keys whatever the options; the text form leaves out or rewords what does not
// apply to the run.
std::string FormatSimulation(const SimResult& r, bool json) {
    const SimOptions& o = r.options;
    const double n = static_cast<double>(r.all.n);
    // With no spins the share is NAN instead of a division by zero, and Num then writes it as
    // null.
    const double hit = n > 0 ? static_cast<double>(r.hits) / n : NAN;
    const double luckyShare = n > 0 ? static_cast<double>(r.lucky.n) / n : NAN;
    std::string bet = o.maxBet ? "max" : std::to_string(o.bet);
    std::string out;
    if (json) {
        auto part = [](const RtpStat& s) {
            return "{\"spins\": " + std::to_string(s.n) + ", \"rtp\": " + Num(s.Rtp()) +
                   ", \"ci95\": " + Pair(s.Ci(kZ95)) + ", \"ci99\": " + Pair(s.Ci(kZ99)) + "}";
        };
        // Joined with + and not Append, whose 512-byte buffer would cut a text this long. "max"
        // needs its quotes added here, while a numeric bet stays a bare number.
        out += "{\"spins\": " + std::to_string(o.spins) + ", \"seed\": " + std::to_string(o.seed) +
               ", \"bet\": " + (o.maxBet ? std::string("\"max\"") : bet) +
               ", \"bonuses\": " + (o.bonuses ? "true" : "false") + ", \"rtp\": " + Num(r.all.Rtp()) +
               ", \"ci95\": " + Pair(r.all.Ci(kZ95)) + ", \"ci99\": " + Pair(r.all.Ci(kZ99)) +
               ", \"ordinary\": " + part(r.ordinary) + ", \"lucky\": " + part(r.lucky) +
               ", \"par_rtp\": " + Num(r.parRtp) + ", \"par_z\": " + Num(r.parZ) + ", \"hit\": " + Num(hit) +
               ", \"lucky_share\": " + Num(luckyShare) +
               ", \"longest_losing_streak\": " + std::to_string(r.longestLosingStreak) +
               ", \"ran_out\": " + std::to_string(r.ranOut) + ", \"hourly_bonuses\": " + std::to_string(r.hourlyTaken) +
               ", \"daily_bonuses\": " + std::to_string(r.dailyTaken) +
               ", \"bonus_credits\": " + std::to_string(r.bonusCredits) +
               ", \"play_hours\": " + Num(r.playSeconds / 3600) + ", \"wait_hours\": " + Num(r.waitSeconds / 3600) +
               ", \"final_credits\": " + std::to_string(r.finalCredits) + ", \"seconds\": " + Num(r.wallSeconds) +
               ", \"spins_per_second\": " + Num(r.spinsPerSecond) + ", \"threads\": " + std::to_string(r.threads) +
               ", \"sessions\": " + std::to_string(r.sessions) +
               ", \"chunk\": " + (o.chunk > 0 ? std::to_string(o.chunk) : std::string("null")) + "}\n";
        return out;
    }
    // The casts to long long here and below match %lld, since int64_t is plain long on some
    // platforms.
    auto line = [&out](const char* name, const RtpStat& s) {
        const Interval a = s.Ci(kZ95), b = s.Ci(kZ99);
        Append(out, "%-9s %12lld spins  rtp %.6f  95%% [%.6f, %.6f]  99%% [%.6f, %.6f]\n", name,
               static_cast<long long>(s.n), s.Rtp(), a.lo, a.hi, b.lo, b.hi);
    };
    Append(out, "%lld spins, seed %llu, bet %s%s", static_cast<long long>(o.spins),
           static_cast<unsigned long long>(o.seed), bet.c_str(), o.bonuses ? ", bonuses when broke" : "");
    if (o.chunk > 0)
        Append(out, ", %lld session%s of up to %lld spins (each a fresh player on a stream of its own)",
               static_cast<long long>(r.sessions), r.sessions == 1 ? "" : "s", static_cast<long long>(o.chunk));
    out += "\n";
    line("all", r.all);
    line("ordinary", r.ordinary);
    line("lucky", r.lucky);
    // A par figure that is not finite drops this line; the JSON form keeps the key and writes
    // null.
    if (std::isfinite(r.parRtp))
        Append(out, "par for this mix of spins: rtp %.6f (simulation off by %+.2f sd)\n", r.parRtp, r.parZ);
    Append(out, "hit frequency %.6f, lucky share %.6f, longest losing streak %lld\n", hit, luckyShare,
           static_cast<long long>(r.longestLosingStreak));
    // The two modes treat an empty purse differently: with bonuses the player collects and waits,
    // so hours are reported; without them the credits are set back to the starting sum and no
    // waiting arises.
    if (o.bonuses)
        Append(out,
               "credits ran out %lld times: %lld hourly and %lld daily bonuses taken (%lld credits), "
               "%.1f h of play, %.1f h waiting for a bonus\n",
               static_cast<long long>(r.ranOut), static_cast<long long>(r.hourlyTaken),
               static_cast<long long>(r.dailyTaken), static_cast<long long>(r.bonusCredits), r.playSeconds / 3600,
               r.waitSeconds / 3600);
    else
        Append(out, "credits ran out %lld times (each time set back to %d)\n", static_cast<long long>(r.ranOut),
               static_cast<int>(Player::START_CREDITS));
    // The ranks are named only when there are several, so a run in a single process reads the same
    // with or without MPI.
    const std::string ranks = r.ranks > 1 ? " over " + std::to_string(r.ranks) + " ranks" : "";
    Append(out, "final credits %lld%s; %.3f s on %d thread%s%s, %.3g spins per second\n",
           static_cast<long long>(r.finalCredits), r.sessions > 1 ? " (all sessions)" : "", r.wallSeconds, r.threads,
           r.threads == 1 ? "" : "s", ranks.c_str(), r.spinsPerSecond);
    return out;
}

namespace {
// The steady clock does not jump when the system time is changed. Its value has no meaning as a
// date; only the difference between two calls does.
double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }
// 4.52G, 310M, 12.5k: a count at a glance.
std::string Short(double v) {
    char buf[32];
    static const struct {
        double at;
        const char* unit;
    } units[] = {{1e12, "T"}, {1e9, "G"}, {1e6, "M"}, {1e3, "k"}};
    // The units go from large to small and the first that fits wins. With "k" first, 4520000000
    // would come out as 4.52e+06k instead of 4.52G. Values below 1000 fall through and are printed
    // without a unit.
    for (const auto& u : units)
        if (v >= u.at) {
            std::snprintf(buf, sizeof buf, "%.3g%s", v / u.at, u.unit);
            return buf;
        }
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
}
// Rounding comes before the choice of unit, so 59.6 s becomes 60 and prints as "1 min 00 s", not
// "60 s". From an hour up the seconds are dropped: 3725 s gives "1 h 02 min".
std::string Duration(double s) {
    char buf[40];
    const long long t = std::llround(s);
    if (t >= 3600) std::snprintf(buf, sizeof buf, "%lld h %02lld min", t / 3600, t / 60 % 60);
    else if (t >= 60) std::snprintf(buf, sizeof buf, "%lld min %02lld s", t / 60, t % 60);
    else std::snprintf(buf, sizeof buf, "%lld s", t);
    return buf;
}
}  // namespace

// The clock starts here, and the rate in Show is measured from it, so construct the object when
// the work begins.
ProgressLine::ProgressLine(int64_t total) : total_(total), start_(Now()) {}

void ProgressLine::Show(int64_t done) {
    const double now = Now(), elapsed = now - start_;
    // shown_ is negative until the first line is out, so the first call always prints. Callers may
    // call as often as they like; calls within half a second of the last line return at once.
    if (shown_ >= 0 && now - shown_ < 0.5) return;
    shown_ = now;
    std::string text = "simulate: " + Short(static_cast<double>(done)) + " of " + Short(static_cast<double>(total_)) +
                       " spins";
    char buf[64];
    std::snprintf(buf, sizeof buf, " (%.1f%%)",
                  total_ > 0 ? 100.0 * static_cast<double>(done) / static_cast<double>(total_) : 0.0);
    text += buf;
    // Before the first spin is counted there is no rate, and the remaining time would divide by
    // zero, so both are left out.
    if (done > 0 && elapsed > 0) {
        // The rate is the average since the start, not the current speed. With 2.5M of 10M spins
        // done after 5 s it is 500k spins/s, and the 7.5M left take 15 s.
        const double rate = static_cast<double>(done) / elapsed;
        text += ", " + Short(rate) + " spins/s, " + Duration(static_cast<double>(total_ - done) / rate) + " left";
    }
    // The width is taken before padding. A text of 55 characters after one of 60 gets 5 spaces to
    // cover the old tail, and 55 is kept; storing the padded length would stop the width from ever
    // shrinking.
    const size_t width = text.size();
    if (text.size() < width_) text.append(width_ - text.size(), ' ');
    width_ = width;
    // The carriage return goes back to the start of the line without a newline, so the next text
    // overwrites this one.
    std::fprintf(stderr, "\r%s", text.c_str());
    std::fflush(stderr);
}

// Does nothing if no line was ever shown. Blanking width_ columns is enough because Show has
// already covered what longer lines left, and the second carriage return leaves the cursor at the
// start.
void ProgressLine::Clear() {
    if (shown_ < 0) return;
    std::fprintf(stderr, "\r%s\r", std::string(width_, ' ').c_str());
    std::fflush(stderr);
}

bool WantProgress(const SimCommand& c) { return c.progress || isatty(STDERR_FILENO); }

// Progress goes to standard error and the report to standard output, so redirecting the report
// gives a file without progress text.
int RunSimulation(const SimCommand& c, const std::vector<ParRow>& par) {
    SimDriver driver;
    if (WantProgress(c))
        driver.meanwhile = [&c](const std::atomic<int64_t>& spinsDone, const std::atomic<int>& working) {
            ProgressLine line(c.options.spins);
            while (working.load() > 0) {
                line.Show(spinsDone.load());
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            line.Clear();
        };
    const auto result = Simulate(c.options, &par, &driver);
    std::fputs(FormatSimulation(result, c.json).c_str(), stdout);
    return 0;
}

namespace {
// The usage text: on standard output when asked for, else on standard error after `why`.
int Usage(const char* why) {
    if (why) std::fprintf(stderr, "velmora-math: %s\n", why);
    // The text is a printf format: a literal percent sign must be doubled, and the values at the
    // end must follow the order of the placeholders.
    std::fprintf(
        why ? stderr : stdout,
        "usage: velmora-math eval I0 I1 I2 BET [--json]\n"
        "  I0 I1 I2: stop indexes 0..25 of the left, middle and right reel; BET: lines 1..9\n"
        "       velmora-math par [--json]\n"
        "  exact pay per spin for every bet, ordinary and lucky spins\n"
        "       velmora-math simulate --spins N [--seed S] [--bet B | --max-bet] [--bonuses]\n"
        "                             [--threads T] [--chunk C] [--progress] [--json]\n"
        "  N spins of the game's own draw (1 to %lld); bet B lines (default 9) or Max Bet;\n"
        "  --bonuses: when broke take the hourly and daily bonuses, else start again from %d credits;\n"
        "  T threads (default: the machine's cores) playing sessions of C spins (default %lld), each a\n"
        "  fresh player on its own stream of the seed; --threads 1 without --chunk: one player, one stream\n"
        "  (at most %lld spins); --progress: spins done, rate and time left on standard error (shown\n"
        "  anyway when it is a terminal); under mpirun the processes share the sessions, T threads\n"
        "  each (default: their share of the cores), and rank 0 reports the same figures\n"
        "       velmora-math report [--spins N] [--seed S] [--threads T] [--chunk C] [--json] [--html FILE] "
        "[--progress]\n"
        "  every bet's figures for a test lab: exact per spin where the draws give them, simulated where\n"
        "  the lucky runs make them depend on the path (99 %% intervals; N spins per bet and long run,\n"
        "  default %lld, in sessions of C, default %lld); --html FILE: a self-contained page with\n"
        "  the tables and plots\n"
        "       velmora-math check [--spins N] [--seed S] [--threads T] [--chunk C] [--json]\n"
        "  the report's exact figures against N simulated spins (default 10^10); exit 3 when one is off\n"
        "       velmora-math stream [--seed S] [--stream K] [--bytes N]\n"
        "  the generator's raw 32-bit words (little-endian) as the game draws them, for dieharder -g 200\n"
        "       velmora-math draws [--spins N] [--seed S] [--threads T] [--json]\n"
        "  every [lo, hi) draw the game makes in N spins (default 10^8) against uniformity\n"
        "       velmora-math longrun [--spins N] [--seed S] [--threads T] [--chunk C] [--json | --header]\n"
        "  the long-run return at every bet, bonuses when short; --header: the rules screen's table\n"
        "       velmora-math [COMMAND] --help | --version\n"
        "  --json: one JSON object on standard output instead of a table\n"
        "exit codes: 0 done, 1 the run was lost (a process of an MPI run) or a file not written, 2 wrong usage,\n"
        "  3 check: a figure off\n",
        static_cast<long long>(kMaxRunSpins), static_cast<int>(Player::START_CREDITS),
        static_cast<long long>(kDefaultChunk), static_cast<long long>(kMaxSpins),
        static_cast<long long>(ReportOptions{}.spins), static_cast<long long>(kDefaultChunk));
    return why ? 2 : 0;
}

// Unlike ParseWhole this lets strtol accept leading spaces and a sign, so "+5" is read as 5. Text
// without digits leaves `end` at its start and fails, and a number too large for long comes back
// as LONG_MAX, which exceeds the limits of 25 and 9 used here.
bool ParseRange(const std::string& s, long lo, long hi, long& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (*end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

// --json may stand anywhere among the arguments. Everything else counts as positional, so a
// misspelled option ends in the count or range error below.
int EvalCommand(const std::vector<std::string>& a) {
    bool json = false;
    std::vector<std::string> pos;
    for (auto& s : a) {
        if (s == "--json") json = true;
        else pos.push_back(s);
    }
    if (pos.size() != 4) return Usage("eval takes three stop indexes and a bet");
    long v[4];
    // The c_str() of the joined message stays valid because the temporary string lives until Usage
    // has returned.
    for (int i = 0; i < 3; ++i)
        if (!ParseRange(pos[static_cast<size_t>(i)], 0, 25, v[i]))
            return Usage(
                ("stop index must be a whole number from 0 to 25, got '" + pos[static_cast<size_t>(i)] + "'").c_str());
    if (!ParseRange(pos[3], 1, 9, v[3]))
        return Usage(("bet must be a whole number from 1 to 9, got '" + pos[3] + "'").c_str());

    // The three stops give the window of visible symbols, and Evaluate fills `g` from that window
    // and the bet. Both output forms below read only `g` and the line table.
    Machine::Outcome g;
    Machine::Evaluate(Machine::WindowAt(
                          {static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1]), static_cast<int32_t>(v[2])}),
                      static_cast<int32_t>(v[3]), g);
    const auto& w = g.window;
    if (json) {
        std::printf("{\"window\": [");
        for (int r = 0; r < 3; ++r)
            std::printf("%s[%d, %d, %d]", r ? ", " : "", w[static_cast<size_t>(r)][0], w[static_cast<size_t>(r)][1],
                        w[static_cast<size_t>(r)][2]);
        std::printf("], \"lines\": [");
        for (int p = 0; p < g.kinds.size(); ++p) {
            // A line gives the row it crosses on each reel, while the window is indexed by reel
            // and then row. A line of {1, 1, 1} would read w[0][1], w[1][1] and w[2][1], the
            // middle row.
            const auto& line = Machine::LINES[static_cast<size_t>(p)];
            // A line with no lit entry is shown with three zero flags, so the output has the same
            // shape for each line.
            const auto flags = g.lit[static_cast<size_t>(p)].value_or(Flags3{0, 0, 0});
            int pay = g.linePay[static_cast<size_t>(p)];
            std::printf(
                "%s{\"line\": %d, \"symbols\": [%d, %d, %d], \"kind\": %d, \"pay\": %d, \"flags\": [%d, %d, %d]}",
                p ? ", " : "", p + 1, w[0][static_cast<size_t>(line[0])], w[1][static_cast<size_t>(line[1])],
                w[2][static_cast<size_t>(line[2])], g.kinds[p], pay, flags[0], flags[1], flags[2]);
        }
        std::printf("], \"win\": %d}\n", g.win);
        return 0;
    }
    // Row 2 is the top of the window, so the rows are printed from high to low to look as they do
    // on the reels.
    for (int row = 2; row >= 0; --row)
        std::printf("%s  %d %d %d\n",
                    row == 2   ? "top   "
                    : row == 1 ? "middle"
                               : "bottom",
                    w[0][static_cast<size_t>(row)], w[1][static_cast<size_t>(row)], w[2][static_cast<size_t>(row)]);
    std::printf("line  symbols  kind  pay  flags\n");
    for (int p = 0; p < g.kinds.size(); ++p) {
        const auto& line = Machine::LINES[static_cast<size_t>(p)];
        const auto flags = g.lit[static_cast<size_t>(p)].value_or(Flags3{0, 0, 0});
        std::printf("%4d  %d %d %d    %4d  %4d  %d %d %d\n", p + 1, w[0][static_cast<size_t>(line[0])],
                    w[1][static_cast<size_t>(line[1])], w[2][static_cast<size_t>(line[2])], g.kinds[p],
                    g.linePay[static_cast<size_t>(p)], flags[0], flags[1], flags[2]);
    }
    std::printf("win %d\n", g.win);
    return 0;
}
// The arguments are checked first, so a wrong line is refused before ComputePar does its work.
int ParCommand(const std::vector<std::string>& a) {
    std::string error;
    auto o = ParseParArgs(a, error);
    if (!o) return Usage(error.c_str());
    std::fputs(FormatPar(ComputePar(), o->json).c_str(), stdout);
    return 0;
}

int SimulateCommand(const std::vector<std::string>& a) {
    // This test must precede the parsing: under MPI the default threads and chunk depend on the
    // ranks, so SimulateOverRanks gets the raw arguments and Usage to report errors with.
    if (LaunchedByMpi()) return SimulateOverRanks(a, Usage);
    std::string error;
    auto o = ParseSimulateArgs(a, error);
    if (!o) return Usage(error.c_str());
    return RunSimulation(*o, ComputePar());
}
}  // namespace

// Help and version are looked for before the command is read, and the first of them on the line
// wins. They win even in the place of a value: "simulate --spins --help" prints the usage and
// returns 0.
int RunMathCommand(const std::vector<std::string>& argv) {
    std::vector<std::string> args = argv;
    // --help and --version answer anywhere on the line, after a command too.
    for (auto& a : args) {
        if (a == "--help" || a == "-h") return Usage(nullptr);
        if (a == "--version") {
            std::printf("velmora-math %s\n", VELMORA_VERSION_TEXT);
            return 0;
        }
    }
    if (args.empty()) return Usage("no command given");
    std::string cmd = args[0];
    // The handlers get only what follows the command name, so their first argument is at index 0.
    args.erase(args.begin());
    if (cmd == "eval") return EvalCommand(args);
    if (cmd == "par") return ParCommand(args);
    if (cmd == "simulate") return SimulateCommand(args);
    // These five share one entry point, which receives the command name to tell them apart. The
    // comparison is between std::string and text, so it compares contents and not pointers.
    for (const char* lab : {"report", "check", "stream", "draws", "longrun"})
        if (cmd == lab) return RunLabCommand(cmd, args, Usage);
    return Usage(("unknown command " + cmd).c_str());
}

}  // namespace machine_math
