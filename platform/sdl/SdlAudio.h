#pragma once
#include <string>
#include <unordered_map>

#include "platform/Audio.h"

struct Mix_Chunk;
struct MixerApi;

// Plays clips with SDL_mixer: 44.1 kHz stereo, 32 channels. A clip's file is decoded on its
// first play and kept. The device (and the mixer library) is opened by Open() or the first Play,
// not when this is made: the first frame need not wait for it. Without an audio device
// everything quietly does nothing and Play returns -1.
//
// A voice id names one play on one channel: a later play on the same channel gets a new id, so
// stopping or asking about an old voice never touches the sound that replaced it.
class SdlAudio : public AudioBackend {
public:
    static constexpr int kChannels = 32;
    SdlAudio();
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    // Opens the device once; false (with reason()) when there is none.
    bool Open();
    bool available() { return Open(); }
    const std::string& reason() const { return reason_; }
    int Play(const Sound& clip, float volume, bool loop) override;
    void Stop(int voice) override;
    void SetVolume(int voice, float volume) override;
    bool IsPlaying(int voice) const override;
    void PauseAll(bool paused) override;
    // Number of decoded files kept.
    size_t decodedCount() const { return chunks_.size(); }

private:
    int Channel(int voice) const;  // the channel still playing `voice`, or -1

    const MixerApi* mix_ = nullptr;
    bool tried_ = false;
    bool open_ = false;
    std::string reason_;
    bool paused_ = false;
    unsigned generation_[kChannels] = {};
    std::unordered_map<std::string, Mix_Chunk*> chunks_;
};
