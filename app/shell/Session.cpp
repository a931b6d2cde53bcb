#include "app/shell/Session.h"
#include "app/shell/Places.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/shell/Assets.h"
#include "app/shell/BackKey.h"
#include "app/shell/Messages.h"
#include "app/shell/SaveEntries.h"
#include "app/shell/SaveNotice.h"
#include "app/shell/Script.h"
#include "platform/Audio.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/FrameService.h"
#include "platform/Http.h"
#include "platform/ImageApi.h"
#include "platform/Input.h"
#include "platform/Picture.h"
#include "platform/PreferenceStore.h"
#include "platform/Random.h"
#include "platform/System.h"
#include "platform/scene/SceneObject.h"
#include "platform/sdl/SdlAudio.h"
#include "platform/sdl/SdlResources.h"
#include "platform/sdl/SdlWindow.h"
#include "platform/sdl/Stage.h"
#include "platform/sim/LocalNotifications.h"
#include "platform/sim/SimAds.h"
#include "platform/sim/SimVideoAds.h"
#include "platform/tasks/Task.h"

Session::Session(const AppOptions& options, SessionClient& client, const Shell& shell)
    : opt_(options), client_(client), shell_(shell) {
    Start();
}

// Each step starts as early as what it needs allows, so the slow ones (the save's keys, the save's
// check, the pictures' decoding, the libraries' loading) run beside each other and beside the
// window's opening; what the first frame need not wait for comes after it is shown (MakeStage).
// Where the desktop and the page differ, the shell says.
void Session::Start() {
    StartSystem();
    StartClocks();
    std::string assets;
    if (!FindAssets(assets)) return;
    if (!OpenSave()) return;
    if (!OpenWindow(assets)) return;
    StartServices(assets);
    MakeStage();
    // The program's scene.
    client_.Build(*this);
}

// The system service: the player's language, the cache, whether links open a browser.
void Session::StartSystem() {
    system_ = shell_.NewSystem();
    system_->echo = opt_.verbose;
    // The client's own work that needs neither the save nor the window (the save's keys) starts.
    client_.Prepare();
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* l = std::getenv(var); l && *l) {
            system_->language = LanguageOfLocale(l);
            break;
        }
    system_->cacheDir = opt_.cacheDir.empty() ? places::DefaultCacheDir() : opt_.cacheDir;
    // Only a player at a window wants a browser to come up; tests and tools just record links.
    system_->launch = !opt_.headless && opt_.script.empty();
}

// The clocks and the draws.
void Session::StartClocks() {
    if (!opt_.script.empty() || opt_.headless || shell_.ownClock()) {
        // Scripted and headless runs step a device clock of their own, starting at the real now.
        auto mc = std::make_unique<ManualClock>(SystemClock().UtcNow(), TimeZone::Process());
        manualClock_ = mc.get();
        clock_ = std::move(mc);
    } else {
        clock_ = std::make_unique<SystemClock>();
    }
    uint64_t seed = opt_.seed ? *opt_.seed
                              : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    random_ = std::make_unique<SeededRandom>(seed);
}

bool Session::FindAssets(std::string& assets) {
    std::string why;
    assets = GameAssetsDir(opt_, why);
    if (assets.empty()) {
        error_ = why;
        return false;
    }
    resources_ = std::make_unique<SdlResources>(assets);
    return true;
}

// The save's folder and the save: held by this game alone, opened and checked on a thread of its
// own while the window opens.
bool Session::OpenSave() {
    const std::string dir = shell_.SaveDir(opt_, *system_);
    std::string why;
    if (!files::EnsureDir(dir, &why)) {
        error_ = "cannot use data directory " + dir + ": " + why;
        return false;
    }
    save_ = shell_.OpenSave(dir, why);
    if (!save_) {
        error_ = why;
        return false;
    }
    // The picture decoders next, after every other thread of the start (see StartDecoding).
    resources_->StartDecoding();
    saveDir_ = dir;
    // The server names the pictures: in the save's own folder a picture could be called prefs.db
    // or notifications.txt and replace it. They keep a folder of their own there.
    if (files::SameDir(system_->cacheDir, dir)) {
        system_->cacheDir = files::Join(system_->cacheDir, "pictures");
        system_->DebugLog(System::Level::Warning,
                          "the cache directory is the data directory; pictures are kept in " + system_->cacheDir);
    }
    return true;
}

