// velmora-math report, check, stream, draws and longrun: their arguments and their output.
#include "app/math/MathReport.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>

#include <unistd.h>

#include "app/math/MathCommand.h"

#include "Scripts/Machine.h"
#include "Scripts/Player.h"

namespace machine_math {

// ---- arguments ----

std::optional<LabCommand> ParseLabArgs(const std::string& command, const std::vector<std::string>& args,
                                       std::string& error, int defaultThreads) {
    // One table decides which command accepts which option. An option with value set takes the
    // argument after it, so a new one needs an entry here and also a branch in the chain below, or
    // its value would be taken and dropped.
    struct Option {
        const char* name;
        bool value;
        const char* commands;  // the commands that take it, space-separated
    };
    static const Option options[] = {
        {"--spins", true, "report check draws longrun"},
        {"--seed", true, "report check stream draws longrun"},
        {"--threads", true, "report check draws longrun"},
        {"--chunk", true, "report check longrun"},
        {"--json", false, "report check draws longrun"},
        {"--html", true, "report"},
        {"--header", false, "longrun"},
        {"--progress", false, "report"},
        {"--stream", true, "stream"},
        {"--bytes", true, "stream"},
    };
    // The spaces added on both sides make this a match of whole words. Without them a command
    // called "run" would be found inside "longrun".
    auto takes = [&command](const Option& o) {
        const std::string list = std::string(" ") + o.commands + " ";
        return list.find(" " + command + " ") != std::string::npos;
    };
    // The default thread count is clamped into range, while a --threads typed by the user is
    // rejected when out of range: the default comes from the caller and must not turn into an
    // error.
    LabCommand c;
    c.threads = std::clamp(defaultThreads, 1, kMaxThreads);
    // The default number of spins depends on the command. stream takes no --spins and keeps what
    // LabCommand starts with.
    if (command == "report") c.spins = ReportOptions{}.spins;
    else if (command == "check") c.spins = 10'000'000'000;
    else if (command == "draws") c.spins = 100'000'000;
    else if (command == "longrun") c.spins = 100'000'000;
    std::vector<std::string> seen;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const Option* o = nullptr;
        for (const Option& x : options)
            if (a == x.name && takes(x)) o = &x;
        // An option that exists but belongs to another command ends up here too: `stream --json`
        // is reported as an unknown stream option.
        if (!o) {
            error = "unknown " + command + " option '" + a + "'";
            return std::nullopt;
        }
        // Checked before the value is read, so `--seed 1 --seed 2` fails at the second --seed
        // instead of letting the last one win.
        if (std::find(seen.begin(), seen.end(), a) != seen.end()) {
            error = a + " given twice";
            return std::nullopt;
        }
        seen.push_back(a);
        if (!o->value) {
            if (a == "--json") c.json = true;
            else if (a == "--header") c.header = true;
            else if (a == "--progress") c.progress = true;
            continue;
        }
        // The next argument is taken as the value whatever it looks like: `--html --json` names a
        // file "--json" and leaves JSON output off.
        if (i + 1 >= args.size()) {
            error = a + " needs a value";
            return std::nullopt;
        }
        const std::string& s = args[++i];
        uint64_t v = 0;
        // Parses s into v and checks it against lo and hi, filling in error when it fails. It
        // refers to the a, s and v of this turn of the loop, so v may be read only after it has
        // returned true.
        auto whole = [&](uint64_t lo, uint64_t hi) {
            if (ParseWhole(s, hi, v) && v >= lo) return true;
            error = a + " wants a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) + ", got '" +
                    s + "'";
            return false;
        };
        if (a == "--spins") {
            // The upper bound is passed as an unsigned number, and because v cannot exceed it the
            // cast back to int64_t below loses nothing. The other signed options work the same
            // way.
            if (!whole(1, static_cast<uint64_t>(kMaxRunSpins))) return std::nullopt;
            c.spins = static_cast<int64_t>(v);
        } else if (a == "--seed") {
            if (!whole(0, UINT64_MAX)) return std::nullopt;
            c.seed = v;
        } else if (a == "--threads") {
            if (!whole(1, kMaxThreads)) return std::nullopt;
            c.threads = static_cast<int>(v);
        } else if (a == "--chunk") {
            if (!whole(1, static_cast<uint64_t>(kMaxSpins))) return std::nullopt;
            c.chunk = static_cast<int64_t>(v);
        } else if (a == "--stream") {
            if (!whole(0, UINT64_MAX)) return std::nullopt;
            c.stream = v;
        } else if (a == "--bytes") {
            // From 1 up, so a negative count, which WriteStream takes as a stream without end,
            // cannot be typed on the command line.
            if (!whole(1, static_cast<uint64_t>(INT64_MAX))) return std::nullopt;
            c.bytes = static_cast<int64_t>(v);
        } else if (a == "--html") {
            if (s.empty()) {
                error = "--html wants a file name";
                return std::nullopt;
            }
            c.html = s;
        }
    }
    // Tested after the loop so that the order of the two options does not matter. Of the commands
    // in the table, longrun alone takes --header, so this can only happen there.
    if (c.json && c.header) {
        error = "--json and --header exclude each other";
        return std::nullopt;
    }
    return c;
}

// ---- formatting ----

