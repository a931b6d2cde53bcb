#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/app/App.h"
#include "platform/render/DrawList.h"

class Clock;
class ManualClock;
class SeededRandom;
class PreferenceStore;
class SqlitePreferenceStore;
class MemoryPreferenceStore;
class SdlResources;
class SdlWindow;
class AudioBackend;
class System;
class Scene;
class Scheduler;
class SceneObject;

// One run of the game: platform services, window, scene and controller, the frame loop and
// the scripted-session commands.
class Session {
public:
    explicit Session(const AppOptions& options);
    ~Session();
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    int Run();

    // One frame at `dt`: input already delivered; draws when the scene changed.
    void Frame(float dt);
    // Press and release on a named object through hit testing; false with `why` set when it
    // does not exist or something else lies on top.
    bool Click(const std::string& name, std::string& why);
    bool Idle() const;
    void Pause(bool paused);
    bool Screenshot(const std::string& path, std::string& why);
    std::string DumpJson() const;
    Game* game() const { return game_; }
    Platform& platform() { return platform_; }
    uint64_t framesDrawn() const { return drawn_; }

private:
    int RunLoop();
    int RunScript();
    void Draw(bool force);
    void Pointer(bool down, float px, float py);
    void ApplyView();

    AppOptions opt_;
    std::string error_;
    Platform platform_;
    std::unique_ptr<Clock> clock_;
    ManualClock* manualClock_ = nullptr;
    std::unique_ptr<SeededRandom> random_;
    std::unique_ptr<SqlitePreferenceStore> store_;
    std::unique_ptr<SdlResources> resources_;
    std::unique_ptr<SdlWindow> window_;
    std::unique_ptr<AudioBackend> audio_;
    std::unique_ptr<System> system_;
    std::unique_ptr<Scene> scene_;
    std::unique_ptr<Scheduler> tasks_;
    Platform* previous_ = nullptr;
    Game* game_ = nullptr;
    DrawList list_;
    uint64_t listVersion_ = 0;
    uint64_t drawnVersion_ = 0;
    uint64_t drawn_ = 0;
    SceneObject* pressed_ = nullptr;
    bool paused_ = false;
    bool quit_ = false;
    bool viewDirty_ = true;
};