// The window, while the save opens; the save is open once the window is.
bool Session::OpenWindow(const std::string& assets) {
    WindowOptions wo;
    wo.headless = opt_.headless;
    wo.title = opt_.title;
    wo.noDisplayAdvice = "use --headless on a machine without a screen";
    wo.iconFile = files::Join(assets, "Images/app_icon.png");
    wo.cacheDir = system_->cacheDir;
    shell_.WindowSize(opt_, wo);
    window_ = std::make_unique<SdlWindow>(wo);
    resources_->LoadLibraries();
    store_ = &save_->Open();
    if (!window_->ok()) {
        error_ = "cannot open the window: " + window_->error();
        return false;
    }
    if (opt_.verbose && !opt_.headless) std::fprintf(stderr, "drawing with %s\n", window_->rendererChoice().c_str());
    return true;
}

// The services, and the platform they make installed.
void Session::StartServices(const std::string& assets) {
    notifications_ = std::make_unique<LocalNotifications>(
        saveDir_, clock_.get(), LocalNotifications::DesktopPoster(opt_.title, files::Join(assets, "Images")),
        system_.get(), Say);
    // The sound device is opened after the first frame is shown (or by the first sound).
    audio_ = std::make_unique<SdlAudio>();
    scene_ = std::make_unique<Scene>();
    tasks_ = std::make_unique<Scheduler>();
    input_ = std::make_unique<Input>();
    http_ = shell_.NewHttp(opt_);
    platform_.clock = clock_.get();
    platform_.reducedMotion = opt_.reducedMotion;
    keyFocus_ = std::make_unique<KeyFocus>(accessible_, *input_, *scene_);
    platform_.accessible = &accessible_;
    platform_.keyFocus = keyFocus_.get();
    platform_.random = random_.get();
    platform_.prefs = store_;
    platform_.resources = resources_.get();
    platform_.audio = audio_.get();
    platform_.system = system_.get();
    platform_.scene = scene_.get();
    platform_.tasks = tasks_.get();
    platform_.input = input_.get();
    platform_.http = http_.get();
    platform_.services.push_back(http_.get());
    platform_.services.push_back(&picture::Jobs());
    speech_ = shell_.NewSpeech(opt_, accessible_);
    if (speech_) platform_.services.push_back(speech_.get());
    platform_.screen = opt_.screen;
    platform_.notifications = notifications_.get();
    platform_.services.push_back(notifications_.get());
    // The ad networks are local ones; the consent answer lives beside the save.
    ads_ = std::make_unique<SimAds>(opt_.sim, files::Join(saveDir_, "ads-consent.txt"));
    videoAds_ = std::make_unique<SimVideoAds>(opt_.sim);
    platform_.ads = ads_.get();
    platform_.videoAds = videoAds_.get();
    platform_.services.push_back(ads_.get());
    platform_.services.push_back(videoAds_.get());
    previous_ = InstallPlatform(&platform_);
}

