/*
 * Turns argument strings into AppOptions through one table, which also gives the usage text, so an
 * option is added in one place. The parser walks the arguments left to right, finds each row,
 * takes its value if the row has one and lets the row's reader check and store it; a later option
 * overwrites an earlier one. OptionState carries what readers must tell each other or the loop:
 * that a safe area was set, or that parsing should stop. Rules between options wait until the loop
 * is over. Settings file entries are judged by the same parser.
 */
#include "app/shell/Options.h"

#include "Scripts/Translation.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "app/shell/SettingsFile.h"
#include "platform/Clock.h"
#include "platform/Files.h"

const std::vector<Device>& Devices() {
    // The first entry is also the screen of a run without options, so "reference" has to stay
    // first. Safe areas count from the bottom left: "notch" leaves 102 pixels below and 2436 - 102
    // - 2202 = 132 above.
    static const std::vector<Device> list = {
        {"reference", 640, 1136, 0, 0, 640, 1136, 326, "640 x 1136, the layout's reference screen"},
        {"phone", 1080, 1920, 0, 0, 1080, 1920, 420, "1080 x 1920 phone"},
        {"notch", 1125, 2436, 0, 102, 1125, 2202, 458, "1125 x 2436 tall phone, notch at the top, bar at the bottom"},
        {"wide", 1080, 1600, 0, 0, 1080, 1600, 240, "1080 x 1600 wide screen"},
    };
    return list;
}

// The name must match exactly, case included. The pointer stays good for the whole run, as the
// list is static and const.
const Device* FindDevice(const std::string& name) {
    for (auto& d : Devices())
        if (d.name == name) return &d;
    return nullptr;
}

namespace {
bool ParseInt(const std::string& s, long long lo, long long hi, long long& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    // Cleared first because strtoll sets errno only on failure. On overflow it returns the largest
    // value, which the range test alone would let through when hi is INT64_MAX, as it is for
    // --seed.
    errno = 0;
    long long v = std::strtoll(s.c_str(), &end, 10);
    if (*end || errno || v < lo || v > hi) return false;
    out = v;
    return true;
}
bool ParseFloat(const std::string& s, float lo, float hi, float& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    float v = std::strtof(s.c_str(), &end);
    // NaN needs the isfinite test: it compares false with both bounds and would pass as in range.
    // A number too large for a float becomes infinity and stops here too.
    if (*end || !std::isfinite(v) || v < lo || v > hi) return false;
    out = v;
    return true;
}
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::stringstream ss(s);
    std::string part;
    while (std::getline(ss, part, sep)) out.push_back(part);
    // getline yields no empty part after a final separator. Adding it makes "1,2,3,4," five parts,
    // so --safe-area refuses it instead of reading four good numbers.
    if (!s.empty() && s.back() == sep) out.push_back("");
    return out;
}

using State = OptionState;
constexpr size_t kMaxCaFileBytes = 16u << 20;  // the system's whole bundle is a fraction of it
// Refuses only an empty name, with the caller's message; whether the directory exists is not
// looked at here.
bool Directory(std::string& out, const std::string& v, std::string& error, const char* empty) {
    out = v;
    if (!out.empty()) return true;
    error = empty;
    return false;
}