namespace {
// The attribute lets the compiler check the arguments of each call against its format string. It
// stands on a separate declaration because GCC does not take it after the declarator of a
// definition.
std::string Fmt(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Fmt(const char* fmt, ...) {
    // Room for 511 characters and the closing zero. Text that can grow longer, such as table rows
    // or the body of a plot, has to be joined on outside Fmt, because anything past the buffer is
    // cut off without an error.
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    const int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    // vsnprintf returns the length the whole text would have had, which can exceed the buffer,
    // hence the min. An error (negative) and an empty result both give an empty string.
    return n > 0 ? std::string(buf, static_cast<size_t>(std::min<int>(n, static_cast<int>(sizeof buf) - 1)))
                 : std::string();
}
// A JSON number, or null.
std::string Num(double v) {
    // JSON has no way to write NaN or infinity, which printf would print as nan and inf. With null
    // in their place the document still parses when a figure is undefined.
    if (!std::isfinite(v)) return "null";
    return Fmt("%.12g", v);
}
// Both ends pass through Num, so an undefined interval comes out as [null, null] and a reader
// still finds two elements.
std::string Pair(const Interval& i) { return "[" + Num(i.lo) + ", " + Num(i.hi) + "]"; }
// Escapes the quote and the backslash and copies everything else, so the strings given to it must
// hold no control characters such as line breaks.
std::string Quote(const std::string& s) {
    std::string out = "\"";
    for (char ch : s) {
        if (ch == '"' || ch == '\\') out += '\\';
        out += ch;
    }
    return out + "\"";
}
// x is a fraction, not a percentage: 0.9512 gives "95.12%". A figure that is not finite shows as
// "-" in the tables.
std::string Pct(double x, int digits = 2) { return std::isfinite(x) ? Fmt("%.*f%%", digits, x * 100) : "-"; }
// Takes fractions as well and prints percentage points without the sign: {0.94, 0.96} gives
// "[94.00, 96.00]". The test looks at lo alone, so an undefined interval is recognised by its
// lower end.
std::string Ci(const Interval& i, int digits = 2) {
    return std::isfinite(i.lo) ? Fmt("[%.*f, %.*f]", digits, i.lo * 100, digits, i.hi * 100) : "-";
}
// A probability per spin as a percentage to four significant figures.
std::string Prob(double p) {
    // Zero is printed bare to stand out from a very small chance. Otherwise 0.123456 gives
    // "12.35%", and very small values switch to an exponent: 1.234e-7 gives "1.234e-05%".
    if (p <= 0) return "0";
    return Fmt("%.4g%%", p * 100);
}
std::string OneIn(double p) {
    // Tested first because 1 / p has no finite value at 0. Two decimals are kept below 100: 0.03
    // gives "1 in 33.33" and 0.004 gives "1 in 250".
    if (p <= 0) return "never";
    const double n = 1 / p;
    return n >= 100 ? Fmt("1 in %.0f", n) : Fmt("1 in %.2f", n);
}
// A figure in play and its interval's half-width, in percentage points.
std::string Mix(const Mixed& m, int digits = 4) {
    // Half the width of the interval stands for both sides. A value of 0.12 with the interval
    // [0.119, 0.121] gives "12.0000% ±0.1000".
    return Fmt("%.*f%% ±%.*f", digits, m.value * 100, digits, (m.ci.hi - m.ci.lo) / 2 * 100);
}
std::string Count(int64_t n) { return std::to_string(n); }
std::string Lines(int bet) { return std::to_string(bet) + (bet == 1 ? " line" : " lines"); }
// Counts the zeros at the end of n, then checks that nothing but a power of ten is left. 1000000
// has six and equals 10^6, so it prints "10^6"; 2000000 also has six but differs from 10^6 and is
// printed in full. Zero and negative numbers are printed as they are.
std::string Power(int64_t n) {
    int k = 0;
    for (int64_t m = n; m >= 10 && m % 10 == 0; m /= 10) ++k;
    return n > 0 && static_cast<double>(n) == std::pow(10.0, k) ? "10^" + std::to_string(k) : std::to_string(n);
}

// A table before it is laid out: ReportTables fills it once, and TableText or TableHtml renders
// it. The tables are built with positional braces, so the order of these fields matters. The id is
// used in HTML alone; the tables of check, draws and longrun leave it empty.
struct Table {
    std::string id, title, note;
    std::vector<std::string> head;
    std::vector<std::vector<std::string>> rows;
};

// Columns right-aligned but the first; widths in characters (the cells' UTF-8 counted as such).
size_t Width(const std::string& s) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted. "±" takes two
    // bytes but one column, so counting bytes would shift every column after it by one.
    size_t n = 0;
    for (unsigned char ch : s) n += (ch & 0xC0) != 0x80;
    return n;
}
// Works in two passes, since a column's width is known only after the head and all rows have been
// measured. The head fixes the number of columns: cells beyond it are dropped, and missing ones
// are left blank.
std::string TableText(const Table& t) {
    std::vector<size_t> w(t.head.size(), 0);
    auto measure = [&w](const std::vector<std::string>& row) {
        for (size_t i = 0; i < row.size() && i < w.size(); ++i) w[i] = std::max(w[i], Width(row[i]));
    };
    measure(t.head);
    for (const auto& r : t.rows) measure(r);
    std::string out = t.title.empty() ? "" : t.title + "\n";
    if (!t.note.empty()) out += t.note + "\n";
    auto line = [&](const std::vector<std::string>& row) {
        std::string s;
        for (size_t i = 0; i < w.size(); ++i) {
            const std::string cell = i < row.size() ? row[i] : "";
            // The subtraction is unsigned, but it cannot wrap: measure has seen this same row, so
            // w[i] is at least as wide as the cell. A line printed without being measured first
            // would break that.
            const std::string pad(w[i] - Width(cell), ' ');
            s += i == 0 ? cell + pad : "  " + pad + cell;
        }
        while (!s.empty() && s.back() == ' ') s.pop_back();
        out += s + "\n";
    };
    line(t.head);
    for (const auto& r : t.rows) line(r);
    return out + "\n";
}
// Made for text between tags: quotes are left alone, so it does not suit attribute values. Going
// through the characters once keeps the & of a fresh "&lt;" from being escaped again.
std::string Escape(const std::string& s) {
    std::string out;
    for (char ch : s) {
        if (ch == '<') out += "&lt;";
        else if (ch == '>') out += "&gt;";
        else if (ch == '&') out += "&amp;";
        else out += ch;
    }
    return out;
}
// The id goes into the attribute as it stands and must therefore be a plain word. Titles, notes
// and cells pass through Escape, so a cell cannot carry markup of its own.
std::string TableHtml(const Table& t) {
    std::string out = "<section id=\"" + t.id + "\"><h2>" + Escape(t.title) + "</h2>\n";
    if (!t.note.empty()) out += "<p class=\"note\">" + Escape(t.note) + "</p>\n";
    out += "<table><thead><tr>";
    for (const auto& h : t.head) out += "<th>" + Escape(h) + "</th>";
    out += "</tr></thead><tbody>\n";
    for (const auto& r : t.rows) {
        out += "<tr>";
        // Unlike TableText, this writes as many cells as the row has, whatever the head says, so
        // rows and head must be kept the same length by whoever fills the table. The first cell is
        // a heading for its row.
        for (size_t i = 0; i < r.size(); ++i)
            out += (i == 0 ? "<th>" : "<td>") + Escape(r[i]) + (i == 0 ? "</th>" : "</td>");
        out += "</tr>\n";
    }
    return out + "</tbody></table></section>\n";
}

// The first index is the bet itself, 1 to 9, and the second is 0 for ordinary and 1 for lucky
// spins. Nothing is copied: the reference is good as long as the report is.
const SpinFigures& Exact(const Report& r, int bet, int lucky) {
    return r.exact.at[static_cast<size_t>(bet)][static_cast<size_t>(lucky)];
}
const BetReport& Bet(const Report& r, int bet) { return r.bets[static_cast<size_t>(bet)]; }

// The sd of a spin's pay in play: the mix of the two kinds of spin at the long run's share.
Mixed SdInPlay(const SpinFigures& o, const SpinFigures& l, const LongRun& run) {
    // The second moment of each kind is sd² + ev². They are mixed by the share s, and the square
    // of the mixed mean is taken off. With s 0.5, ordinary ev 1 and sd 1, lucky ev 3 and sd 1, m2
    // is 6 and m1 is 2, so the sd is √2. Averaging the two sds would give 1 and miss the distance
    // between the means.
    auto sd = [&](double s) {
        const double m2 = (1 - s) * (o.sd * o.sd + o.ev * o.ev) + s * (l.sd * l.sd + l.ev * l.ev);
        const double m1 = (1 - s) * o.ev + s * l.ev;
        // Rounding can leave the difference a hair below zero when there is almost no spread; the
        // max keeps the root from becoming NaN.
        return std::sqrt(std::max(0.0, m2 - m1 * m1));
    };
    // The ends of the interval are the sd at the two ends of the lucky share's interval. The sd
    // can fall as the share rises, so the ends may come out in reverse and are then swapped.
    Mixed m{sd(run.luckyShare), {sd(run.luckyCi.lo), sd(run.luckyCi.hi)}};
    if (m.ci.lo > m.ci.hi) std::swap(m.ci.lo, m.ci.hi);
    return m;
}

// Takes the pay at one line as the usual one and adds the bets where it differs. An award that
// pays 50 except for 500 at nine lines reads "50 (500 at 9)". Slot 0 of pay is not read.
std::string PayText(const Award& a) {
    const int32_t usual = a.pay[1];
    std::string s = std::to_string(usual);
    for (int bet = 2; bet <= Machine::PAYLINES; ++bet)
        if (a.pay[static_cast<size_t>(bet)] != usual)
            s += " (" + std::to_string(a.pay[static_cast<size_t>(bet)]) + " at " + std::to_string(bet) + ")";
    return s;
}

std::string RunText(const Report& r) {
    const ReportOptions& o = r.options;
    // The number of sessions is rounded up: 1000 spins in chunks of 300 make (1000 - 1) / 300 + 1
    // = 4, the last of them shorter, hence "up to". This needs at least one spin, which
    // ParseLabArgs demands. The casts match the arguments to %lld and %llu, since int64_t is not
    // long long on every platform.
    return Fmt(
        "simulated: %lld spins per bet for each long run (%lld sessions of up to %lld spins, each a fresh player from "
        "%d "
        "credits); %lld fresh sessions of %lld spins per bet for the spread; %lld sessions of up to %lld spins per "
        "starting credit for the bankrolls; seed %llu, %d threads, %.1f s, %.3g spins in all",
        static_cast<long long>(o.spins), static_cast<long long>((o.spins - 1) / o.chunk + 1),
        static_cast<long long>(o.chunk), static_cast<int>(Player::START_CREDITS),
        static_cast<long long>(r.spreadSessions), static_cast<long long>(kSpreadSessionSpins),
        static_cast<long long>(r.ruinSessions), static_cast<long long>(kRuinHorizon),
        static_cast<unsigned long long>(o.seed), o.threads, r.seconds, static_cast<double>(r.spinsPlayed));
}

// Builds all tables of the report in the order they are shown. The text and the HTML page both
// take them from here, so they show the same figures, while the JSON is written separately from
// the same Report.
std::vector<Table> ReportTables(const Report& r) {
    std::vector<Table> out;
    const auto& awards = Awards();
    {
        Table t{"rtp",
                "RETURN TO PLAYER (RTP): what the bets pay back",
                "ordinary and lucky: exact per spin; long run: a player betting the same lines every spin from 700 "
                "credits, "
                "(1 - lucky share) x ordinary + lucky share x lucky, the share simulated; pay/bet: the same run's "
                "total pay "
                "over total bet; intervals 99 %",
                {"bet", "ordinary", "lucky", "long run, bonuses when short", "99 % CI",
                 "long run, 700 again when short", "99 % CI", "pay/bet, bonuses", "99 % CI"},
                {}};
        for (int bet = 1; bet <= 9; ++bet) {
            const BetReport& b = Bet(r, bet);
            // Cells go under their headings by position alone. A new column needs a heading at the
            // same place in the list above, otherwise the figures after it stand under the wrong
            // names.
            t.rows.push_back({std::to_string(bet), Pct(Exact(r, bet, 0).rtp, 4), Pct(Exact(r, bet, 1).rtp, 4),
                              Pct(b.bonuses.rtp, 3), Ci(b.bonuses.rtpCi, 3), Pct(b.plain.rtp, 3), Ci(b.plain.rtpCi, 3),
                              Pct(b.bonuses.direct, 2), Ci(b.bonuses.directCi, 2)});
        }
        out.push_back(t);
    }
    {
        Table t{"lucky",
                "LUCKY RUNS in the long run (simulated)",
                "a lucky run is " + std::to_string(Machine::LUCKY_RUN_SHORTEST) + " to " +
                    std::to_string(Machine::LUCKY_RUN_LONGEST) +
                    " spins drawn with more of the whole strip (SUPER more often); it starts at random, and always "
                    "when the credits, "
                    "the bet taken, are below " +
                    std::to_string(Machine::LUCKY_BELOW_BETS) + " bets; runs can follow one another",
                {"bet", "lucky share, bonuses", "99 % CI", "lucky share, 700 again", "99 % CI", "runs per 1000 spins",
                 "spins per run", "lucky spins in a row"},
                {}};
        for (int bet = 1; bet <= 9; ++bet) {
            const LongRun& b = Bet(r, bet).bonuses;
            const LongRun& p = Bet(r, bet).plain;
            // The number of spins actually set for this run, used to scale its starts: 25000 runs
            // started in 10000000 spins give 2.500 per 1000.
            const double n = static_cast<double>(b.options.spins);
            t.rows.push_back({std::to_string(bet), Pct(b.luckyShare, 3), Ci(b.luckyCi, 3), Pct(p.luckyShare, 3),
                              Ci(p.luckyCi, 3), Fmt("%.3f", 1000.0 * static_cast<double>(b.runsStarted) / n),
                              Fmt("%.3f", b.meanRun), Fmt("%.3f", b.meanStretch)});
        }
        out.push_back(t);
    }
    {
        Table t{"hits",
                "HITS: the share of spins that win",
                "below bet: a win smaller than the bet (it shows as a win but the credits go down); in play: the long "
                "run's mix "
                "(bonuses when short), ± its 99 % interval in percentage points",
                {"bet", "hit, ordinary", "lucky", "in play", "below bet, ordinary", "lucky", "in play",
                 "at or above bet, ordinary", "lucky", "in play"},
                {}};
        for (int bet = 1; bet <= 9; ++bet) {
            const SpinFigures &o = Exact(r, bet, 0), &l = Exact(r, bet, 1);
            const LongRun& run = Bet(r, bet).bonuses;
            // The first two cells of each group of three are exact. The third mixes them by the
            // simulated lucky share, so it is the one that carries an interval.
            t.rows.push_back({std::to_string(bet), Pct(o.hit, 4), Pct(l.hit, 4), Mix(InPlay(o.hit, l.hit, run)),
                              Pct(o.below, 4), Pct(l.below, 4), Mix(InPlay(o.below, l.below, run)), Pct(o.atOrAbove, 4),
                              Pct(l.atOrAbove, 4), Mix(InPlay(o.atOrAbove, l.atOrAbove, run))});
        }
        out.push_back(t);
    }
    // Makes three tables of the same shape: 0 for ordinary spins, 1 for lucky ones, 2 for the mix
    // in play. They differ in id, title and the probability chosen for the cells.
    for (int kind = 0; kind < 3; ++kind) {
        static const char* names[3] = {"ordinary spins (exact)", "lucky spins (exact)",
                                       "in play (the long run's mix, bonuses when short)"};
        Table t{std::string("bands-") + (kind == 0   ? "ordinary"
                                         : kind == 1 ? "lucky"
                                                     : "play"),
                std::string("THE WIN AS A MULTIPLE OF THE BET, ") + names[kind],
                "probability per spin; 0: no win",
                {"bet"},
                {}};
        // The headings follow kBands and BandName, so the columns stay in step with the cells
        // added below when the bands change.
        for (int b = 0; b < kBands; ++b) t.head.push_back(BandName(b));
        for (int bet = 1; bet <= 9; ++bet) {
            std::vector<std::string> row{std::to_string(bet)};
            for (int b = 0; b < kBands; ++b) {
                const double o = Exact(r, bet, 0).bands[static_cast<size_t>(b)],
                             l = Exact(r, bet, 1).bands[static_cast<size_t>(b)];
                row.push_back(Prob(kind == 0 ? o : kind == 1 ? l : InPlay(o, l, Bet(r, bet).bonuses).value));
            }
            t.rows.push_back(row);
        }
        out.push_back(t);
    }
    for (int kind = 0; kind < 3; ++kind) {
        static const char* names[3] = {"ordinary spins (exact)", "lucky spins (exact)", "in play (the long run's mix)"};
        Table t{std::string("awards-") + (kind == 0   ? "ordinary"
                                          : kind == 1 ? "lucky"
                                                      : "play"),
                std::string("THE ODDS OF EACH AWARD, ") + names[kind],
                "1 in N spins shows it on at least one of the lines bet (its probability per spin is 1 / N; --json "
                "gives it); "
                "pays: one line of it",
                {"award", "pays"},
                {}};
        for (int bet = 1; bet <= 9; ++bet) t.head.push_back("bet " + std::to_string(bet));
        // Here the awards are the rows and the bets the columns. Index a must mean the same award
        // in Awards() as in the awards list of SpinFigures, because the names come from one and
        // the odds from the other.
        for (size_t a = 0; a < awards.size(); ++a) {
            std::vector<std::string> row{awards[a].name, PayText(awards[a])};
            for (int bet = 1; bet <= 9; ++bet) {
                const double o = Exact(r, bet, 0).awards[a], l = Exact(r, bet, 1).awards[a];
                row.push_back(OneIn(kind == 0 ? o : kind == 1 ? l : InPlay(o, l, Bet(r, bet).bonuses).value));
            }
            t.rows.push_back(row);
        }
        out.push_back(t);
    }
    {
        Table t{"volatility",
                "VOLATILITY: the spread of one spin's win",
                "sd: standard deviation of a spin's pay in credits; VI: volatility index, z x sd / bet (z 1.645 at 90 "
                "%, 1.960 "
                "at 95 %); in play: the long run's mix, exact given its lucky share",
                {"bet", "sd, ordinary", "VI 90 %", "VI 95 %", "sd, lucky", "VI 90 %", "VI 95 %", "sd, in play",
                 "VI 90 %", "VI 95 %"},
                {}};
        for (int bet = 1; bet <= 9; ++bet) {
            const SpinFigures &o = Exact(r, bet, 0), &l = Exact(r, bet, 1);
            // The index in play is worked out here from the mixed sd, not by mixing the two
            // indices: an sd does not mix in proportion to the share. With z 1.645, an sd of 6 and
            // a bet of 3 it is 3.290.
            const Mixed sd = SdInPlay(o, l, Bet(r, bet).bonuses);
            t.rows.push_back({std::to_string(bet), Fmt("%.4f", o.sd), Fmt("%.3f", o.Vi(kZ90)), Fmt("%.3f", o.Vi(kZ95)),
                              Fmt("%.4f", l.sd), Fmt("%.3f", l.Vi(kZ90)), Fmt("%.3f", l.Vi(kZ95)),
                              Fmt("%.4f ±%.4f", sd.value, (sd.ci.hi - sd.ci.lo) / 2),
                              Fmt("%.3f", kZ90 * sd.value / bet), Fmt("%.3f", kZ95 * sd.value / bet)});
        }
        out.push_back(t);
    }
    {
        Table t{"spread",
                "HOW FAR A SESSION'S RTP SPREADS: after n spins from 700 credits, bonuses when short",
                "mean, and the 90 % range (5 % and 95 % of sessions) with each end's 99 % interval; up to " +
                    Power(kSpreadSessionSpins) + " spins from " + std::to_string(r.spreadSessions) +
                    " fresh sessions, beyond it (*) normal about the long run with the spread of its " +
                    Power(r.options.chunk) + "-spin sessions",
                {"bet", ""},
                {}};
        // The headings, and the star for a normal estimate, come from bet 1 and stand for all nine
        // bets. The spread of each bet must therefore have the same spin counts in the same order.
        const auto& spread = Bet(r, 1).spread;
        for (const SpreadPoint& p : spread) t.head.push_back(Power(p.spins) + (p.normal ? " *" : ""));
        for (int bet = 1; bet <= 9; ++bet) {
            const auto& s = Bet(r, bet).spread;
            // Three rows for each bet: the mean, then the 5 % and the 95 % end. The bet is written
            // in the first alone, and the empty strings keep the other two in line with the
            // columns.
            std::vector<std::string> mean{std::to_string(bet), "mean"}, lo{"", "5 %"}, hi{"", "95 %"};
            for (const SpreadPoint& p : s) {
                mean.push_back(Pct(p.mean, 2));
                lo.push_back(Pct(p.lo, 2) + " " + Ci(p.loCi, 2));
                hi.push_back(Pct(p.hi, 2) + " " + Ci(p.hiCi, 2));
            }
            t.rows.push_back(mean);
            t.rows.push_back(lo);
            t.rows.push_back(hi);
        }
        out.push_back(t);
    }
    {
        Table t{"bankroll",
                "THE BANKROLL A PLAYER NEEDS: starting credits to go broke within " + std::to_string(kRuinHorizon) +
                    " spins less often than 1 %, 10 %, 50 %",
                "broke: short of the bet; a player past a new player's first spins, no bonuses; " +
                    std::to_string(r.ruinSessions) +
                    " sessions on the same streams at every start, the start found by "
                    "bisection; P(broke) at that start with its 99 % interval",
                {"bet"},
                {}};
        // Two headings for each target, matched below by two cells for each Bankroll, so bankroll
        // must follow the order of kRuinTargets. The title above spells out 1 %, 10 % and 50 % by
        // hand and has to change together with the targets.
        for (double target : kRuinTargets) {
            t.head.push_back(Fmt("below %g %%: credits", target * 100));
            t.head.push_back("P(broke) [99 % CI]");
        }
        for (int bet = 1; bet <= 9; ++bet) {
            std::vector<std::string> row{std::to_string(bet)};
            for (const Bankroll& b : Bet(r, bet).bankroll) {
                row.push_back(Count(b.credits));
                row.push_back(Pct(b.pBroke, 2) + " " + Ci(b.ci, 2));
            }
            t.rows.push_back(row);
        }
        out.push_back(t);
    }
    return out;
}

// The rarest award over bets and kinds of spin, and what a run of 10^8 spins expects of it.
std::string RarestText(const Report& r) {
    const auto& awards = Awards();
    double rarest = 1;
    std::string what;
    for (int bet = 1; bet <= 9; ++bet)
        for (size_t a = 0; a < awards.size(); ++a) {
            // Index 0: the search goes over ordinary spins. An award that cannot come up at some
            // bet has probability 0 and is passed over, or it would take the place of the rarest.
            // Among equals the first one found stays, which is the one at the lowest bet.
            const double p = Exact(r, bet, 0).awards[a];
            if (p > 0 && p < rarest) {
                rarest = p;
                what = awards[a].name + " at " + Lines(bet);
            }
        }
    // The chance of not seeing it at all is (1 - p)^10^8, for small p very nearly exp(-p x 10^8).
    // At p = 1e-7 that is 10 times on average and "1 - 4.54e-05"; the difference is left written
    // out because as one number it would round to 1.
    return Fmt(
        "every award at every bet in 10^8 ordinary spins: the rarest, %s (%s), comes up %.0f times on average, "
        "at least once with probability 1 - %.3g",
        what.c_str(), OneIn(rarest).c_str(), rarest * 1e8, std::exp(-rarest * 1e8));
}
}  // namespace

