#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/Resources.h"
#include "platform/scene/SceneObject.h"

// Plays clips on voices. The game runs on without a device: a backend may play nothing.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    // Starts `clip` and returns a voice id (>= 0), or -1 when it cannot play.
    virtual int Play(const Sound& clip, float volume, bool loop) = 0;
    virtual void Stop(int voice) = 0;
    virtual void SetVolume(int voice, float volume) = 0;
    virtual bool IsPlaying(int voice) const = 0;
    virtual void PauseAll(bool paused) = 0;
};

// Remembers what it was asked to play; used headless and in tests.
class RecordingAudio : public AudioBackend {
public:
    struct Event {
        std::string clip;
        float volume;
        bool loop;
        int voice;
    };
    int Play(const Sound& clip, float volume, bool loop) override;
    void Stop(int voice) override;
    void SetVolume(int voice, float volume) override;
    bool IsPlaying(int voice) const override;
    void PauseAll(bool paused) override { this->paused = paused; }
    std::vector<Event> played;
    std::vector<int> active;
    bool paused = false;

private:
    int next_ = 0;
};

// A sound emitter on a scene object.
class SoundPlayer : public Component {
public:
    std::unique_ptr<Component> Clone() const override { return CopyMembers(*this); }
    std::shared_ptr<Sound> clip;
    float volume = 1;
    bool loop = false;

    // Fire and forget: overlaps whatever else plays.
    void PlayOnce(const std::shared_ptr<Sound>& c, float volumeScale = 1);
    // Plays `clip` on this source's own voice, replacing what that voice played.
    void Play();
    // As Play, after `delay` seconds; a newer call replaces a start not yet made.
    void PlayAfter(float delay);
    void Stop();
    bool isPlaying() const;
    void SetVolume(float v);
    void Update() override;
    ~SoundPlayer() override;

private:
    int voice_ = -1;
    float delayLeft_ = -1;
};