// In the order of --help.
const std::vector<Option> kOptions = {
    {"--device", "NAME", "emulate a phone screen:", true,
     [](AppOptions& o, const std::string& v, State& st, std::string& error) {
         const Device* d = FindDevice(v);
         if (!d) {
             error = "unknown device '" + v + "'";
             return false;
         }
         // Replaces the whole screen, density included, so --screen, --safe-area or --dpi adjust a
         // device only when they come after it.
         o.screen = {d->width, d->height, d->safeX, d->safeY, d->safeWidth, d->safeHeight, d->dpi};
         // A later --screen now keeps the device's safe area. "--device notch --screen 1125x2000"
         // therefore fails the closing check, since 102 + 2202 = 2304 reaches past 2000.
         st.safeGiven = true;
         return true;
     },
     [] {
         std::string names;
         for (auto& d : Devices()) names += " " + d.name;
         return names;
     }},
    {"--screen", "WxH", "screen size in pixels", true,
     [](AppOptions& o, const std::string& v, State& st, std::string& error) {
         auto parts = Split(v, 'x');
         long long w, h;
         // The count is tested first, which keeps the indexing in range: "640" or "640X1136" gives
         // one part and goes straight to the error.
         if (parts.size() != 2 || !ParseInt(parts[0], 64, kMaxScreenSide, w) ||
             !ParseInt(parts[1], 64, kMaxScreenSide, h)) {
             error = "--screen wants WxH in pixels (64 to " + std::to_string(kMaxScreenSide) + " a side), got '" + v +
                     "'";
             return false;
         }
         o.screen.width = static_cast<int>(w);
         o.screen.height = static_cast<int>(h);
         // With no safe area chosen so far it becomes the whole new screen; otherwise the
         // reference screen's 640 x 1136 would stay behind. One that was chosen survives, so
         // --safe-area and --screen work in either order.
         if (!st.safeGiven) {
             o.screen.safeX = o.screen.safeY = 0;
             o.screen.safeWidth = static_cast<float>(w);
             o.screen.safeHeight = static_cast<float>(h);
         }
         return true;
     }},
    {"--safe-area", "X,Y,W,H", "safe area in pixels, origin bottom left", true,
     [](AppOptions& o, const std::string& v, State& st, std::string& error) {
         auto parts = Split(v, ',');
         float f[4];
         bool ok = parts.size() == 4;
         // Stops at the first bad part, leaving the rest of f unset; the test below reads f only
         // when all four were parsed. Whether the area fits the screen cannot be told yet, as a
         // --screen may still follow.
         for (size_t k = 0; ok && k < 4; ++k) ok = ParseFloat(parts[k], 0, 16384, f[k]);
         if (!ok || f[2] < 1 || f[3] < 1) {
             error = "--safe-area wants X,Y,W,H in pixels, got '" + v + "'";
             return false;
         }
         o.screen.safeX = f[0];
         o.screen.safeY = f[1];
         o.screen.safeWidth = f[2];
         o.screen.safeHeight = f[3];
         st.safeGiven = true;
         return true;
     }},
    {"--dpi", "N", "screen density", true,
     [](AppOptions& o, const std::string& v, State&, std::string& error) {
         // ParseFloat writes its result only on success, so it can fill the field directly.
         if (ParseFloat(v, 0, 10000, o.screen.dpi)) return true;
         error = "--dpi wants a number from 0 to 10000, got '" + v + "'";
         return false;
     }},
    {"--headless", nullptr, "no window, no sound device; as fast as the machine can", true,
     [](AppOptions& o, const std::string&, State&, std::string&) { return o.headless = true; }},
    {"--frames", "N", "quit after N frames", true,
     [](AppOptions& o, const std::string& v, State&, std::string& error) {
         long long n;
         // The upper bound fits an int, so the cast below loses nothing.
         if (!ParseInt(v, 1, 100'000'000, n)) {
             error = "--frames wants a positive whole number, got '" + v + "'";
             return false;
         }
         o.frames = static_cast<int>(n);
         return true;
     }},
    {"--screenshot", "FILE.png", "write the last frame", true,
     [](AppOptions& o, const std::string& v, State&, std::string& error) {
         o.screenshot = v;
         if (IsScreenshotPath(o.screenshot)) return true;
         error = "--screenshot writes PNG or JPEG: the file must end in .png, .jpg or .jpeg, got '" + o.screenshot +
                 "'";
         return false;
     }},
    {"--script", "FILE", "play a scripted session", true,
     [](AppOptions& o, const std::string& v, State&, std::string& error) {
         o.script = v;
         // An empty name would be no script at all (a headless run without end).
         std::string why;
         if (!v.empty() && files::IsReadableFile(v, why)) return true;
         error = v.empty() ? "--script needs a file, got ''" : "--script: cannot read '" + v + "': " + why;
         return false;
     }},
    {"--seed", "N", "seed the game's draws", true,
     [](AppOptions& o, const std::string& v, State&, std::string& error) {
         long long n;
         // The lower bound of 0 keeps a negative seed from wrapping round in the cast to unsigned.
         if (!ParseInt(v, 0, INT64_MAX, n)) {
             error = "--seed wants a whole number, got '" + v + "'";
             return false;
         }
         o.seed = static_cast<uint64_t>(n);
         return true;
     }},
    {"--data-dir", "DIR", "where the save lives (default $XDG_DATA_HOME/velmora)", true,
     [](AppOptions& o, const std::string& v, State&, std::string& error) {
         // An empty name is a mistake (an unset variable), not a wish for the default save.
         return Directory(o.dataDir, v, error, "--data-dir needs a directory, got ''");
     }},
    {"--assets", "DIR", "the game's pictures, fonts and sounds (default: found next to the program)", true,
     [](AppOptions& o, const std::string& v, State&, std::string&) {
         // Taken unchecked, even when empty: GameAssetsDir then goes on to the environment
         // variable and the search.
         o.assetsDir = v;
         return true;
     }},
    {"--verbose", nullptr, "echo the debug log", true,
     [](AppOptions& o, const std::string&, State&, std::string&) { return o.verbose = true; }},
    {"--reduced-motion", nullptr, "less motion: a steady glow and steady lines, the win title without its pop", true,
     [](AppOptions& o, const std::string&, State&, std::string&) { return o.reducedMotion = true; }},
    {"--speak", nullptr,
     "say what a screen reader is told (spin results, bonuses) through speech-dispatcher (default: on while the "
     "desktop's screen reader is)",
     true, [](AppOptions& o, const std::string&, State&, std::string&) { return o.speak = true; }},
    {"--draw-every-frame", nullptr, "headless: still draw each changed frame (to measure drawing)", true,
     [](AppOptions& o, const std::string&, State&, std::string&) { return o.drawEveryFrame = true; }},
    {"--real-time", nullptr, "headless and scripts: run at the wall clock's pace instead of flat out", true,
     [](AppOptions& o, const std::string&, State&, std::string&) { return o.realTime = true; }},
    {"--cross-url", "URL", "the whole cross-promotion address (https), e.g. a server of your own", true,
     [](AppOptions& o, const std::string& v, State&, std::string& error) {
         o.crossUrl = v;
         // The scheme may be in any case, and substr copes with an address shorter than 8
         // characters.
         std::string lower = o.crossUrl.substr(0, 8);
         for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
         bool clean = o.crossUrl.size() > 8;
         for (unsigned char c : o.crossUrl) clean = clean && c > 0x20 && c != 0x7f;
         if (lower == "https://" && clean) return true;
         error = "--cross-url wants an https:// address without spaces, got '" + o.crossUrl + "'";
         return false;
     }},
    {"--ca-file", "PEM", "extra trusted certificates for HTTPS, beside the system's", true,
     [](AppOptions& o, const std::string& v, State&, std::string& error) {
         o.caFile = v;
         // Checked whole here, so a mistake is told now rather than as a failed fetch later.
         std::string pem, why;
         if (files::Read(v, pem, kMaxCaFileBytes, &why, files::Links::Follow) != files::ReadResult::Ok) {
             error = "--ca-file: cannot read '" + v + "': " + why;
             return false;
         }
         // Only the marker is looked for, nothing is decoded; it turns away a binary certificate
         // or a file holding just a key.
         if (pem.find("-----BEGIN CERTIFICATE-----") == std::string::npos) {
             error = "--ca-file: '" + v + "' holds no PEM certificate";
             return false;
         }
         return true;
     }},
    {"--cache-dir", "DIR", "temporary cache (default $XDG_CACHE_HOME/velmora, else ~/.cache/velmora)", true,
     [](AppOptions& o, const std::string& v, State&, std::string& error) {
         return Directory(o.cacheDir, v, error, "--cache-dir needs a directory");
     }},
    {"--tz", "ZONE", "time zone of the local clock (like Europe/Berlin; default: the system's)", true,
     [](AppOptions& o, const std::string& v, State&, std::string& error) {
         o.tz = v;
         std::string why;
         // Checked here because tzset, which later applies the zone, returns no error for a name
         // it does not know.
         if (TimeZone::Named(o.tz, &why)) return true;
         error = "--tz: " + why;
         return false;
     }},
    {"--lang", "CODE",
     "the language of the game's texts: ar zh tw fr de id it ja ko pt ru es th tr vi en, or the test languages "
     "en-XA ar-XB (default: the system's)",
     true,
     [](AppOptions& o, const std::string& v, State&, std::string& error) {
         o.lang = v;
         if (tr::Known(v)) return true;
         // The codes are spelled out here and in the help above; a new language has to be added to
         // both.
         error = "--lang: unknown language '" + v + "' (ar zh tw fr de id it ja ko pt ru es th tr vi en en-XA ar-XB)";
         return false;
     }},
    // The tools: a settings file that turned every start into one would keep the game from starting.
    {"--notify-due", nullptr, "post the notifications that are due and exit (for a user timer)", false,
     [](AppOptions& o, const std::string&, State&, std::string&) { return o.notifyDue = true; }},
    {"--notifications", nullptr, "list the notification schedule and exit (--json: as JSON)", false,
     [](AppOptions& o, const std::string&, State&, std::string&) { return o.listNotifications = true; }},
    {"--json", nullptr, nullptr, false,
     [](AppOptions& o, const std::string&, State&, std::string&) { return o.json = true; }},
    {"--sim", "NAME=VALUE", "behaviour of the simulated services (repeat as needed):", true,
     [](AppOptions& o, const std::string& v, State&, std::string& error) { return o.sim.Apply(v, error, "--sim"); },
     [] { return "\n  " + SimSettings::Help(); }},
    {"--help", nullptr, "this text", false,
     [](AppOptions&, const std::string&, State& st, std::string&) { return st.help = st.stop = true; }, nullptr, "-h"},
    {"--version", nullptr, "the game's version", false,
     [](AppOptions& o, const std::string&, State& st, std::string&) { return o.version = st.stop = true; }},
};
}  // namespace