std::string FormatReportText(const Report& r) {
    std::string out = "velmora-math report: the machine's mathematics at every bet, 1 to 9 lines\n";
    out +=
        "exact: per spin, from the closed-form stop distributions of the draws and the line rules (ordinary and lucky "
        "spins)\n";
    // This line holds the run time and the number of threads, so two runs with the same seed need
    // not print the same text.
    out += RunText(r) + "\n";
    out +=
        "more: --spins N (per bet and long run; the spread and bankroll runs grow with it), --seed S, --threads T\n\n";
    for (const Table& t : ReportTables(r)) out += TableText(t);
    out += RarestText(r) + "\n";
    return out;
}

// Writes the document by hand, piece by piece, with probabilities and returns as plain fractions,
// not percentages. The outer object opened here is closed at the very end, so a new section has to
// go in between with its own comma.
std::string FormatReportJson(const Report& r) {
    const ReportOptions& o = r.options;
    const auto& awards = Awards();
    std::string out = "{\"run\": {\"spins_per_long_run\": " + Count(o.spins) +
                      ", \"session_spins\": " + Count(o.chunk) + ", \"spread_sessions\": " + Count(r.spreadSessions) +
                      ", \"spread_session_spins\": " + Count(kSpreadSessionSpins) +
                      ", \"ruin_sessions\": " + Count(r.ruinSessions) + ", \"ruin_horizon\": " + Count(kRuinHorizon) +
                      ", \"seed\": " + std::to_string(o.seed) + ", \"threads\": " + std::to_string(o.threads) +
                      ", \"spins_played\": " + Count(r.spinsPlayed) + ", \"seconds\": " + Num(r.seconds) +
                      ", \"start_credits\": " + std::to_string(Player::START_CREDITS) + ", \"ci\": 0.99},\n";
    out += "\"awards\": [";
    for (size_t a = 0; a < awards.size(); ++a) {
        // The comma goes before each element but the first, which leaves none trailing. The
        // std::string in the middle is needed: two character pointers cannot be added with +.
        out += (a ? ", " : "") + std::string("{\"name\": ") + Quote(awards[a].name) +
               ", \"supers\": " + std::to_string(awards[a].supers) + ", \"kind\": " + std::to_string(awards[a].kind) +
               ", \"pay\": [";
        // Starts at bet 1, so element 0 of the JSON list is the pay at one line, while pay here is
        // indexed by the bet itself.
        for (int bet = 1; bet <= 9; ++bet)
            out += (bet > 1 ? ", " : "") + std::to_string(awards[a].pay[static_cast<size_t>(bet)]);
        out += "]}";
    }
    out += "],\n\"bands\": [";
    // The order of this list gives the meaning of the "bands" lists further down, which hold bare
    // numbers. A band without an upper limit has a negative BandHigh and gets null.
    for (int b = 0; b < kBands; ++b)
        out += (b ? ", " : "") + std::string("{\"name\": ") + Quote(BandName(b)) +
               ", \"low\": " + std::to_string(BandLow(b)) +
               ", \"high\": " + (BandHigh(b) < 0 ? std::string("null") : std::to_string(BandHigh(b))) + "}";
    out += "],\n\"bets\": [\n";
    auto longRun = [](const LongRun& l) {
        return "{\"rtp\": " + Num(l.rtp) + ", \"ci99\": " + Pair(l.rtpCi) + ", \"direct\": " + Num(l.direct) +
               ", \"direct_ci99\": " + Pair(l.directCi) + ", \"lucky_share\": " + Num(l.luckyShare) +
               ", \"lucky_share_ci99\": " + Pair(l.luckyCi) + ", \"runs_started\": " + Count(l.runsStarted) +
               ", \"spins_per_run\": " + Num(l.meanRun) + ", \"lucky_in_a_row\": " + Num(l.meanStretch) +
               ", \"sd_per_spin\": " + Num(l.sdPerSpin) + ", \"session_rtp_sd\": " + Num(l.sessionSd) +
               ", \"session_rtp_sd_ci99\": " + Pair(l.sessionSdCi) + ", \"ran_out\": " + Count(l.ranOut) +
               ", \"spins\": " + Count(l.options.spins) + ", \"sessions\": " + Count(l.sessions) + "}";
    };
    auto mixed = [](const Mixed& m) { return "{\"value\": " + Num(m.value) + ", \"ci99\": " + Pair(m.ci) + "}"; };
    for (int bet = 1; bet <= 9; ++bet) {
        const BetReport& b = Bet(r, bet);
        const SpinFigures &o = Exact(r, bet, 0), &l = Exact(r, bet, 1);
        const LongRun& play = b.bonuses;
        out += bet > 1 ? ",\n" : "";
        out += "{\"bet\": " + std::to_string(bet);
        // The text begins with a comma because it follows the "bet" member. Its bands and awards
        // are lists without names, to be read against the "bands" and "awards" at the top of the
        // document.
        auto spin = [&](const char* name, const SpinFigures& s) {
            std::string j = std::string(", \"") + name + "\": {\"ev\": " + Num(s.ev) + ", \"rtp\": " + Num(s.rtp) +
                            ", \"sd\": " + Num(s.sd) + ", \"vi90\": " + Num(s.Vi(kZ90)) +
                            ", \"vi95\": " + Num(s.Vi(kZ95)) + ", \"hit\": " + Num(s.hit) +
                            ", \"below_bet\": " + Num(s.below) + ", \"at_or_above_bet\": " + Num(s.atOrAbove) +
                            ", \"bands\": [";
            for (int k = 0; k < kBands; ++k) j += (k ? ", " : "") + Num(s.bands[static_cast<size_t>(k)]);
            j += "], \"awards\": [";
            for (size_t a = 0; a < s.awards.size(); ++a) j += (a ? ", " : "") + Num(s.awards[a]);
            return j + "]}";
        };
        out += spin("ordinary", o);
        out += spin("lucky", l);
        const Mixed sd = SdInPlay(o, l, play);
        // Here the figures are objects with a value and its interval, since they rest on the
        // simulated share. vi90 and vi95 are the exception and stay plain numbers; their interval
        // is that of sd times z / bet.
        out += ", \"in_play\": {\"hit\": " + mixed(InPlay(o.hit, l.hit, play)) +
               ", \"below_bet\": " + mixed(InPlay(o.below, l.below, play)) +
               ", \"at_or_above_bet\": " + mixed(InPlay(o.atOrAbove, l.atOrAbove, play)) + ", \"sd\": " + mixed(sd) +
               ", \"vi90\": " + Num(kZ90 * sd.value / bet) + ", \"vi95\": " + Num(kZ95 * sd.value / bet) +
               ", \"bands\": [";
        for (int k = 0; k < kBands; ++k)
            out += (k ? ", " : "") +
                   mixed(InPlay(o.bands[static_cast<size_t>(k)], l.bands[static_cast<size_t>(k)], play));
        out += "], \"awards\": [";
        for (size_t a = 0; a < o.awards.size(); ++a)
            out += (a ? ", " : "") + mixed(InPlay(o.awards[a], l.awards[a], play));
        out += "]}";
        out += ", \"long_run_bonuses\": " + longRun(b.bonuses) + ", \"long_run_700_again\": " + longRun(b.plain);
        out += ", \"spread\": [";
        for (size_t i = 0; i < b.spread.size(); ++i) {
            const SpreadPoint& p = b.spread[i];
            out += (i ? ", " : "") + std::string("{\"spins\": ") + Count(p.spins) +
                   ", \"method\": " + (p.normal ? "\"normal\"" : "\"sessions\"") +
                   ", \"samples\": " + Count(p.samples) + ", \"mean\": " + Num(p.mean) + ", \"p05\": " + Num(p.lo) +
                   ", \"p05_ci99\": " + Pair(p.loCi) + ", \"p95\": " + Num(p.hi) + ", \"p95_ci99\": " + Pair(p.hiCi) +
                   "}";
        }
        out += "], \"bankroll\": [";
        for (size_t i = 0; i < b.bankroll.size(); ++i) {
            const Bankroll& k = b.bankroll[i];
            // broke_below is the target as a fraction, so 1 % is written 0.01, and p_broke is the
            // estimate at the credits found for it.
            out += (i ? ", " : "") + std::string("{\"broke_below\": ") + Num(k.target) +
                   ", \"credits\": " + Count(k.credits) + ", \"p_broke\": " + Num(k.pBroke) +
                   ", \"ci99\": " + Pair(k.ci) + "}";
        }
        out += "]}";
    }
    return out + "\n]}\n";
}

