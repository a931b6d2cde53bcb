#pragma once
#include <SDL_mixer.h>

#include <string>

#include "platform/LateLibrary.h"

#define VELMORA_MIXER_API(X) \
    X(Mix_OpenAudio)         \
    X(Mix_CloseAudio)        \
    X(Mix_AllocateChannels)  \
    X(Mix_LoadWAV_RW)        \
    X(Mix_FreeChunk)         \
    X(Mix_PlayChannelTimed)  \
    X(Mix_HaltChannel)       \
    X(Mix_Volume)            \
    X(Mix_Pause)             \
    X(Mix_Resume)            \
    X(Mix_Playing)

// SDL_mixer, loaded when sound is first wanted: the first frame shows before the sound device
// (and the mixer's dozen decoder libraries) is opened.
struct MixerApi {
    VELMORA_MIXER_API(VELMORA_LATE_MEMBER)
};

// Null when the library cannot be loaded, with the reason in `why`.
const MixerApi* MixerLibrary(std::string* why = nullptr);
