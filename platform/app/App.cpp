/*
 * Turns command line arguments into an AppOptions and runs the program with it. ParseAppOptions
 * starts from the first entry of Devices(), reads the arguments from left to right, stops at the
 * first error, and checks combinations of options once all are read. SettingsArgs puts the
 * settings file's entries through the same parser, so both sources obey one set of rules. RunApp
 * applies the time zone first, then hands over to either the notification tool or a Session, whose
 * result it returns.
 */
#include "platform/app/App.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <sstream>

#include "platform/Clock.h"
#include "platform/SettingsFile.h"
#include "platform/app/Session.h"

// The first entry doubles as the default screen in ParseAppOptions, so the reference device must
// stay at the front. The safe area counts from the bottom left: on "notch" it starts at 102 and is
// 2202 high, ending at 2304, which leaves 132 of the 2436 pixels above it.
const std::vector<Device>& Devices() {
    static const std::vector<Device> list = {
        {"reference", 640, 1136, 0, 0, 640, 1136, 326, "640 x 1136, the layout's reference screen"},
        {"phone", 1080, 1920, 0, 0, 1080, 1920, 420, "1080 x 1920 phone"},
        {"notch", 1125, 2436, 0, 102, 1125, 2202, 458, "1125 x 2436 tall phone, notch at the top, bar at the bottom"},
        {"wide", 1080, 1600, 0, 0, 1080, 1600, 240, "1080 x 1600 wide screen"},
    };
    return list;
}

// Names match exactly, case included. The pointer goes into the static table, which is not changed
// after it is built, so it stays valid for the caller; null means no such device.
const Device* FindDevice(const std::string& name) {
    for (auto& d : Devices())
        if (d.name == name) return &d;
    return nullptr;
}

std::string AppUsage() {
    std::string s =
        "usage: velmora [options]\n"
        "  --device NAME          emulate a phone screen:";
    // The names come from the device table, so a new entry there appears in the help without a
    // change here.
    for (auto& d : Devices()) s += " " + d.name;
    s += "\n"
         "  --screen WxH           screen size in pixels\n"
         "  --safe-area X,Y,W,H    safe area in pixels, origin bottom left\n"
         "  --dpi N                screen density\n"
         "  --headless             no window, no sound device; as fast as the machine can\n"
         "  --frames N             quit after N frames\n"
         "  --screenshot FILE.png  write the last frame\n"
         "  --script FILE          play a scripted session\n"
         "  --seed N               seed the game's draws\n"
         "  --data-dir DIR         where the save lives (default $XDG_DATA_HOME/velmora)\n"
         "  --assets DIR           the game's pictures, fonts and sounds (default: found next to the program)\n"
         "  --verbose              echo the debug log\n"
         "  --draw-every-frame     headless: still draw each changed frame (to measure drawing)\n"
         "  --real-time            headless and scripts: run at the wall clock's pace instead of flat out\n"
         "  --cross-url URL        the whole cross-promotion address (https), e.g. a server of your own\n"
         "  --ca-file PEM          extra trusted certificates for HTTPS, beside the system's\n"
         "  --cache-dir DIR        temporary cache (default $XDG_CACHE_HOME/velmora, else ~/.cache/velmora)\n"
         "  --tz ZONE              time zone of the local clock (like Europe/Berlin; default: the system's)\n"
         "  --notify-due           post the notifications that are due and exit (for a user timer)\n"
         "  --notifications        list the notification schedule and exit (--json: as JSON)\n"
         "  --sim NAME=VALUE       behaviour of the simulated services (repeat as needed):\n  " +
         SimSettings::Help();
    s += "  --help                 this text\n"
         "  --version              the game's version\n"
         "Any option's default can be set in $XDG_CONFIG_HOME/velmora/velmora.conf (else\n"
         "~/.config/velmora/velmora.conf), one NAME = VALUE per line, e.g. \"device = notch\";\n"
         "the command line wins.\n"
         "Exit codes: 0 done, 1 failure (assets, window, save directory), 2 wrong usage,\n"
         "3 a script step failed.\n";
    return s;
}

namespace {
// Accepts a decimal number that fills the string up to its end and lies in [lo, hi]; out is left
// alone on failure. "12a" stops at the 'a' and is refused.
bool ParseInt(const std::string& s, long long lo, long long hi, long long& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    // strtoll reports overflow only through errno and returns the largest value, which would pass
    // the range check when hi is that same value, as for --seed. errno is cleared first because a
    // successful call does not reset it.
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
    // "nan" is text strtof accepts, and it compares false with both bounds, so the finite check is
    // what refuses it. A number too large for a float becomes infinity and is refused here as
    // well.
    if (*end || !std::isfinite(v) || v < lo || v > hi) return false;
    out = v;
    return true;
}
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::stringstream ss(s);
    std::string part;
    while (std::getline(ss, part, sep)) out.push_back(part);
    // getline yields no empty last part after a closing separator. Adding it makes "1,2,3,4," five
    // parts instead of four, so --safe-area refuses it; "640x" likewise gives "640" and "". An
    // empty string gives no parts.
    if (!s.empty() && s.back() == sep) out.push_back("");
    return out;
}
}  // namespace