// ---- the page's plots: inline SVG ----

namespace {
// A small canvas that collects SVG elements in body. x0 to y1 is the range of the data and must
// not be empty, as X and Y divide by its width; the rest is in pixels, with a wide right margin
// for the legend. Later elements cover earlier ones, so the range is set first, then Frame is
// called, whose filled rectangle would hide whatever was drawn before it.
struct Plot {
    double w = 900, h = 360, left = 70, right = 170, top = 30, bottom = 55;
    double x0 = 0, x1 = 1, y0 = 0, y1 = 1;
    bool logY = false;
    std::string body;
    // With the default margins the drawing area is 900 - 70 - 170 = 660 pixels wide, so the middle
    // of the range lands at 70 + 330 = 400.
    double X(double x)
    const { return left + (x - x0) / (x1 - x0) * (w - left - right); }
    double Y(double y) const {
        // With logY the caller passes the plain value, but y0 and y1 are powers of ten. For -7 to
        // 0, a value of 1 lands on the top edge at 30 and 1e-7 on the bottom edge at 305, since y
        // grows downwards in SVG. The value must be above 0.
        const double v = logY ? std::log10(y) : y;
        return h - bottom - (v - y0) / (y1 - y0) * (h - top - bottom);
    }
    void Add(const std::string& s) { body += s + "\n"; }
    // The text is escaped, while anchor and extra go into the tag as they are and must be valid
    // attributes.
    void Text(double x, double y, const std::string& s, const char* anchor = "middle", const char* extra = "") {
        Add(Fmt("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"%s\" %s>", x, y, anchor, extra) + Escape(s) + "</text>");
    }
    void Frame(const std::string& title, const std::string& xLabel, const std::string& yLabel) {
        Add(Fmt("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"#fbfbfd\" stroke=\"#999\"/>", left,
                top, w - left - right, h - top - bottom));
        // This is the middle of the drawing area, not of the whole picture: 450 - 50 = 400, the
        // same place the next line works out for the label of the x axis.
        Text(w / 2 - (right - left) / 2, 18, title, "middle", "font-weight=\"bold\"");
        Text(left + (w - left - right) / 2, h - 12, xLabel);
        // Written without Text because it needs a transform: the origin is moved to the label's
        // place before turning, so the label turns about its own middle.
        Add(Fmt("<text transform=\"translate(16 %.1f) rotate(-90)\" text-anchor=\"middle\">",
                top + (h - top - bottom) / 2) +
            Escape(yLabel) + "</text>");
    }
    // Draws a line across the whole area as well as the label. The 4 pixels lower the baseline, so
    // that the figure stands about level with its line.
    void YTick(double y, const std::string& label) {
        const double py = Y(y);
        Add(Fmt("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#ddd\"/>", left, py, w - right, py));
        Text(left - 6, py + 4, label, "end");
    }
    void XTick(double x, const std::string& label) {
        const double px = X(x);
        Add(Fmt("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#999\"/>", px, h - bottom, px,
                h - bottom + 5));
        Text(px, h - bottom + 18, label);
    }
    // i is the row, counted from 0 by the caller; rows are 18 pixels apart in the right margin.
    // Nothing checks for a row used twice, so the callers keep a running count.
    void Legend(int i, const std::string& color, const std::string& label, bool dashed = false) {
        const double lx = w - right + 14, ly = top + 14 + 18 * i;
        Add(Fmt("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"6\"%s/>", lx,
                ly - 4, lx + 18, ly - 4, color.c_str(), dashed ? " stroke-dasharray=\"4 2\"" : ""));
        Text(lx + 24, ly, label, "start");
    }
    // Only the opening tag goes through Fmt. The body is added as a string, because it would not
    // fit in Fmt's buffer and would be cut.
    std::string Svg(const std::string& label) const {
        return Fmt("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 %.0f %.0f\" width=\"%.0f\" height=\"%.0f\" "
                   "role=\"img\" "
                   "font-family=\"sans-serif\" font-size=\"12\">",
                   w, h, w, h) +
               "<title>" + Escape(label) + "</title>\n" + body + "</svg>\n";
    }
};
// Bet 1 blue through bet 9 red.
std::string BetColor(int bet) { return Fmt("hsl(%d, 70%%, 45%%)", 220 - (bet - 1) * 27); }

// Nice steps for a linear axis.
double Step(double span) {
    // Aims at about six steps and rounds the step up to 1, 2, 2.5, 5 or 10 times a power of ten. A
    // span of 20 gives raw 3.33 and mag 1, so the step is 5. The span must be above 0 for the
    // logarithm.
    const double raw = span / 6, mag = std::pow(10, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (raw <= m * mag) return m * mag;
    // raw / mag lies below 10, so the loop has normally returned by now; this covers rounding at
    // the very edge.
    return 10 * mag;
}

std::string WinPlot(const Report& r) {
    Plot p;
    // From here on y0 and y1 are powers of ten, so the axis runs from 1e-7 to 1. Along x every
    // band is one unit wide.
    p.logY = true;
    p.x0 = 0;
    p.x1 = kBands;
    p.y0 = -7;
    p.y1 = 0;
    p.Frame("The win as a multiple of the bet, in play", "win / bet", "probability per spin (log)");
    for (int e = -7; e <= 0; ++e) p.YTick(std::pow(10, e), e == 0 ? "1" : Fmt("1e%d", e));
    // The nine bars fill 0.8 of a band, leaving 0.1 free on both sides. In band 2 the bar of bet 9
    // begins at 2 + 0.1 + 8 x 0.8 / 9 = 2.81 and ends at 2.9.
    const double group = 1, bar = 0.8 / 9;
    for (int b = 0; b < kBands; ++b) {
        p.XTick(b + 0.5, BandName(b));
        for (int bet = 1; bet <= 9; ++bet) {
            const double v = InPlay(Exact(r, bet, 0).bands[static_cast<size_t>(b)],
                                    Exact(r, bet, 1).bands[static_cast<size_t>(b)], Bet(r, bet).bonuses)
                                 .value;
            // Such a bar would have no height or a negative one, and the logarithm of 0 is not
            // finite. A probability this small, 0 included, is left out of the plot.
            if (v <= 1e-7) continue;
            const double x = b * group + 0.1 + (bet - 1) * bar;
            // The rectangle hangs from the value down to 1e-7, the bottom of the axis, so that
            // figure has to change together with y0 and the test above. Half a pixel is taken off
            // the width to part neighbouring bars, and the inner title shows as a tooltip in
            // browsers.
            p.Add(
                Fmt("<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"%s\"><title>bet %d, %s: "
                    "%s</title></rect>",
                    p.X(x), p.Y(v), p.X(x + bar) - p.X(x) - 0.5, p.Y(1e-7) - p.Y(v), BetColor(bet).c_str(), bet,
                    BandName(b), Prob(v).c_str()));
        }
    }
    for (int bet = 1; bet <= 9; ++bet) p.Legend(bet - 1, BetColor(bet), Lines(bet));
    return p.Svg("win distribution");
}

std::string SpreadPlot(const Report& r) {
    Plot p;
    const auto& s1 = Bet(r, 1).spread;
    // The x axis is logarithmic too, but Plot does that for y alone, so the logarithm is taken
    // here and at every use of X below. A fifth of a power of ten is left free at both ends. The
    // spread must not be empty and must run from few spins to many.
    p.x0 = std::log10(static_cast<double>(s1.front().spins)) - 0.2;
    p.x1 = std::log10(static_cast<double>(s1.back().spins)) + 0.2;
    // Starting at 1 keeps 100 % inside the range, where the dashed line is drawn, even if all
    // sessions lie on one side of it.
    double lo = 1, hi = 1;
    // The range is measured over these three bets and only they are drawn, so both loops have to
    // use the same list.
    const int shown[3] = {1, 5, 9};
    for (int bet : shown)
        for (const SpreadPoint& s : Bet(r, bet).spread) {
            lo = std::min(lo, s.lo);
            hi = std::max(hi, s.hi);
        }
    // The step is chosen in percent to put the ticks on round figures, then the range is widened
    // to whole steps. For 0.62 to 1.31 the span is 69, raw 11.5 and the step 20 %, so the axis
    // runs from 60 % to 140 %.
    const double step = Step((hi - lo) * 100) / 100;
    p.y0 = std::floor(lo / step) * step;
    p.y1 = std::ceil(hi / step) * step;
    p.Frame("A session's RTP after n spins: mean and 90 % range", "spins", "RTP");
    // Adding the step again and again gathers rounding errors. Half a step of slack makes sure the
    // top tick is drawn and cannot let in one more.
    for (double y = p.y0; y <= p.y1 + step / 2; y += step) p.YTick(y, Fmt("%.0f%%", y * 100));
    for (const SpreadPoint& s : s1) p.XTick(std::log10(static_cast<double>(s.spins)), Power(s.spins));
    p.Add(Fmt("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#555\" stroke-dasharray=\"3 3\"/>",
              p.left, p.Y(1), p.w - p.right, p.Y(1)));
    int legend = 0;
    for (int bet : shown) {
        const auto& s = Bet(r, bet).spread;
        // The band is one closed outline: along the upper ends from left to right, then back along
        // the lower ends from right to left. Running both the same way would make the polygon
        // cross itself.
        std::string band, mean;
        for (const SpreadPoint& q : s)
            band += Fmt("%.1f,%.1f ", p.X(std::log10(static_cast<double>(q.spins))), p.Y(q.hi));
        for (auto it = s.rbegin(); it != s.rend(); ++it)
            band += Fmt("%.1f,%.1f ", p.X(std::log10(static_cast<double>(it->spins))), p.Y(it->lo));
        for (const SpreadPoint& q : s)
            mean += Fmt("%.1f,%.1f ", p.X(std::log10(static_cast<double>(q.spins))), p.Y(q.mean));
        const std::string c = BetColor(bet);
        p.Add("<polygon points=\"" + band + "\" fill=\"" + c + "\" fill-opacity=\"0.15\" stroke=\"" + c +
              "\" stroke-width=\"1\"/>");
        p.Add("<polyline points=\"" + mean + "\" fill=\"none\" stroke=\"" + c + "\" stroke-width=\"2\"/>");
        p.Legend(legend++, c, Lines(bet));
    }
    p.Legend(legend, "#555", "100 %", true);
    return p.Svg("RTP spread against spins");
}

std::string RtpPlot(const Report& r) {
    Plot p;
    p.x0 = 0.5;
    p.x1 = 9.5;
    double lo = 1, hi = 1;
    // The range covers the three series drawn below. The return on lucky spins alone is left out
    // and given in the title instead, as a range that took it in would flatten the rest.
    for (int bet = 1; bet <= 9; ++bet)
        for (double v : {Exact(r, bet, 0).rtp, Bet(r, bet).bonuses.rtp, Bet(r, bet).plain.rtp}) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    const double step = Step((hi - lo) * 100) / 100;
    p.y0 = std::floor(lo / step) * step;
    p.y1 = std::ceil(hi / step) * step;
    p.Frame("RTP by bet (lucky spins alone: " + Pct(Exact(r, 9, 1).rtp, 1) + " at 9 lines, off the scale)", "lines bet",
            "RTP");
    for (double y = p.y0; y <= p.y1 + step / 2; y += step) p.YTick(y, Fmt("%.0f%%", y * 100));
    for (int bet = 1; bet <= 9; ++bet) p.XTick(bet, std::to_string(bet));
    // The functions hold references to r and must not outlive this call. Ordinary spins are exact
    // and have no interval: their ci is an empty std::function, which tests false below, so no bar
    // is drawn for them.
    struct Series {
        const char* name;
        const char* color;
        std::function<double(int)> value;
        std::function<Interval(int)> ci;
    } series[] = {
        {"ordinary spins", "#1f5fbf", [&](int b) { return Exact(r, b, 0).rtp; }, nullptr},
        {"long run, bonuses", "#c0392b", [&](int b) { return Bet(r, b).bonuses.rtp; },
         [&](int b) { return Bet(r, b).bonuses.rtpCi; }},
        {"long run, 700 again", "#27885a", [&](int b) { return Bet(r, b).plain.rtp; },
         [&](int b) { return Bet(r, b).plain.rtpCi; }},
    };
    int legend = 0;
    for (const Series& s : series) {
        std::string line;
        for (int bet = 1; bet <= 9; ++bet) {
            line += Fmt("%.1f,%.1f ", p.X(bet), p.Y(s.value(bet)));
            p.Add(Fmt("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"3.5\" fill=\"%s\"><title>%s, bet %d: %s</title></circle>",
                      p.X(bet), p.Y(s.value(bet)), s.color, s.name, bet, Pct(s.value(bet), 3).c_str()));
            if (s.ci) {
                const Interval i = s.ci(bet);
                p.Add(Fmt("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"2\"/>",
                          p.X(bet), p.Y(i.lo), p.X(bet), p.Y(i.hi), s.color));
            }
        }
        p.Add(std::string("<polyline points=\"") + line + "\" fill=\"none\" stroke=\"" + s.color +
              "\" stroke-width=\"1.5\"/>");
        p.Legend(legend++, s.color, s.name);
    }
    p.Add(Fmt("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#555\" stroke-dasharray=\"3 3\"/>",
              p.left, p.Y(1), p.w - p.right, p.Y(1)));
    p.Legend(legend, "#555", "100 %", true);
    return p.Svg("RTP by bet");
}
}  // namespace

// The page stands alone: its styles and plots are inside it, so the one file can be moved or
// mailed. The charset has to be declared because the cells hold "±" in UTF-8.
std::string FormatReportHtml(const Report& r) {
    std::string out =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
        "<title>velmora-math report</title>\n<style>\n"
        "body{font-family:sans-serif;margin:24px auto;max-width:1180px;color:#222;padding:0 16px}\n"
        "h1{font-size:22px}h2{font-size:16px;margin:28px 0 4px}p{margin:4px 0}.note{color:#555;font-size:13px}\n"
        "table{border-collapse:collapse;font-size:12.5px;font-variant-numeric:tabular-nums;margin-top:6px}\n"
        "th,td{border:1px solid #ccc;padding:3px 7px;text-align:right;white-space:nowrap}thead th{background:#eef1f6}\n"
        "tbody th{text-align:left;background:#f7f7f7}svg{display:block;margin:12px 0;max-width:100%;height:auto}\n"
        "</style></head><body>\n<h1>velmora-math report: the machine's mathematics at every bet, 1 to 9 lines</h1>\n";
    out +=
        "<p>Exact: per spin, from the closed-form stop distributions of the draws and the line rules (ordinary and "
        "lucky spins).</p>\n";
    out += "<p>" + Escape(RunText(r)) + ".</p>\n";
    out +=
        "<p class=\"note\">More: <code>velmora-math report --spins N --html FILE</code> (N per bet and long "
        "run).</p>\n";
    // The plots come before the tables and are added without Escape, being markup already; the
    // texts from RunText and RarestText are plain and do need it.
    out += WinPlot(r) + SpreadPlot(r) + RtpPlot(r);
    for (const Table& t : ReportTables(r)) out += TableHtml(t);
    out += "<p class=\"note\">" + Escape(RarestText(r)) + ".</p>\n</body></html>\n";
    return out;
}

// ---- check, draws, longrun ----

std::string FormatCheck(const CheckResult& c, bool json) {
    // The limit on |z| for all figures taken together. It is wider than the limit of a single 99 %
    // interval, because among many figures some fall outside their own by chance.
    const double zfw = c.familyZ;
    if (json) {
        std::string out = "{\"spins\": " + Count(c.options.spins) + ", \"seed\": " + std::to_string(c.options.seed) +
                          ", \"session_spins\": " + Count(c.options.chunk) +
                          ", \"threads\": " + std::to_string(c.options.threads) +
                          ", \"ordinary_spins\": " + Count(c.spins[0]) + ", \"lucky_spins\": " + Count(c.spins[1]) +
                          ", \"figures\": " + std::to_string(c.figures.size()) +
                          ", \"outside_99\": " + std::to_string(c.outside) + ", \"family_z\": " + Num(zfw) +
                          ", \"outside_family\": " + std::to_string(c.outsideFamily) +
                          ", \"largest_z\": " + Num(c.largestZ) + ", \"window_chi2\": [" + Num(c.windowChi2[0]) + ", " +
                          Num(c.windowChi2[1]) + "], \"window_df\": [" + std::to_string(c.windowDf[0]) + ", " +
                          std::to_string(c.windowDf[1]) + "], \"window_p\": [" + Num(c.windowP[0]) + ", " +
                          Num(c.windowP[1]) + "], \"pass\": " + (c.pass ? "true" : "false") +
                          ", \"seconds\": " + Num(c.seconds) + ", \"rows\": [";
        for (size_t i = 0; i < c.figures.size(); ++i) {
            const CheckedFigure& f = c.figures[i];
            out += (i ? ",\n" : "\n") + std::string("{\"figure\": ") + Quote(f.name) +
                   ", \"bet\": " + std::to_string(f.bet) + ", \"spin\": " + (f.lucky ? "\"lucky\"" : "\"ordinary\"") +
                   ", \"exact\": " + Num(f.exact) + ", \"simulated\": " + Num(f.simulated) +
                   ", \"ci99\": " + Pair(f.ci) + ", \"z\": " + Num(f.z) + "}";
        }
        return out + "]}\n";
    }
    std::string out = Fmt(
        "The report's exact figures against %lld simulated spins (seed %llu, sessions of %lld spins from %d "
        "credits, bet k %% 9 + 1 in session k, bonuses when short; %d threads, %.1f s)\n",
        static_cast<long long>(c.options.spins), static_cast<unsigned long long>(c.options.seed),
        static_cast<long long>(c.options.chunk), static_cast<int>(Player::START_CREDITS), c.options.threads, c.seconds);
    out += Fmt("spins: %lld ordinary, %lld lucky\n", static_cast<long long>(c.spins[0]),
               static_cast<long long>(c.spins[1]));
    out += Fmt(
        "every window against its exact probability: ordinary chi-square %.1f on %d df (p %.3f), lucky %.1f on %d df "
        "(p %.3f)\n",
        c.windowChi2[0], c.windowDf[0], c.windowP[0], c.windowChi2[1], c.windowDf[1], c.windowP[1]);
    out += Fmt(
        "%zu figures (per bet and kind of spin: rtp, sd, hit, below bet, at or above bet, 9 win bands, %zu awards)\n",
        c.figures.size(), Awards().size());
    // A 99 % interval misses once in a hundred times even when all is well, so out of 500 figures
    // about 5 are expected outside. The count alone is therefore no sign of an error.
    out += Fmt("inside their own 99 %% interval: %zu of %zu (%d outside; about %.1f expected by chance alone)\n",
               c.figures.size() - static_cast<size_t>(c.outside), c.figures.size(), c.outside,
               0.01 * static_cast<double>(c.figures.size()));
    out +=
        Fmt("inside the 99 %% band for all of them at once (|z| <= %.3f, Bonferroni): %zu of %zu; largest |z| %.3f\n",
            zfw, c.figures.size() - static_cast<size_t>(c.outsideFamily), c.figures.size(), c.largestZ);
    Table t{"",
            "per bet: exact against simulated",
            "",
            {"bet", "spin", "rtp exact", "simulated", "99 % CI", "sd exact", "simulated", "hit exact", "simulated",
             "99 % CI"},
            {}};
    // Looks a figure up by its exact name and returns null if there is none. The row of a bet is
    // then skipped without a message, so the names "rtp", "sd" and "hit" must agree with those
    // CheckExactFigures gives.
    auto find = [&](int bet, bool lucky, const char* name) -> const CheckedFigure* {
        for (const CheckedFigure& f : c.figures)
            if (f.bet == bet && f.lucky == lucky && f.name == name) return &f;
        return nullptr;
    };
    for (int bet = 1; bet <= 9; ++bet)
        for (bool lucky : {false, true}) {
            const CheckedFigure *rtp = find(bet, lucky, "rtp"), *sd = find(bet, lucky, "sd"),
                                *hit = find(bet, lucky, "hit");
            if (!rtp || !sd || !hit) continue;
            t.rows.push_back({std::to_string(bet), lucky ? "lucky" : "ordinary", Pct(rtp->exact, 4),
                              Pct(rtp->simulated, 4), Ci(rtp->ci, 4), Fmt("%.4f", sd->exact),
                              Fmt("%.4f", sd->simulated), Pct(hit->exact, 4), Pct(hit->simulated, 4), Ci(hit->ci, 4)});
        }
    out += "\n" + TableText(t);
    // Pointers into c.figures, which stays unchanged here, so that sorting does not copy the
    // figures. The stable sort keeps figures with equal |z| in their first order, and the list
    // comes out the same for the same result.
    std::vector<const CheckedFigure*> worst;
    for (const CheckedFigure& f : c.figures) worst.push_back(&f);
    std::stable_sort(worst.begin(), worst.end(), [](auto* a, auto* b) { return std::fabs(a->z) > std::fabs(b->z); });
    Table w{"",
            "the figures farthest from their exact value (every one outside its own 99 % interval, at least 10)",
            "",
            {"figure", "bet", "spin", "exact", "simulated", "99 % CI", "z"},
            {}};
    // Ten rows are shown in any case, or all if there are fewer. After that the list goes on while
    // figures lie outside their own interval and stops at the first inside. Three outside give 10
    // rows, fourteen give 14. This relies on the sort, which puts the largest |z| first.
    for (size_t i = 0; i < worst.size() && (i < 10 || !worst[i]->ci.Contains(worst[i]->exact)); ++i) {
        const CheckedFigure& f = *worst[i];
        w.rows.push_back({f.name, std::to_string(f.bet), f.lucky ? "lucky" : "ordinary", Fmt("%.8g", f.exact),
                          Fmt("%.8g", f.simulated), Fmt("[%.8g, %.8g]", f.ci.lo, f.ci.hi), Fmt("%+.3f", f.z)});
    }
    out += TableText(w);
    // The verdict is read from c.pass, not worked out again from the counts printed above.
    // RunLabCommand takes its exit status from the same field, so text and status agree.
    out += c.pass ? "check passed\n" : "CHECK FAILED\n";
    return out;
}

std::string FormatDraws(const DrawsResult& d, bool json) {
    if (json) {
        std::string out = "{\"spins\": " + Count(d.spins) + ", \"seed\": " + std::to_string(d.seed) +
                          ", \"seconds\": " + Num(d.seconds) + ", \"ranges\": [";
        for (size_t i = 0; i < d.spans.size(); ++i) {
            const DrawSpan& s = d.spans[i];
            // The three pair members are left out altogether when no pairs were tested, so a
            // reader of the JSON must allow for their absence. The text table keeps its columns
            // and shows "-" instead.
            out += (i ? ", " : "") +
                   Fmt("{\"lo\": %d, \"hi\": %d, \"draws\": %lld, ", s.lo, s.hi, static_cast<long long>(s.draws)) +
                   "\"chi2\": " + Num(s.chi2) + ", \"df\": " + std::to_string(s.df) + ", \"p\": " + Num(s.p) +
                   ", \"largest_deviation\": " + Num(s.largestDeviation) +
                   (s.pairs ? ", \"pair_chi2\": " + Num(s.pairChi2) + ", \"pair_df\": " + std::to_string(s.pairDf) +
                                  ", \"pair_p\": " + Num(s.pairP)
                            : std::string()) +
                   "}";
        }
        return out + "]}\n";
    }
    std::string out =
        Fmt("Every draw the game made in %lld spins (seed %llu, bets 1 to 9 by session, bonuses when short; %.1f s), "
            "by its range [lo, hi), against uniformity\n",
            static_cast<long long>(d.spins), static_cast<unsigned long long>(d.seed), d.seconds);
    Table t{"",
            "",
            "values: chi-square of the counts of each value; pairs: of successive draws of the same range, as pairs",
            {"range", "draws", "values: chi-square", "df", "p", "largest |count/expected - 1|", "pairs: chi-square",
             "df", "p"},
            {}};
    for (const DrawSpan& s : d.spans)
        t.rows.push_back({Fmt("[%d, %d)", s.lo, s.hi), Count(s.draws), Fmt("%.1f", s.chi2), std::to_string(s.df),
                          Fmt("%.4f", s.p), Fmt("%.2e", s.largestDeviation), s.pairs ? Fmt("%.1f", s.pairChi2) : "-",
                          s.pairs ? std::to_string(s.pairDf) : "-", s.pairs ? Fmt("%.4f", s.pairP) : "-"});
    return out + TableText(t);
}

// runs is indexed by the bet, so it needs ten entries, of which slot 0 is not read. header is
// looked at before json; ParseLabArgs refuses the two together, so for the command line the order
// makes no difference.
std::string FormatLongRuns(const std::vector<LongRun>& runs, const LabCommand& c, bool json, bool header) {
    const auto par = ComputePar();
    if (header) {
        // The output is C++ source to be compiled, and its opening comment repeats the command
        // with the spins, seed and chunk that make the same table again. The thread count is not
        // among them.
        std::string out =
            "#pragma once\n"
            "// Generated by `velmora-math longrun --spins " +
            Count(c.spins) + " --seed " + std::to_string(c.seed) + " --chunk " + Count(c.chunk) +
            " --header`\n"
            "// (run it again whenever the machine's rules change: math_report_test checks this table against the "
            "rules\n"
            "// and against a fresh smaller run). The long-run return of a player who bets the same lines every spin\n"
            "// from " +
            std::to_string(Player::START_CREDITS) + " credits, in sessions of " + Count(c.chunk) +
            " spins, taking the hourly and daily bonuses when short:\n"
            "// (1 - lucky share) x ordinary RTP + lucky share x lucky RTP, the share simulated (99 % intervals,\n"
            "// sessions the unit), the RTPs exact (par's, as they were when the table was made).\n"
            "#include <array>\n\nnamespace machine_math {\n\n"
            "struct LongRunEntry {\n"
            "    int bet;\n"
            "    double rtp, rtpLo, rtpHi;\n"
            "    double luckyShare, luckyLo, luckyHi;\n"
            "    double ordinaryRtp, luckyRtp;\n"
            "    long long spins, sessions;\n"
            "};\n" +
            Fmt("inline constexpr unsigned long long kLongRunSeed = %lluULL;\n",
                static_cast<unsigned long long>(c.seed)) +
            Fmt("inline constexpr long long kLongRunChunk = %lld;\n", static_cast<long long>(c.chunk)) +
            "// [bet]; [0] is no bet.\n"
            "inline constexpr std::array<LongRunEntry, 10> kLongRun = {{\n"
            "    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},\n";
        for (int bet = 1; bet <= 9; ++bet) {
            const LongRun& l = runs[static_cast<size_t>(bet)];
            // 17 significant digits are enough for a double to be read back exactly, so a test can
            // compare against the very same numbers. The eleven values follow the order of the
            // fields of LongRunEntry written above. FindRow's result is used without a test: par
            // must have both kinds of row for every bet.
            out += Fmt("    {%d, %.17g, %.17g, %.17g, %.17g, %.17g, %.17g, %.17g, %.17g, %lld, %lld},\n", bet, l.rtp,
                       l.rtpCi.lo, l.rtpCi.hi, l.luckyShare, l.luckyCi.lo, l.luckyCi.hi, FindRow(par, bet, false)->rtp,
                       FindRow(par, bet, true)->rtp, static_cast<long long>(l.options.spins),
                       static_cast<long long>(l.sessions));
        }
        return out + "}};\n\n}  // namespace machine_math\n";
    }
    if (json) {
        std::string out = "{\"spins_per_bet\": " + Count(c.spins) + ", \"seed\": " + std::to_string(c.seed) +
                          ", \"session_spins\": " + Count(c.chunk) + ", \"bets\": [";
        for (int bet = 1; bet <= 9; ++bet) {
            const LongRun& l = runs[static_cast<size_t>(bet)];
            out += (bet > 1 ? ", " : "") + Fmt("{\"bet\": %d, ", bet) + "\"rtp\": " + Num(l.rtp) +
                   ", \"ci99\": " + Pair(l.rtpCi) + ", \"direct\": " + Num(l.direct) +
                   ", \"direct_ci99\": " + Pair(l.directCi) + ", \"lucky_share\": " + Num(l.luckyShare) +
                   ", \"lucky_share_ci99\": " + Pair(l.luckyCi) + ", \"sessions\": " + Count(l.sessions) + "}";
        }
        return out + "]}\n";
    }
    std::string out =
        Fmt("The long run of a player betting the same lines every spin from %d credits, bonuses when short: %lld "
            "spins per bet in sessions of %lld, seed %llu\n",
            static_cast<int>(Player::START_CREDITS), static_cast<long long>(c.spins), static_cast<long long>(c.chunk),
            static_cast<unsigned long long>(c.seed));
    Table t{"", "", "", {"bet", "rtp", "99 % CI", "pay/bet", "99 % CI", "lucky share", "99 % CI", "sessions"}, {}};
    for (int bet = 1; bet <= 9; ++bet) {
        const LongRun& l = runs[static_cast<size_t>(bet)];
        t.rows.push_back({std::to_string(bet), Pct(l.rtp, 4), Ci(l.rtpCi, 4), Pct(l.direct, 3), Ci(l.directCi, 3),
                          Pct(l.luckyShare, 4), Ci(l.luckyCi, 4), Count(l.sessions)});
    }
    return out + TableText(t);
}

// A negative count writes without end until the reader goes away. The result is an exit status: 0
// when all bytes were written or the reader closed the pipe, 1 for other write errors.
int WriteStream(int fd, uint64_t seed, uint64_t index, int64_t bytes) {
    SeededRandom rng;
    rng.SeedStream(seed, index);
    // By default the signal would kill the process at the next write. Ignored, it lets write fail
    // with EPIPE, which is handled below. The setting holds for the whole process and is not put
    // back.
    std::signal(SIGPIPE, SIG_IGN);  // a reader that has read enough closes the pipe: that ends the stream
    // The size must stay a multiple of 4, because the loop below stores four bytes at a time
    // without checking for the end.
    std::vector<unsigned char> buf(1 << 16);
    for (int64_t left = bytes; bytes < 0 || left > 0;) {
        for (size_t i = 0; i < buf.size(); i += 4) {
            const uint32_t v = rng.Next32();
            // The lowest byte goes first whatever the machine's own byte order, so a seed and
            // stream give the same bytes everywhere: 0x01020304 is written as 04 03 02 01.
            buf[i] = static_cast<unsigned char>(v);
            buf[i + 1] = static_cast<unsigned char>(v >> 8);
            buf[i + 2] = static_cast<unsigned char>(v >> 16);
            buf[i + 3] = static_cast<unsigned char>(v >> 24);
        }
        // The last block is filled whole and cut on writing. 70000 bytes are one block of 65536
        // and one of 4464; a count that is no multiple of 4 ends in the middle of a number.
        size_t n = bytes < 0 ? buf.size()
                             : static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(buf.size())));
        // write may take fewer bytes than offered, above all on a pipe, so it goes on from where
        // it stopped. A signal that interrupts it before anything was written is no error, and the
        // call is repeated.
        for (size_t at = 0; at < n;) {
            const ssize_t w = ::write(fd, buf.data() + at, n - at);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return errno == EPIPE ? 0 : 1;
            at += static_cast<size_t>(w);
        }
        left -= static_cast<int64_t>(n);
    }
    return 0;
}

