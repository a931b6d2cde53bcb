#pragma once
#include <memory>
#include <string>
#include <vector>

#include "app/shell/Options.h"

class Clock;
class ManualClock;
class SeededRandom;
class PreferenceStore;
#ifdef __EMSCRIPTEN__
class WebPreferenceStore;
using SaveStore = WebPreferenceStore;
#else
class SqlitePreferenceStore;
using SaveStore = SqlitePreferenceStore;
#endif
class MemoryPreferenceStore;
class SdlResources;
class SdlWindow;
class AudioBackend;
class System;
class Scene;
class Scheduler;
#ifdef __EMSCRIPTEN__
class FetchHttp;
using NetHttp = FetchHttp;
#else
class CurlHttp;
using NetHttp = CurlHttp;
#endif
class SceneObject;
class LocalNotifications;
class SaveLock;

class SimAds;
class SimVideoAds;
class Session;
class Stage;

// The program a session runs: builds its scene on the installed platform and answers what only
// it knows (whether it is at rest, its state as JSON, script commands of its own).
class SessionClient {
public:
    enum class Command { Unknown, Done, Failed };
    virtual ~SessionClient() = default;
    // Called first, before the save and the window are opened: starts work of the client's own
    // that needs neither (it runs beside their opening).
    virtual void Prepare() {}
    // Called once the platform is installed; builds the scene.
    virtual void Build(Session& session) = 0;
    // Nothing under way that a script's `idle` should wait for.
    virtual bool Idle() const { return true; }
    virtual void OnPause(bool /*paused*/) {}
    // A key pressed in the window (its SDL name: "Space", "Return", "M"); Escape and the back key
    // come as Session::Back instead.
    virtual void OnKey(const std::string& /*key*/) {}
    virtual std::string DumpJson() const { return "{}"; }
    // A script command the session does not know itself; Failed sets `why`.
    virtual Command RunCommand(const std::string& /*cmd*/, const std::string& /*arg*/, std::string& /*why*/) {
        return Command::Unknown;
    }
    // Called before the scene is torn down.
    virtual void Shutdown() {}
};

// One run of a program on the platform: its start (services, save, window, scene), the stage it
// plays on, what it tells about the save, the back key and the scripted-session commands'
// effects. The desktop program (app/velmora.cpp) and the browser page (app/web/) are shells
// around it.
class Session {
public:
    Session(const AppOptions& options, SessionClient& client);
    ~Session();
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    // The frame loop, or the script (app/shell/Script.h), then the last commit; the exit code.
    int Run();

    // One frame at `dt`: input already delivered; draws when the scene changed.
    void Frame(float dt);
    // Press and release on a named object through hit testing; false with `why` set when it
    // does not exist or something else lies on top.
    bool Click(const std::string& name, std::string& why);
    bool Click(SceneObject* o, std::string& why);
    // Escape or the back key: presses the close or cancel button of the topmost open popup
    // (app/shell/BackKey.h), through hit testing. False with `why` set when there is none or it
    // is covered.
    bool Back(std::string& why);
    // A key as the window delivers it, by its SDL name: Escape and "AC Back" go to Back, the
    // rest to the client.
    void Key(const std::string& key);
    bool Idle() const;
    void Pause(bool paused);
    bool Screenshot(const std::string& path, std::string& why);
    std::string DumpJson() const;
    Platform& platform() { return platform_; }
    const AppOptions& options() const { return opt_; }
    Scene& scene() { return *scene_; }
    Stage& stage() { return *stage_; }
    SessionClient& client() { return client_; }
    ManualClock* manualClock() { return manualClock_; }
    uint64_t framesDrawn() const;
    const std::string& dataDir() const { return saveDir_; }
    // The simulated ad networks the platform offers the game.
    SimAds* simAds() const { return ads_.get(); }
    SimVideoAds* simVideoAds() const { return videoAds_.get(); }

private:
    // The whole start, in its order; sets error_ when the program cannot run.
    void Start();
    int RunLoop();
    // Says on stderr (once per change) and on screen when progress is not reaching the save.
    void WatchSave();

    AppOptions opt_;
    std::string error_;
    Platform platform_;
    std::unique_ptr<Clock> clock_;
    ManualClock* manualClock_ = nullptr;
    std::unique_ptr<SeededRandom> random_;
#ifndef __EMSCRIPTEN__
    std::unique_ptr<SaveLock> lock_;
#endif
    std::unique_ptr<SaveStore> store_;
    std::string saveDir_;
    std::string saveProblem_;     // what the player was last told about the save
    SceneObject* saveNotice_ = nullptr;
    std::unique_ptr<SdlResources> resources_;
    std::unique_ptr<SdlWindow> window_;
    std::unique_ptr<AudioBackend> audio_;
    std::unique_ptr<System> system_;
    std::unique_ptr<LocalNotifications> notifications_;
    std::unique_ptr<Scene> scene_;
    std::unique_ptr<Scheduler> tasks_;
    std::unique_ptr<NetHttp> http_;
    std::unique_ptr<SimAds> ads_;
    std::unique_ptr<SimVideoAds> videoAds_;
    Platform* previous_ = nullptr;
    SessionClient& client_;
    std::unique_ptr<Stage> stage_;
};
