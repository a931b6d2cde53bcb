#include "app/shell/App.h"
#include "app/shell/Places.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "Scripts/Game.h"
#include "app/game/GameClient.h"
#include "app/shell/Messages.h"
#include "app/shell/Session.h"
#include "platform/Files.h"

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
        std::printf("keys in the window:\n"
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

void UseTimeZone(const std::string& zone) {
    if (zone.empty()) return;
    setenv("TZ", zone.c_str(), 1);
    tzset();
}

int PlayGame(int argc, char** argv, const Shell& shell, int (*play)(Session& session)) {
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
    return play(session);
}
