#include "app/shell/App.h"
#include "app/shell/Places.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "Scripts/Game.h"
#include "app/game/GameClient.h"
#include "app/shell/Messages.h"
#include "app/shell/Session.h"
#include "platform/Files.h"
#include "platform/System.h"

std::optional<AppOptions> ReadOptions(const std::vector<std::string>& commandLine, int& exitCode) {
    // The settings file gives defaults: its options go first so the command line's win.
    std::string settingsError;
    std::vector<std::string> args = SettingsArgs(places::SettingsFile(), settingsError);
    if (!settingsError.empty()) Say("settings file " + settingsError + "; starting with the defaults");
    args.insert(args.end(), commandLine.begin(), commandLine.end());

    std::string error;
    bool help = false;
    auto options = ParseAppOptions(args, error, help);
    exitCode = kExitOk;
    if (help) {
        std::printf("%s", AppUsage().c_str());
        std::printf(
            "keys in the window:\n"
            "  Space, Enter           spin (as pressing SPIN)\n"
            "  Esc, back              close the open popup (its close or cancel button)\n"
            "  M                      sound off / on\n");
        return std::nullopt;
    }
    if (!options) {
        Say(error);
        std::fputs(AppUsage().c_str(), stderr);
        exitCode = kExitUsage;
        return std::nullopt;
    }
    if (options->version) {
        std::printf("velmora %s\n", Game::PROJECT_VERSION);
        return std::nullopt;
    }
    return options;
}

namespace {
// The file the C library reads the local zone from when no --tz is given: TZ's (after a ':', a
// path, or a name under TZDIR), else /etc/localtime. It opens that file blocking, so a FIFO there
// would hold the start for ever: checked first, as --tz's file is. "" when all is well.
std::string ZoneFromEnvironmentProblem() {
    const char* tz = std::getenv("TZ");
    std::string name = tz ? tz : "/etc/localtime";
    if (!name.empty() && name[0] == ':') name.erase(0, 1);
    if (name.empty()) return "";
    std::string path = name;
    if (name[0] != '/') {
        const char* dir = std::getenv("TZDIR");
        path = files::Join(dir && *dir ? dir : "/usr/share/zoneinfo", name);
    }
    // Missing or unreadable, the library reads no file and takes TZ as a rule ("CET-1CEST").
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return "";
    return path + " is " + files::KindOf(path, files::Links::Follow) + ", not a regular file";
}
}  // namespace

void UseTimeZone(const std::string& zone) {
    if (zone.empty()) {
        if (std::string bad = ZoneFromEnvironmentProblem(); !bad.empty()) {
            // Not the player's option to refuse: the game plays on, its local clock in UTC.
            Say("the time zone of the environment cannot be read (" + bad + "); local time is UTC");
            unsetenv("TZDIR");
            setenv("TZ", "UTC0", 1);
            tzset();
        }
        return;
    }
    setenv("TZ", zone.c_str(), 1);
    tzset();
}

int PlayGame(int argc, char** argv, const Shell& shell, int (*play)(Session& session)) {
    // From the first moment: a SIGTERM before the window's events are read, or after they no longer
    // are, still ends a scripted run with its own exit code rather than by the signal.
    quit::CatchSignals();
    int rc = kExitOk;
    auto options = ReadOptions(std::vector<std::string>(argv + 1, argv + argc), rc);
    if (!options) return rc;
    UseTimeZone(options->tz);
    if (options->notifyDue || options->listNotifications) return RunNotificationTool(*options);
    GameClient game;
    Session session(*options, game, shell);
    if (!session.ok()) {
        Say(session.error());
        return kExitFailure;
    }
    rc = play(session);
    // A scripted run that a quit request reached at any point (before its first line, after its
    // last) was interrupted, whatever the lines it played.
    if (rc == kExitOk && quit::Requested() && !options->script.empty()) rc = kExitInterrupted;
    return rc;
}
