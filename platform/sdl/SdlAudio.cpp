/*
 * Plays sound clips through SDL_mixer, whose functions are reached through the table in mix_. Open
 * runs its setup once and remembers the outcome, and Play goes through it before touching the
 * mixer. Play decodes a file into chunks_, starts it on a free channel and returns an id made of
 * the channel and that channel's play count. Stop, SetVolume and IsPlaying turn the id back into a
 * channel through Channel, which rejects ids of earlier plays.
 */
#include "platform/sdl/SdlAudio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#if defined(__linux__) && !defined(__ANDROID__) && !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#endif

#include "platform/Files.h"
#include "platform/Platform.h"
#include "platform/System.h"
#include "platform/sdl/MixerApi.h"

namespace {
constexpr int kChannelBits = 5;  // 32 channels
// 25 bits of play count above 5 bits of channel make 30 bits, so an id never reaches the sign bit
// and -1 stays free to mean no voice.
constexpr unsigned kGenerationMask = (1u << 25) - 1;
static_assert((1 << kChannelBits) == SdlAudio::kChannels);

int ToMixVolume(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }

void Log(System::Level level, const std::string& m) {
    if (CurrentPlatform().system) CurrentPlatform().system->DebugLog(level, m);
}

#if defined(__linux__) && !defined(__ANDROID__) && !defined(__EMSCRIPTEN__)
void NoAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// ALSA writes each step of a failing open to stderr (eight lines on a machine without a sound
// card). SDL loads the library by this same name, so its handler set here is the one SDL's
// ALSA calls meet; the failure itself still reaches SDL as an error code.
void QuietAlsa() {
    static const bool done = [] {
        void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!lib) return false;
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        auto set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler"));
        if (set) set(NoAlsaMessage);
        return set != nullptr;  // the library stays loaded: SDL uses it next
    }();
    (void)done;
}
#else
void QuietAlsa() {}
#endif
}  // namespace

SdlAudio::SdlAudio() = default;

bool SdlAudio::Open() {
    if (tried_) return open_;
    // Set before the first attempt, so a failure is remembered too and later plays return at once.
    tried_ = true;
    std::string why;
    mix_ = MixerLibrary(&why);
    if (!mix_) {
        reason_ = why;
        Log(System::Level::Info, "Audio: no audio: " + why);
        return false;
    }
    QuietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        reason_ = SDL_GetError();
        Log(System::Level::Info, "Audio: no audio: " + reason_);
        return false;
    }
    if (mix_->Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        reason_ = SDL_GetError();
        Log(System::Level::Info, "Audio: no device: " + reason_);
        // Undone here because the destructor returns early when open_ is false.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    mix_->Mix_AllocateChannels(kChannels);
    open_ = true;
    if (paused_) mix_->Mix_Pause(-1);
    return true;
}

SdlAudio::~SdlAudio() {
    if (!open_) return;
    // Channels stop before their chunks are freed, and the chunks go before the mixer closes.
    mix_->Mix_HaltChannel(-1);
    for (auto& [file, chunk] : chunks_)
        if (chunk) mix_->Mix_FreeChunk(chunk);
    mix_->Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int SdlAudio::Play(const Sound& clip, float volume, bool loop) {
    if (!Open()) return -1;
    if (files::Arriving(clip.file)) return -1;  // not here yet: this time without it
    auto it = chunks_.find(clip.file);
    if (it == chunks_.end()) {
        Mix_Chunk* chunk = mix_->Mix_LoadWAV_RW(SDL_RWFromFile(clip.file.c_str(), "rb"), 1);
        if (!chunk) Log(System::Level::Warning, "Audio: cannot decode '" + clip.file + "': " + SDL_GetError());
        // A failed decode is stored as null, so the file is neither read nor logged again.
        it = chunks_.emplace(clip.file, chunk).first;
    }
    if (!it->second) return -1;
    int channel = mix_->Mix_PlayChannelTimed(-1, it->second, loop ? -1 : 0, -1);
    if (channel < 0 || channel >= kChannels) return -1;
    // A channel keeps the volume of its previous sound, so each play sets its own.
    mix_->Mix_Volume(channel, ToMixVolume(volume));
    // A newly started channel is not paused, even after PauseAll(true).
    if (paused_) mix_->Mix_Pause(channel);
    // The first play on channel 3 has count 1 and id (1 << 5) | 3 = 35; Channel splits 35 into 3
    // and 1 again.
    unsigned gen = generation_[channel] = (generation_[channel] + 1) & kGenerationMask;
    return static_cast<int>((gen << kChannelBits) | static_cast<unsigned>(channel));
}

int SdlAudio::Channel(int voice) const {
    if (!open_ || voice < 0) return -1;
    int channel = voice & (kChannels - 1);
    unsigned gen = static_cast<unsigned>(voice) >> kChannelBits;
    // A sound that has ended still matches until its channel is reused, so IsPlaying also asks the
    // mixer.
    return generation_[channel] == gen ? channel : -1;
}

void SdlAudio::Stop(int voice) {
    if (int ch = Channel(voice); ch >= 0) mix_->Mix_HaltChannel(ch);
}

void SdlAudio::SetVolume(int voice, float volume) {
    if (int ch = Channel(voice); ch >= 0) mix_->Mix_Volume(ch, ToMixVolume(volume));
}

bool SdlAudio::IsPlaying(int voice) const {
    int ch = Channel(voice);
    return ch >= 0 && mix_->Mix_Playing(ch) != 0;
}

void SdlAudio::PauseAll(bool paused) {
    // Kept even while closed, so that a later Play starts paused.
    paused_ = paused;
    if (!open_) return;
    if (paused) mix_->Mix_Pause(-1);
    else mix_->Mix_Resume(-1);
}
