/*
 * Loads SDL_ttf and runs TTF_Init once, on the first call; later calls get that same result,
 * success or failure.
 */
#include "platform/sdl/TtfApi.h"

const TtfApi* TtfLibrary(std::string* why) {
    static const auto loaded = [] {
        auto l = LoadLate<TtfApi>("libSDL2_ttf-2.0.so.0", VELMORA_LATE_FILLER(VELMORA_TTF_API));
        if (l.ok && l.api.TTF_Init() != 0) {
            l.ok = false;
            l.error = std::string("SDL_ttf could not start: ") + SDL_GetError();
        }
        return l;
    }();
    return loaded.Get(why);
}