// The stage the program plays on, what the session does at the points of its frames, and where
// the keys the frame delivers go.
void Session::MakeStage() {
    Stage::Hooks hooks;
    // Once the first frame is shown: what it did not wait for.
    hooks.secondFrame = [this] {
        shell_.Shown(*http_);
        if (!static_cast<SdlAudio*>(audio_.get())->Open()) {
            // The one line about it: the game plays on silently.
            if (opt_.verbose) system_->DebugLog(System::Level::Warning, "no audio device; playing without sound");
            else Say("no sound device; playing without sound");
        }
        // After the sound device: the picture library, just sent for, loads meanwhile.
        if (std::string why; !ImageLibrary(&why)) Say(why + "; pictures cannot be shown");
        window_->ShowIcon();
    };
    if (opt_.verbose)
        hooks.firstDrawn = [] {
            std::fprintf(stderr, "first frame drawn\n");
            std::fflush(stderr);
        };
    hooks.afterUpdate = [this] { WatchSave(); };
    hooks.afterDraw = [this] {
        if (store_) store_->Flush();
        WatchSave();
    };
    hooks.pause = [this](bool paused) {
        audio_->PauseAll(paused);
        client_.OnPause(paused);
        notifications_->Flush();  // the schedule a pause made is on disk before the app sleeps
        if (store_) store_->Flush();
    };
    Stage::Settings settings{opt_.screen, opt_.headless, opt_.drawEveryFrame};
    settings.emulatedEdges = shell_.emulatedEdges();
    stage_ = std::make_unique<Stage>(platform_, *window_, settings, std::move(hooks));
    input_->onKey = [this](const std::string& key) { Key(key); };
    input_->onBack = [this] {
        std::string why;
        Back(why);  // nothing to close: the key does nothing
    };
}

Session::~Session() {
    if (window_ && window_->ok() && opt_.verbose) {
        const auto& st = window_->renderer().stats();
        std::fprintf(stderr, "frames drawn %llu: %llu partly, %llu unchanged; textures %llu, runs %llu, layouts %llu\n",
                     static_cast<unsigned long long>(st.frames), static_cast<unsigned long long>(st.partialFrames),
                     static_cast<unsigned long long>(st.skippedFrames),
                     static_cast<unsigned long long>(st.spriteTextures),
                     static_cast<unsigned long long>(st.runTextures), static_cast<unsigned long long>(st.layouts));
    }
    if (stage_ && opt_.verbose && stage_->frameTimes().count > 1) {
        const Stage::FrameTimes& t = stage_->frameTimes();
        std::fprintf(
            stderr,
            "first frame %.3f ms; frame time over the %llu after it: mean %.3f ms, max %.3f ms, %llu over 1/60 s\n",
            t.firstMs, static_cast<unsigned long long>(t.count - 1), t.sumMs / static_cast<double>(t.count - 1),
            t.maxMs, static_cast<unsigned long long>(t.slow));
    }
    if (store_) store_->Flush();
    if (speech_) speech_->Pump();  // the last frame's announcements are still said
    if (scene_) client_.Shutdown();
    if (tasks_) tasks_->CancelAll();
    if (scene_) scene_->Clear();
    if (previous_ || &CurrentPlatform() == &platform_) InstallPlatform(previous_);
}

void Session::Frame(float dt) { stage_->Frame(dt); }

uint64_t Session::framesDrawn() const { return stage_ ? stage_->framesDrawn() : 0; }

void Session::HoldSaveEntries(const std::vector<save_entries::Entry>& entries) {
    if (entries.empty() || !store_) return;
    holding_ = std::make_unique<save_entries::HoldingStore>(*store_, entries);
    platform_.prefs = holding_.get();
    std::string names;
    for (const auto& e : entries) names += (names.empty() ? "" : ", ") + e.name;
    // Said on stderr where the entries were found; the notice shows it from the first frame.
    heldWhy_ = "the saved " + names + " could not be kept aside (it is not written this run)";
    saveProblem_ = heldWhy_;
    if (resources_) saveNotice_ = ShowSaveNotice(opt_.screen, platform_.viewHalfHeight, heldWhy_);
}

std::string Session::SaveProblem() const { return save_->problem().empty() ? heldWhy_ : save_->problem(); }

