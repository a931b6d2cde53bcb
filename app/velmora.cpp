// The game.
#include <cstdio>
#include <string>
#include <vector>

#include "Scripts/Game.h"
#include "app/game/GameClient.h"
#include "platform/Files.h"
#include "platform/app/App.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // The settings file gives defaults: its options go first so the command line's win.
    std::string settingsError;
    std::vector<std::string> settings = SettingsArgs(files::SettingsFile(), settingsError);
    if (!settingsError.empty())
        std::fprintf(stderr, "velmora: settings file %s; starting with the defaults\n", settingsError.c_str());
    args.insert(args.begin(), settings.begin(), settings.end());

    std::string error;
    bool help = false;
    auto options = ParseAppOptions(args, error, help);
    if (help) {
        std::printf("%s", AppUsage().c_str());
        std::printf("keys in the window:\n"
                    "  Space, Enter           spin (as pressing SPIN)\n"
                    "  Esc, back              close the open popup (its close or cancel button)\n"
                    "  M                      sound off / on\n");
        return kExitOk;
    }
    if (!options) {
        std::fprintf(stderr, "velmora: %s\n%s", error.c_str(), AppUsage().c_str());
        return kExitUsage;
    }
    if (options->version) {
        std::printf("velmora %s\n", Game::PROJECT_VERSION);
        return kExitOk;
    }
    GameClient game;
    return RunApp(*options, game);
}