const std::vector<Option>& OptionTable() { return kOptions; }

// Compares the whole argument, so "--seed=5" is unknown: a value is always an argument of its own.
const Option* FindOption(const std::string& arg) {
    for (const Option& opt : kOptions)
        if (arg == opt.name || (opt.alias && arg == opt.alias)) return &opt;
    return nullptr;
}

std::string AppUsage() {
    std::string s = "usage: velmora [options]\n";
    for (const Option& opt : kOptions) {
        // A row without help text, as --json, still works but is not listed; --notifications
        // mentions it instead.
        if (!opt.help) continue;
        std::string left = opt.name;
        if (opt.value) left += std::string(" ") + opt.value;
        // Help starts at column 23, or two spaces after a longer name. "--screenshot FILE.png" is
        // 21 characters, so it just fits.
        left.resize(std::max<size_t>(left.size() + 2, 23), ' ');
        std::string line = "  " + left + opt.help + (opt.more ? opt.more() : std::string());
        // The text from more() may bring its own line end, which must not be doubled.
        if (line.back() != '\n') line += '\n';
        s += line;
    }
    s += "Any option's default can be set in $XDG_CONFIG_HOME/velmora/velmora.conf (else\n"
         "~/.config/velmora/velmora.conf), one NAME = VALUE per line, e.g. \"device = notch\";\n"
         "the command line wins.\n"
         "Exit codes: 0 done, 1 failure (assets, window, save directory, the save in use,\n"
         "the last progress not saved), 2 wrong usage, 3 a script step failed,\n"
         "4 a script interrupted (window closed, SIGTERM or SIGINT).\n";
    return s;
}