// Runs one command from arguments to output and returns the exit status: that of usage for bad
// arguments, 1 when a file or the stream cannot be written, 3 when a check fails, otherwise 0.
int RunLabCommand(const std::string& command, const std::vector<std::string>& args, int (*usage)(const char*)) {
    std::string error;
    auto c = ParseLabArgs(command, args, error, DefaultThreads());
    if (!c) return usage(error.c_str());
    // Its output is raw bytes on stdout, so it leaves before any of the code that prints text
    // there.
    if (command == "stream") return WriteStream(STDOUT_FILENO, c->seed, c->stream, c->bytes);
    if (command == "report") {
        ReportOptions o;
        o.spins = c->spins;
        o.seed = c->seed;
        o.threads = c->threads;
        o.chunk = c->chunk;
        // Progress goes to stderr and so does not mix with the report on stdout. It is shown on a
        // terminal without being asked for; --progress forces it when stderr goes elsewhere.
        const bool progress = c->progress || isatty(STDERR_FILENO);
        size_t shown = 0;
        const Report r = MakeReport(o, [&](const std::string& step) {
            if (!progress) return;
            std::string line = "report: " + step;
            // The width is taken before padding. Each step overwrites the last one from the start
            // of the line, so a shorter text needs spaces to cover the rest: after 30 characters,
            // one of 22 gets 8 more. Storing the padded length would keep all later lines that
            // wide.
            const size_t width = line.size();
            if (line.size() < shown) line.append(shown - line.size(), ' ');
            shown = width;
            std::fprintf(stderr, "\r%s", line.c_str());
            std::fflush(stderr);
        });
        if (progress && shown) std::fprintf(stderr, "\r%s\r", std::string(shown, ' ').c_str());
        if (!c->html.empty()) {
            std::ofstream f(c->html, std::ios::binary | std::ios::trunc);
            f << FormatReportHtml(r);
            // Closed before the test because the last of the data may be written only then, and a
            // full disk would otherwise go unseen. A file that could not be opened is caught by
            // the same test. On failure nothing is printed to stdout.
            f.close();
            if (!f) {
                std::fprintf(stderr, "velmora-math: could not write %s: %s\n", c->html.c_str(), std::strerror(errno));
                return 1;
            }
        }
        // Printed even when --html was given: the page comes on top of the text or JSON and does
        // not replace it.
        std::fputs((c->json ? FormatReportJson(r) : FormatReportText(r)).c_str(), stdout);
        return 0;
    }
    if (command == "check") {
        CheckOptions o;
        o.spins = c->spins;
        o.seed = c->seed;
        o.threads = c->threads;
        o.chunk = c->chunk;
        const CheckResult r = CheckExactFigures(o, ComputeExact());
        std::fputs(FormatCheck(r, c->json).c_str(), stdout);
        // A failed check has a status of its own, 3, so a script can tell figures that do not
        // agree from a command that could not run.
        return r.pass ? 0 : 3;
    }
    if (command == "draws") {
        std::fputs(FormatDraws(CheckDraws(c->spins, c->seed, c->threads), c->json).c_str(), stdout);
        return 0;
    }
    if (command == "longrun") {
        // The intervals take sessions as their unit, and one session shows no spread to estimate
        // them from. Exactly twice the chunk gives (2 x chunk - 1) / chunk + 1 = 2 sessions and is
        // enough.
        if (c->header && c->spins < 2 * c->chunk)
            return usage("--header needs two sessions or more: --spins of at least twice --chunk");
        const auto par = ComputePar();
        // Ten entries so that the bet is the index; slot 0 stays as it was made.
        std::vector<LongRun> runs(10);
        // Each bet plays from a seed made out of --seed and its own number, so its result does not
        // depend on the bets played before it.
        for (int bet = 1; bet <= 9; ++bet)
            runs[static_cast<size_t>(bet)] = PlayLongRun({bet, true, c->spins, c->chunk,
                                                          PartSeed(c->seed, static_cast<uint64_t>(bet)), c->threads},
                                                         par);
        std::fputs(FormatLongRuns(runs, *c, c->json, c->header).c_str(), stdout);
        return 0;
    }
    // Reached by an unknown command without arguments. With arguments, ParseLabArgs has already
    // turned it away, since no option in its table belongs to that command.
    return usage(("unknown command " + command).c_str());
}

}  // namespace machine_math
