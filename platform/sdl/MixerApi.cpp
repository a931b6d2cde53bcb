/*
 * Sets up the late-loaded SDL2_mixer table once, on the first call.
 */
#include "platform/sdl/MixerApi.h"

const MixerApi* MixerLibrary(std::string* why) {
    static const auto loaded = LoadLate<MixerApi>("libSDL2_mixer-2.0.so.0", VELMORA_LATE_FILLER(VELMORA_MIXER_API));
    return loaded.Get(why);
}