std::optional<AppOptions> ParseAppOptions(const std::vector<std::string>& args, std::string& error, bool& help) {
    AppOptions o;
    help = false;
    const Device& ref = Devices()[0];
    // The reference screen with safeGiven still false, so a lone --screen moves the safe area
    // along with it.
    o.screen = {ref.width, ref.height, ref.safeX, ref.safeY, ref.safeWidth, ref.safeHeight, ref.dpi};
    OptionState state;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const Option* opt = FindOption(a);
        if (!opt) {
            error = "unknown option '" + a + "'";
            return std::nullopt;
        }
        std::string value;
        if (opt->value) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return std::nullopt;
            }
            // The next argument is the value whatever it looks like: "--seed --verbose" hands
            // "--verbose" to the seed's reader, which refuses it.
            value = args[++i];
        }
        // Some readers store a value before checking it. That does no harm, because a failure
        // drops the whole of o. Flag readers return the true they assign and so cannot fail.
        if (!opt->read(o, value, state, error)) return std::nullopt;
        // Ends the parse with success, skipping later arguments and the checks below: "--version
        // --bogus" prints the version, while "--bogus --version" is an error.
        if (state.stop) {
            help = state.help;
            return o;
        }
    }
    // Tested after the loop so that --json may come before or after --notifications.
    if (o.json && !o.listNotifications) {
        error = "--json goes with --notifications";
        return std::nullopt;
    }
    if (o.notifyDue && o.listNotifications) {
        error = "--notify-due and --notifications do not go together";
        return std::nullopt;
    }
    const ScreenInfo& s = o.screen;
    // Half a pixel of slack allows for fractional areas: on a 640 wide screen a right edge at
    // 640.4 passes and 641 does not. The left and bottom edges need no test, being parsed as 0 or
    // more.
    if (s.safeX + s.safeWidth > static_cast<float>(s.width) + 0.5f ||
        s.safeY + s.safeHeight > static_cast<float>(s.height) + 0.5f) {
        error = "the safe area does not lie inside the screen";
        return std::nullopt;
    }
    return o;
}

bool IsScreenshotPath(const std::string& path) {
    auto ends = [&](const char* ext) {
        const std::string e = ext;
        // Keeps the subtraction below from wrapping on a short path, and refuses a bare ".png".
        // Case is ignored, so "a.PNG" passes.
        if (path.size() <= e.size()) return false;
        for (size_t i = 0; i < e.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(path[path.size() - e.size() + i])) != e[i]) return false;
        return true;
    };
    return ends(".png") || ends(".jpg") || ends(".jpeg");
}

// Gives the file's entries as command line arguments for ReadOptions to put before the real ones.
// The callback tries arguments on the real parser, so the file follows the same value rules as the
// command line.
std::vector<std::string> SettingsArgs(const std::string& path, std::string& error) {
    std::vector<settings_file::Entry> entries;
    if (!settings_file::Read(path, entries, error)) return {};
    return settings_file::ToArgs(
        path, entries,
        [](const std::vector<std::string>& args, std::string& why) {
            // Needed only for the call; the parsed options are thrown away, and just the verdict
            // and the reason go back.
            bool help = false;
            return ParseAppOptions(args, why, help).has_value();
        },
        error);
}
