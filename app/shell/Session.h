#pragma once
#include <memory>
#include <string>
#include <vector>

#include "app/shell/Options.h"
#include "app/shell/Shell.h"
#include "platform/Accessible.h"
#include "platform/KeyFocus.h"

class Clock;
class ManualClock;
class SeededRandom;
class PreferenceStore;
class SdlResources;
class SdlWindow;
class AudioBackend;
class System;
class Scene;
class Scheduler;
class Http;
class Input;
class SceneObject;
class LocalNotifications;
class FrameService;

class SimAds;
class SimVideoAds;
namespace save_entries {
struct Entry;
class HoldingStore;
}  // namespace save_entries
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
    // A key pressed, by the platform's name for it ("Space", "Return", "M": platform/Input.h);
    // Escape and the back key come as Session::Back instead.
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
// around it; what differs between them at the start is their Shell's.
class Session {
public:
    Session(const AppOptions& options, SessionClient& client, const Shell& shell);
    // On the desktop.
    Session(const AppOptions& options, SessionClient& client) : Session(options, client, DesktopShell()) {}
    ~Session();
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    // The frame loop, or the script (app/shell/Script.h), then the last commit; the exit code.
    int Run();

    // One frame at `dt`: input already delivered; draws when the scene changed.
    void Frame(float dt);
    // Press and release on a named object through the platform's hit test, a frame apart; false
    // with `why` set when it does not exist or something else lies on top. Of two shown under one
    // name (one popup's "Close" over another's), the one on top. From a key the frame's input step
    // delivers, the release comes with the next frame.
    bool Click(const std::string& name, std::string& why);
    bool Click(SceneObject* o, std::string& why);
    // Escape or the back key: presses the close or cancel button of the topmost open popup
    // (app/shell/BackKey.h), through hit testing. False with `why` set when there is none or it
    // is covered.
    bool Back(std::string& why);
    // A key by the platform's name for it (a script's, or the player's as the frame delivers it):
    // Escape and "AC Back" go to Back, the rest to the client.
    void Key(const std::string& key);
    bool Idle() const;
    void Pause(bool paused);
    bool Screenshot(const std::string& path, std::string& why);
    std::string DumpJson() const;
    Platform& platform() { return platform_; }
    const AppOptions& options() const { return opt_; }
    Scene& scene() { return *scene_; }
    Stage& stage() { return *stage_; }
    Input& input() { return *input_; }
    SessionClient& client() { return client_; }
    ManualClock* manualClock() { return manualClock_; }
    uint64_t framesDrawn() const;
    const std::string& dataDir() const { return saveDir_; }
    // Entries of the save that must not be written this run (their stored text could not be
    // kept aside): their writes stay in memory, the notice says so, and a run that wrote them fails.
    void HoldSaveEntries(const std::vector<save_entries::Entry>& entries);
    // The simulated ad networks the platform offers the game.
    SimAds* simAds() const { return ads_.get(); }
    SimVideoAds* simVideoAds() const { return videoAds_.get(); }

private:
    // The whole start, in its order; sets error_ when the program cannot run. Its steps:
    void Start();
    void StartSystem();
    void StartClocks();
    bool FindAssets(std::string& assets);
    bool OpenSave();
    bool OpenWindow(const std::string& assets);
    void StartServices(const std::string& assets);
    void MakeStage();
    int RunLoop();
    // Says on stderr (once per change) and on screen when progress is not reaching the save.
    void WatchSave();
    // Why progress is not reaching the save ("" when it is).
    std::string SaveProblem() const;

    AppOptions opt_;
    std::string error_;
    Platform platform_;
    std::unique_ptr<Clock> clock_;
    ManualClock* manualClock_ = nullptr;
    std::unique_ptr<SeededRandom> random_;
    std::unique_ptr<Save> save_;
    PreferenceStore* store_ = nullptr;                     // the save's, once open
    std::unique_ptr<save_entries::HoldingStore> holding_;  // the game's store when entries are held
    std::string heldWhy_;
    std::string saveDir_;
    std::string saveProblem_;  // what the player was last told about the save
    SceneObject* saveNotice_ = nullptr;
    std::unique_ptr<SdlResources> resources_;
    std::unique_ptr<SdlWindow> window_;
    std::unique_ptr<AudioBackend> audio_;
    std::unique_ptr<System> system_;
    std::unique_ptr<LocalNotifications> notifications_;
    std::unique_ptr<Scene> scene_;
    std::unique_ptr<Scheduler> tasks_;
    std::unique_ptr<Input> input_;
    AccessibleLayer accessible_;
    std::unique_ptr<KeyFocus> keyFocus_;
    std::unique_ptr<FrameService> speech_;  // the announcements spoken (the desktop's)
    std::unique_ptr<Http> http_;
    std::unique_ptr<SimAds> ads_;
    std::unique_ptr<SimVideoAds> videoAds_;
    Platform* previous_ = nullptr;
    SessionClient& client_;
    const Shell& shell_;
    std::unique_ptr<Stage> stage_;
};
