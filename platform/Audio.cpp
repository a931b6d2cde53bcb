/*
 * Starts and stops sounds on the platform's current audio backend, and supplies a backend that
 * only logs. A player keeps one voice id, -1 for none, and checks for a null backend before each
 * call. Delayed starts count down in Update and end in Play.
 */
#include "platform/Audio.h"

#include <algorithm>

#include "platform/Clock.h"
#include "platform/Platform.h"

// Time ends no voice here: even an unlooped clip counts as playing until Stop.
int RecordingAudio::Play(const Sound& clip, float volume, bool loop) {
    int v = next_++;
    played.push_back({clip.path, volume, loop, v});
    active.push_back(v);
    return v;
}
void RecordingAudio::Stop(int voice) { active.erase(std::remove(active.begin(), active.end(), voice), active.end()); }
void RecordingAudio::SetVolume(int, float) {}
bool RecordingAudio::IsPlaying(int voice) const {
    return std::find(active.begin(), active.end(), voice) != active.end();
}

namespace {
AudioBackend* Backend() { return CurrentPlatform().audio; }
}  // namespace

// The voice id is dropped, so Stop and SetVolume cannot reach this sound.
void SoundPlayer::PlayOnce(const std::shared_ptr<Sound>& c, float volumeScale) {
    if (c && Backend()) Backend()->Play(*c, volume * volumeScale, false);
}

void SoundPlayer::Play() {
    delayLeft_ = -1;
    if (!Backend()) return;
    if (voice_ >= 0) Backend()->Stop(voice_);
    voice_ = clip ? Backend()->Play(*clip, volume, loop) : -1;
}

void SoundPlayer::PlayAfter(float delay) {
    if (delay <= 0) {
        Play();
        return;
    }
    // The old voice plays on until the countdown ends.
    delayLeft_ = delay;
}

void SoundPlayer::Stop() {
    delayLeft_ = -1;
    if (voice_ >= 0 && Backend()) Backend()->Stop(voice_);
    voice_ = -1;
}

bool SoundPlayer::isPlaying() const { return voice_ >= 0 && Backend() && Backend()->IsPlaying(voice_); }

void SoundPlayer::SetVolume(float v) {
    volume = v;
    if (voice_ >= 0 && Backend()) Backend()->SetVolume(voice_, v);
}

void SoundPlayer::Update() {
    if (delayLeft_ < 0) return;
    delayLeft_ -= DeltaTime();
    if (delayLeft_ <= 0) Play();
}

SoundPlayer::~SoundPlayer() {
    if (voice_ >= 0 && Backend()) Backend()->Stop(voice_);
}