// Returns nullopt with error set when an argument is wrong. When an option is repeated the later
// one wins, and --help or --version ends the parse at once, so whatever follows it is not checked.
std::optional<AppOptions> ParseAppOptions(const std::vector<std::string>& args, std::string& error, bool& help) {
    AppOptions o;
    help = false;
    const Device& ref = Devices()[0];
    o.screen = {ref.width, ref.height, ref.safeX, ref.safeY, ref.safeWidth, ref.safeHeight, ref.dpi};
    // Set once --device or --safe-area has chosen a safe area, which a later --screen must then
    // leave as it is.
    bool safeGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as the value and moves i past it, so the loop does not read it
        // as an option. It is taken whatever it looks like: "--script --verbose" names a script
        // "--verbose".
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            help = true;
            return o;
        } else if (a == "--version") {
            o.version = true;
            return o;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--verbose") {
            o.verbose = true;
        } else if (a == "--draw-every-frame") {
            o.drawEveryFrame = true;
        } else if (a == "--real-time") {
            o.realTime = true;
        } else if (a == "--device") {
            if (!value(v)) return std::nullopt;
            const Device* d = FindDevice(v);
            if (!d) {
                error = "unknown device '" + v + "'";
                return std::nullopt;
            }
            // Replaces the whole screen, including a size, safe area or density given earlier;
            // options after --device adjust the device's values.
            o.screen = {d->width, d->height, d->safeX, d->safeY, d->safeWidth, d->safeHeight, d->dpi};
            safeGiven = true;
        } else if (a == "--screen") {
            if (!value(v)) return std::nullopt;
            auto parts = Split(v, 'x');
            long long w, h;
            // The size check comes first, so parts[0] and parts[1] are read only when both exist.
            if (parts.size() != 2 || !ParseInt(parts[0], 64, kMaxScreenSide, w) || !ParseInt(parts[1], 64, kMaxScreenSide, h)) {
                error = "--screen wants WxH in pixels (64 to " + std::to_string(kMaxScreenSide) + " a side), got '" + v + "'";
                return std::nullopt;
            }
            o.screen.width = static_cast<int>(w);
            o.screen.height = static_cast<int>(h);
            // With no safe area chosen, the full screen becomes safe: "--screen 800x600" gives 0,
            // 0, 800, 600. After "--device notch" the area stays 1125 wide, and the check at the
            // end refuses a screen too small for it.
            if (!safeGiven) {
                o.screen.safeX = o.screen.safeY = 0;
                o.screen.safeWidth = static_cast<float>(w);
                o.screen.safeHeight = static_cast<float>(h);
            }
        } else if (a == "--safe-area") {
            if (!value(v)) return std::nullopt;
            auto parts = Split(v, ',');
            float f[4];
            bool ok = parts.size() == 4;
            // ok in the loop condition keeps parts[k] from being read when there are not four
            // parts, and stops at the first bad number. f may then be partly unset, which is why
            // the next test looks at ok before f.
            for (size_t k = 0; ok && k < 4; ++k) ok = ParseFloat(parts[k], 0, 16384, f[k]);
            if (!ok || f[2] < 1 || f[3] < 1) {
                error = "--safe-area wants X,Y,W,H in pixels, got '" + v + "'";
                return std::nullopt;
            }
            o.screen.safeX = f[0];
            o.screen.safeY = f[1];
            o.screen.safeWidth = f[2];
            o.screen.safeHeight = f[3];
            safeGiven = true;
        } else if (a == "--dpi") {
            if (!value(v)) return std::nullopt;
            if (!ParseFloat(v, 0, 10000, o.screen.dpi)) {
                error = "--dpi wants a number from 0 to 10000, got '" + v + "'";
                return std::nullopt;
            }
        } else if (a == "--frames") {
            if (!value(v)) return std::nullopt;
            long long n;
            // The upper limit also keeps the value within an int for the cast below.
            if (!ParseInt(v, 1, 100'000'000, n)) {
                error = "--frames wants a positive whole number, got '" + v + "'";
                return std::nullopt;
            }
            o.frames = static_cast<int>(n);
        } else if (a == "--screenshot") {
            if (!value(o.screenshot)) return std::nullopt;
            if (!IsScreenshotPath(o.screenshot)) {
                error = "--screenshot writes PNG or JPEG: the file must end in .png, .jpg or .jpeg, got '" + o.screenshot + "'";
                return std::nullopt;
            }
        } else if (a == "--script") {
            if (!value(o.script)) return std::nullopt;
        } else if (a == "--data-dir") {
            if (!value(o.dataDir)) return std::nullopt;
            if (o.dataDir.empty()) {
                // An empty name is a mistake (an unset variable), not a wish for the default save.
                error = "--data-dir needs a directory, got ''";
                return std::nullopt;
            }
        } else if (a == "--tz") {
            if (!value(o.tz)) return std::nullopt;
            std::string why;
            // The zone is looked up only to refuse a wrong name early; the name itself is stored,
            // and RunApp puts it into the environment.
            if (!TimeZone::Named(o.tz, &why)) {
                error = "--tz: " + why;
                return std::nullopt;
            }
        } else if (a == "--notify-due") {
            o.notifyDue = true;
        } else if (a == "--notifications") {
            o.listNotifications = true;
        } else if (a == "--json") {
            o.json = true;
        } else if (a == "--assets") {
            if (!value(o.assetsDir)) return std::nullopt;
        } else if (a == "--cross-url") {
            if (!value(o.crossUrl)) return std::nullopt;
            std::string lower = o.crossUrl.substr(0, 8);
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            bool clean = o.crossUrl.size() > 8;
            for (unsigned char c : o.crossUrl) clean = clean && c > 0x20 && c != 0x7f;
            if (lower != "https://" || !clean) {
                error = "--cross-url wants an https:// address without spaces, got '" + o.crossUrl + "'";
                return std::nullopt;
            }
        } else if (a == "--ca-file") {
            if (!value(o.caFile)) return std::nullopt;
            // Opened and closed at once, so an unreadable file is reported here as a wrong option;
            // its contents are not looked at.
            if (std::FILE* f = std::fopen(o.caFile.c_str(), "rb")) {
                std::fclose(f);
            } else {
                error = "--ca-file: cannot read '" + o.caFile + "'";
                return std::nullopt;
            }
        } else if (a == "--cache-dir") {
            if (!value(o.cacheDir)) return std::nullopt;
            if (o.cacheDir.empty()) {
                error = "--cache-dir needs a directory";
                return std::nullopt;
            }
        } else if (a == "--sim") {
            if (!value(v)) return std::nullopt;
            // Each --sim changes the same settings object, so repeated ones add up. Apply receives
            // error to explain a refusal.
            if (!o.sim.Apply(v, error)) return std::nullopt;
        } else if (a == "--seed") {
            if (!value(v)) return std::nullopt;
            long long n;
            // Parsed as a signed number, so seeds run from 0 to INT64_MAX, and the cast to
            // unsigned below keeps the value.
            if (!ParseInt(v, 0, INT64_MAX, n)) {
                error = "--seed wants a whole number, got '" + v + "'";
                return std::nullopt;
            }
            o.seed = static_cast<uint64_t>(n);
        } else {
            error = "unknown option '" + a + "'";
            return std::nullopt;
        }
    }
    // Combinations are checked after the loop because the options may come in any order.
    if (o.json && !o.listNotifications) {
        error = "--json goes with --notifications";
        return std::nullopt;
    }
    if (o.notifyDue && o.listNotifications) {
        error = "--notify-due and --notifications do not go together";
        return std::nullopt;
    }
    const ScreenInfo& s = o.screen;
    // The half pixel leaves room for fractional values: on a screen 640 wide, X 320.25 with W
    // 320.25 ends at 640.5 and passes, while an end at 641 is refused. The lower edges need no
    // test, since --safe-area takes nothing below 0.
    if (s.safeX + s.safeWidth > static_cast<float>(s.width) + 0.5f || s.safeY + s.safeHeight > static_cast<float>(s.height) + 0.5f) {
        error = "the safe area does not lie inside the screen";
        return std::nullopt;
    }
    return o;
}

