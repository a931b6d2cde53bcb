// The game.
#include <cstdio>
#include <string>
#include <vector>

#include "app/game/GameClient.h"
#include "platform/app/App.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    bool help = false;
    auto options = ParseAppOptions(args, error, help);
    if (help) {
        std::printf("%s", AppUsage().c_str());
        std::printf("keys in the window:\n"
                    "  Space, Enter           spin (as pressing SPIN)\n"
                    "  Esc, back              close the open popup (its close or cancel button)\n"
                    "  M                      sound off / on\n");
        return 0;
    }
    if (!options) {
        std::fprintf(stderr, "velmora: %s\n%s", error.c_str(), AppUsage().c_str());
        return kExitUsage;
    }
    GameClient game;
    return RunApp(*options, game);
}