void Session::WatchSave() {
    if (saveNotice_ && scene_->roots().back().get() != saveNotice_) saveNotice_->BringToFront();
    if (!store_) return;
    const std::string now = SaveProblem();
    if (now == saveProblem_) return;
    if (now.empty()) Say("saving again in " + saveDir_);
    else if (now == heldWhy_) {
    }  // said when the entries were held
    else if (save_->damaged())
        Say("the save in " + saveDir_ + " is left as it is: " + now + "; playing without saving");
    else Say("progress cannot be saved in " + saveDir_ + ": " + now + "; trying again while playing");
    saveProblem_ = now;
    if (saveNotice_) {
        saveNotice_->Destroy();
        saveNotice_ = nullptr;
    }
    if (now.empty() || !resources_) return;
    saveNotice_ = ShowSaveNotice(opt_.screen, platform_.viewHalfHeight, now);
}

void Session::Pause(bool paused) { stage_->Pause(paused); }

bool Session::Idle() const { return client_.Idle(); }

bool Session::Click(const std::string& name, std::string& why) {
    SceneObject* o = scene_->Find(name);
    // The first of that name hidden (a popup's corner under the rules): another one shown.
    if (o && !o->ShownInTree()) o = input_->Topmost(*scene_, name);
    if (!o || !o->ShownInTree()) {
        why = "no object named '" + name + "' on screen";
        return false;
    }
    if (Click(o, why)) return true;
    // One popup's "Close" over another's: the hit test's topmost of that name.
    SceneObject* top = input_->Topmost(*scene_, name);
    return top && top != o && Click(top, why);
}

bool Session::Click(SceneObject* o, std::string& why) {
    const Vec3 at = o->WorldPosition();
    SceneObject* cover = nullptr;
    if (input_->TargetAt(*scene_, at.x, at.y, &cover) != o) {
        why = "'" + o->name() + "' is covered by '" + (cover ? cover->Path() : std::string("nothing")) + "'";
        return false;
    }
    input_->Press(*scene_, at.x, at.y);
    if (input_->delivering()) {
        // A key's press in the frame's input step: the release comes with the next frame.
        input_->Pointer(false, at.x, at.y);
        return true;
    }
    stage_->Frame(Stage::kStep);  // the pressed picture shows for a frame
    input_->Release(*scene_, at.x, at.y);
    return true;
}

void Session::Key(const std::string& key) {
    if (platform_.keyFocus && platform_.keyFocus->Key(key)) return;
    std::string why;
    if (key == "Escape" || key == "AC Back") Back(why);  // nothing to close: the key does nothing
    else client_.OnKey(key);
}

bool Session::Back(std::string& why) {
    SceneObject* close = TopmostCloseButton(*input_, *scene_);
    if (!close) {
        why = "no popup with a close or cancel button is open";
        return false;
    }
    return Click(close, why);
}

bool Session::Screenshot(const std::string& path, std::string& why) {
    if (!IsScreenshotPath(path)) {
        why = "a screenshot is PNG or JPEG: the file must end in .png, .jpg or .jpeg, got '" + path + "'";
        return false;
    }
    if (stage_->Screenshot(path, why)) return true;
    why = "cannot write " + path + ": " + why;
    return false;
}

std::string Session::DumpJson() const { return client_.DumpJson(); }

int Session::Run() {
    // The first frame runs the controller's first-frame routine.
    int rc = opt_.script.empty() ? RunLoop() : RunScript(*this);
    // Leaving is going to the background for good: the schedule counts from now.
    if (stage_) stage_->Leave();
    if (store_) {
        store_->Flush();
        if (save_->HasPending() || (holding_ && holding_->HoldsWrites())) {
            // The player's last moves are not in the save: that is a failed run, whatever else went well.
            Say("the last progress was not saved: " + SaveProblem());
            if (rc == kExitOk) rc = kExitFailure;
        }
    }
    return rc;
}

int Session::RunLoop() {
    stage_->Run(opt_.frames, opt_.headless && !opt_.realTime);
    if (!opt_.screenshot.empty()) {
        std::string why;
        if (!Screenshot(opt_.screenshot, why)) {
            Say(why);
            return kExitFailure;
        }
    }
    return kExitOk;
}