bool IsScreenshotPath(const std::string& path) {
    auto ends = [&](const char* ext) {
        const std::string e = ext;
        // A name must be longer than the extension, so ".png" alone is refused. This also keeps
        // the subtraction below from wrapping.
        if (path.size() <= e.size()) return false;
        // Only the path's characters are lowered, so the extensions passed in must be lower case
        // already; "a.PNG" then matches ".png".
        for (size_t i = 0; i < e.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(path[path.size() - e.size() + i])) != e[i]) return false;
        return true;
    };
    return ends(".png") || ends(".jpg") || ends(".jpeg");
}

// Reads the settings file and returns its entries as command line arguments. An empty result can
// mean a failure as well as a file without entries, so the caller has to look at error.
std::vector<std::string> SettingsArgs(const std::string& path, std::string& error) {
    std::vector<settings_file::Entry> entries;
    if (!settings_file::Read(path, entries, error)) return {};
    return settings_file::ToArgs(path, entries,
                                 [](const std::vector<std::string>& args, std::string& why) {
                                     // ToArgs gets the real parser as its check, and only whether
                                     // the parse succeeds counts; the options and the help flag
                                     // are thrown away.
                                     bool help = false;
                                     return ParseAppOptions(args, why, help).has_value();
                                 },
                                 error);
}

int RunApp(const AppOptions& opt, SessionClient& client) {
    if (!opt.tz.empty()) {
        // The whole process reads its local time in this zone (checked when parsed).
        setenv("TZ", opt.tz.c_str(), 1);
        tzset();
    }
    // Both notification options finish here, without a Session being built.
    if (opt.notifyDue || opt.listNotifications) return RunNotificationTool(opt);
    Session session(opt, client);
    // The constructor reports failure through ok(), so this must be asked before Run().
    if (!session.ok()) {
        std::fprintf(stderr, "velmora: %s\n", session.error().c_str());
        return kExitFailure;
    }
    return session.Run();
}
