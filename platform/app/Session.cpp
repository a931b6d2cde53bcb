#include "platform/app/Session.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "platform/Audio.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Frame.h"
#include "platform/ImageApi.h"
#ifdef __EMSCRIPTEN__
#include "platform/web/FetchHttp.h"
#else
#include "platform/curl/CurlHttp.h"
#endif
#include "platform/Random.h"
#include "platform/app/ScriptLine.h"
#include "platform/System.h"
#include "platform/scene/Graphics.h"
#include "platform/scene/SceneObject.h"
#include "platform/sdl/SdlAudio.h"
#include "platform/sim/LocalNotifications.h"
#include "platform/sdl/SdlResources.h"
#include "platform/sdl/SdlWindow.h"
#include "platform/sim/SimAds.h"
#include "platform/sim/SimVideoAds.h"
#ifdef __EMSCRIPTEN__
#include "platform/web/WebPage.h"
#include "platform/web/WebPreferenceStore.h"
#else
#include "platform/sqlite/SqlitePreferenceStore.h"
#endif
#include "platform/tasks/Task.h"

namespace {
constexpr float kStep = 1.0f / 60;
}  // namespace

Session::Session(const AppOptions& options, SessionClient& client) : opt_(options), client_(client) {
#ifdef __EMSCRIPTEN__
    system_ = std::make_unique<web::WebSystem>();
#else
    system_ = std::make_unique<System>();
#endif
    system_->echo = opt_.verbose;
    client_.Prepare();
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* l = std::getenv(var); l && *l) {
            system_->language = LanguageOfLocale(l);
            break;
        }
    system_->cacheDir = opt_.cacheDir.empty() ? files::DefaultCacheDir() : opt_.cacheDir;
    // Only a player at a window wants a browser to come up; tests and tools just record links.
    system_->launch = !opt_.headless && opt_.script.empty();
    const bool scripted = !opt_.script.empty();
    if (scripted || opt_.headless) {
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

    std::string why;
    std::string given = opt_.assetsDir;
    if (const char* env = std::getenv("VELMORA_ASSETS"); given.empty() && env && *env) given = env;
    const std::string assets = files::FindAssetsDir(given, why);
    if (assets.empty()) {
        error_ = why;
        return;
    }
    resources_ = std::make_unique<SdlResources>(assets);

#ifdef __EMSCRIPTEN__
    // The page: its own screen, language and links, its storage for the save.
    system_->language = LanguageOfLocale(web::PageLocale());
    system_->launch = true;
    system_->cacheDir = std::string(web::DataDir()) + "/cache";
    opt_.screen = web::PageScreen();
    opt_.headless = false;
    std::string dir = opt_.dataDir.empty() ? std::string(web::DataDir()) : opt_.dataDir;
#else
    std::string dir = opt_.dataDir.empty() ? files::DefaultDataDir() : opt_.dataDir;
#endif
    if (!files::EnsureDir(dir, &why)) {
        error_ = "cannot use data directory " + dir + ": " + why;
        return;
    }
#ifdef __EMSCRIPTEN__
    store_ = std::make_unique<WebPreferenceStore>();
#else
    // One game per save: a second copy would interleave its spins with ours and lose credits.
    SaveLock::Result held;
    lock_ = SaveLock::Acquire(dir, held, why);
    if (held == SaveLock::Result::Busy) {
        error_ = why;
        return;
    }
    if (!lock_) std::fprintf(stderr, "velmora: %s\n", why.c_str());
    // The save opens (and checks itself) on a thread of its own while the window opens.
    auto opening = std::async(std::launch::async, [file = files::Join(dir, "prefs.db")] {
        return std::make_unique<SaveStore>(file);
    });
#endif
    // The picture decoders next, after every other thread of the start (see StartDecoding).
    resources_->StartDecoding();
    saveDir_ = dir;

    WindowOptions wo;
    wo.headless = opt_.headless;
    wo.title = opt_.title;
    wo.iconFile = files::Join(assets, "Images/app_icon.png");
    wo.cacheDir = system_->cacheDir;
#ifdef __EMSCRIPTEN__
    web::PageCssSize(wo.width, wo.height);  // the canvas backs it at the device's full resolution
#else
    if (opt_.headless) {
        wo.width = opt_.screen.width;
        wo.height = opt_.screen.height;
    } else {
        SdlWindow::DefaultSize(opt_.screen.width, opt_.screen.height, wo.width, wo.height);
    }
#endif
    window_ = std::make_unique<SdlWindow>(wo);
    resources_->LoadLibraries();
#ifndef __EMSCRIPTEN__
    store_ = opening.get();
#endif
    if (!window_->ok()) {
        error_ = "cannot open the window: " + window_->error();
        return;
    }
    if (opt_.verbose && !opt_.headless) std::fprintf(stderr, "drawing with %s\n", window_->rendererChoice().c_str());
    notifications_ = std::make_unique<LocalNotifications>(
        dir, clock_.get(), LocalNotifications::DesktopPoster(opt_.title, files::Join(assets, "Images")),
        system_.get());
    // The sound device is opened after the first frame is shown (or by the first sound), as is the
    // window's icon decoded.
    audio_ = std::make_unique<SdlAudio>();
    scene_ = std::make_unique<Scene>();
    tasks_ = std::make_unique<Scheduler>();
#ifdef __EMSCRIPTEN__
    http_ = std::make_unique<FetchHttp>();  // the browser checks the certificates
#else
    http_ = std::make_unique<CurlHttp>(opt_.caFile);
    http_->HoldLoad(true);  // until the first frame is shown
#endif

    platform_.clock = clock_.get();
    platform_.random = random_.get();
    platform_.prefs = store_.get();
    platform_.resources = resources_.get();
    platform_.audio = audio_.get();
    platform_.system = system_.get();
    platform_.scene = scene_.get();
    platform_.tasks = tasks_.get();
    platform_.http = http_.get();
    platform_.services.push_back(http_.get());
    platform_.screen = opt_.screen;
    platform_.notifications = notifications_.get();
    platform_.services.push_back(notifications_.get());
    // The ad networks are local ones; the consent answer lives beside the save.
    ads_ = std::make_unique<SimAds>(opt_.sim, files::Join(dir, "ads-consent.txt"));
    videoAds_ = std::make_unique<SimVideoAds>(opt_.sim);
    platform_.ads = ads_.get();
    platform_.videoAds = videoAds_.get();
    platform_.services.push_back(ads_.get());
    platform_.services.push_back(videoAds_.get());
    previous_ = InstallPlatform(&platform_);

    client_.Build(*this);
}

Session::~Session() {
    if (window_ && window_->ok() && opt_.verbose) {
        const auto& st = window_->renderer().stats();
        std::fprintf(stderr, "frames drawn %llu: %llu partly, %llu unchanged; textures %llu, runs %llu, layouts %llu\n",
                     static_cast<unsigned long long>(st.frames), static_cast<unsigned long long>(st.partialFrames),
                     static_cast<unsigned long long>(st.skippedFrames), static_cast<unsigned long long>(st.spriteTextures),
                     static_cast<unsigned long long>(st.runTextures), static_cast<unsigned long long>(st.layouts));
    }
    if (opt_.verbose && frameCount_ > 1)
        std::fprintf(stderr,
                     "first frame %.3f ms; frame time over the %llu after it: mean %.3f ms, max %.3f ms, %llu over 1/60 s\n",
                     firstFrameMs_, static_cast<unsigned long long>(frameCount_ - 1),
                     frameMsSum_ / static_cast<double>(frameCount_ - 1), frameMsMax_,
                     static_cast<unsigned long long>(slowFrames_));
    if (store_) store_->Flush();
    if (scene_) client_.Shutdown();
    if (tasks_) tasks_->CancelAll();
    if (scene_) scene_->Clear();
    if (previous_ || &CurrentPlatform() == &platform_) InstallPlatform(previous_);
}

void Session::ApplyView() {
    // Fit the device's screen (the camera's view) into the output, keeping its proportions.
    View v = window_->MakeView(platform_.cameraHalfHeight);
    const float devW = static_cast<float>(opt_.screen.width), devH = static_cast<float>(opt_.screen.height);
    const float outAspect = static_cast<float>(v.pixelWidth) / static_cast<float>(v.pixelHeight);
    if (outAspect < devW / devH) v.halfHeight = platform_.cameraHalfHeight * (devW / devH) / outAspect;
    list_.view = v;
    viewDirty_ = false;
}

void Session::Draw(bool force) {
    if (viewDirty_) {
        ApplyView();
        force = true;
    }
    const uint64_t version = scene_->version();
    if (!force && version == drawnVersion_) return;
    BuildDrawList(*scene_, list_);
    listVersion_ = version;
    AddScreenEdges();
    window_->renderer().Render(list_);
    // A headless frame is only read back, but drawn all the same: SDL keeps the drawing queued
    // until something needs the pixels.
    if (opt_.headless) SDL_RenderFlush(window_->sdlRenderer());
    else window_->Present();
    drawnVersion_ = version;
    if (++drawn_ == 1 && opt_.verbose) {
        std::fprintf(stderr, "first frame drawn\n");
        std::fflush(stderr);
    }
}

void Session::AddScreenEdges() {
    const ScreenInfo& sc = opt_.screen;
    if (sc.width <= 0 || sc.height <= 0 || list_.cmds.empty()) return;
    const View& v = list_.view;
    const float ppu = v.PixelsPerUnit();
    const float halfH = platform_.cameraHalfHeight;
    const float unit = 2 * halfH / static_cast<float>(sc.height);  // canvas units a device pixel
    const float halfW = halfH * static_cast<float>(sc.width) / static_cast<float>(sc.height);
    const float viewHalfW = v.pixelWidth / ppu / 2, viewHalfH = v.pixelHeight / ppu / 2;

    // A window of another shape than the device shows bars beside the screen: the picture at the
    // bottom of the scene, when it is a tiled one covering the screen, goes on into them, its
    // tiles in step with the screen's.
    const DrawCmd& first = list_.cmds.front();
    if ((viewHalfW > halfW + 0.5f / ppu || viewHalfH > halfH + 0.5f / ppu) && first.kind == DrawCmd::Kind::Tiled &&
        first.sprite && first.sprite->width > 0 && first.sprite->height > 0 && first.rect.w >= 2 * halfW - 1 &&
        first.rect.h >= 2 * halfH - 1) {
        DrawCmd wide = first;
        const float tw = first.sprite->width * std::fabs(first.scale.x), th = first.sprite->height * std::fabs(first.scale.y);
        const float left = first.rect.cx - first.rect.w / 2, bottom = first.rect.cy - first.rect.h / 2;
        const float newLeft = left - std::ceil(std::max(0.0f, left + viewHalfW) / tw) * tw;
        const float newBottom = bottom - std::ceil(std::max(0.0f, bottom + viewHalfH) / th) * th;
        const float right = std::max(viewHalfW, first.rect.cx + first.rect.w / 2);
        const float top = std::max(viewHalfH, first.rect.cy + first.rect.h / 2);
        wide.rect = {(newLeft + right) / 2, (newBottom + top) / 2, right - newLeft, top - newBottom};
        list_.cmds.insert(list_.cmds.begin(), wide);
    }

    // What the safe area keeps clear of, dimmed: the notch at the top, the home bar at the bottom.
    const float topInset = static_cast<float>(sc.height) - (sc.safeY + sc.safeHeight), bottomInset = sc.safeY;
    DrawCmd cmd;
    cmd.kind = DrawCmd::Kind::Rect;
    if (topInset >= 8) {
        const float h = topInset * 0.68f * unit, w = static_cast<float>(sc.width) * 0.56f * unit;
        cmd.rect = {0, halfH - h / 2, w, h};
        cmd.color = Color(0, 0, 0, 0.55f);
        list_.cmds.push_back(cmd);
    }
    if (bottomInset >= 8) {
        const float h = std::max(2.0f, bottomInset * 0.15f) * unit, w = static_cast<float>(sc.width) * 0.36f * unit;
        cmd.rect = {0, -halfH + bottomInset * 0.4f * unit, w, h};
        cmd.color = Color(1, 1, 1, 0.35f);
        list_.cmds.push_back(cmd);
    }
}

void Session::Pointer(bool down, float px, float py) {
    if (listVersion_ != scene_->version() || viewDirty_) {
        if (viewDirty_) ApplyView();
        BuildDrawList(*scene_, list_);
        listVersion_ = scene_->version();
    }
    const float x = list_.view.ToCanvasX(px), y = list_.view.ToCanvasY(py);
    SceneObject* target = PickTarget(list_, x, y);
    if (down) {
        pressed_ = target;
        if (target)
            for (auto& c : target->components())
                if (c->enabled) c->OnPointerDown();
        return;
    }
    SceneObject* pressed = pressed_;
    pressed_ = nullptr;
    if (!pressed) return;
    Ref<SceneObject> alive(pressed);
    for (auto& c : pressed->components())
        if (c->enabled) c->OnPointerUp();
    if (alive && target == pressed)
        for (size_t i = 0; alive && i < pressed->components().size(); ++i) pressed->components()[i]->OnPointerClick();
}

void Session::AfterFirstFrame() {
    auto* audio = static_cast<SdlAudio*>(audio_.get());
    if (afterFirst_ || !audio) return;
    afterFirst_ = true;
#ifndef __EMSCRIPTEN__
    http_->HoldLoad(false);
#endif
    if (!audio->Open()) {
        // The one line about it: the game plays on silently.
        if (opt_.verbose) system_->DebugLog(System::Level::Warning, "no audio device; playing without sound");
        else std::fprintf(stderr, "velmora: no sound device; playing without sound\n");
    }
    // After the sound device: the picture library, just sent for, loads meanwhile.
    if (std::string why; !ImageLibrary(&why)) std::fprintf(stderr, "velmora: %s; pictures cannot be shown\n", why.c_str());
    window_->ShowIcon();
}

void Session::Frame(float dt) {
    if (frameCount_ == 1) AfterFirstFrame();
    const auto start = std::chrono::steady_clock::now();
    // The frame's changes are committed once it is drawn: the picture waits for no disk, and
    // nothing comes in between (input is read before the next frame).
    StepFrame(platform_, dt, false);
    WatchSave();
    // Nobody looks at a headless screen: it is drawn for the first frame and for screenshots.
    if (!opt_.headless || opt_.drawEveryFrame || drawn_ == 0) {
        Draw(exposed_);
        exposed_ = false;
    }
    if (store_) store_->Flush();
    WatchSave();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (frameCount_++ == 0) {
        firstFrameMs_ = ms;  // the first-frame routine: start-up, not a frame of play
    } else {
        frameMsSum_ += ms;
        frameMsMax_ = std::max(frameMsMax_, ms);
        if (ms > 1000.0 / 60) ++slowFrames_;
    }
}

void Session::ScriptFrame() {
    if (!opt_.realTime) {
        Frame(kStep);
        return;
    }
    const auto next = std::chrono::steady_clock::now() + std::chrono::microseconds(1'000'000 / 60);
    Frame(kStep);
    std::this_thread::sleep_until(next);
}

namespace {
// The short reason the player reads: the store's text up to its details.
std::string ShortReason(const std::string& problem) {
    std::string s = problem.substr(0, problem.find(" ("));
    return s.substr(0, s.find(": "));
}
}  // namespace

void Session::WatchSave() {
    if (saveNotice_ && scene_->roots().back().get() != saveNotice_) saveNotice_->BringToFront();
    if (!store_ || store_->problem() == saveProblem_) return;
    const std::string& now = store_->problem();
    if (now.empty()) {
        std::fprintf(stderr, "velmora: saving again in %s\n", saveDir_.c_str());
    } else if (store_->damaged()) {
        std::fprintf(stderr, "velmora: the save in %s is left as it is: %s; playing without saving\n", saveDir_.c_str(),
                     now.c_str());
    } else {
        std::fprintf(stderr, "velmora: progress cannot be saved in %s: %s; trying again while playing\n",
                     saveDir_.c_str(), now.c_str());
    }
    saveProblem_ = now;
    if (saveNotice_) {
        saveNotice_->Destroy();
        saveNotice_ = nullptr;
    }
    if (now.empty() || !resources_) return;
    // A strip at the top of the safe area, above everything, that never takes a press.
    const ScreenInfo& sc = opt_.screen;
    const float h = platform_.cameraHalfHeight;
    const float unit = 2 * h / static_cast<float>(sc.height);
    const float top = (sc.safeY + sc.safeHeight) * unit - h;
    const float width = sc.safeWidth * unit;
    saveNotice_ = scene_->Create("Save Notice");
    saveNotice_->SetLocalPosition(Vec3((sc.safeX + sc.safeWidth / 2) * unit - h * sc.width / sc.height, top - 24, 0));
    saveNotice_->SetSize(Vec2(width, 44));
    Image* back = saveNotice_->Add<Image>();
    back->SetColor(Color(0.55f, 0.05f, 0.05f, 0.85f));
    back->hitTarget = false;
    SceneObject* label = scene_->Create("Save Notice Text");
    label->AttachTo(saveNotice_, Keep::Local);
    label->SetLocalPosition(Vec3(0, 0, 0));
    label->SetSize(Vec2(width - 16, 40));
    Text* t = label->Add<Text>();
    t->SetFont(resources_->LoadFont("Fonts/Rambla-Bold"));
    t->SetFontSize(22);
    t->SetBestFit(true);
    t->SetBestFitMax(22);
    t->SetAlignment(TextAnchor::MiddleCenter);
    t->SetColor(Color(1, 1, 1, 1));
    t->SetRichText(false);
    t->SetText("Progress cannot be saved: " + ShortReason(now));
    t->hitTarget = false;
}

void Session::Pause(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    if (audio_) audio_->PauseAll(paused);
    client_.OnPause(paused);
    if (notifications_) notifications_->Flush();  // the schedule a pause made is on disk before the app sleeps
    if (store_) store_->Flush();
}

bool Session::Idle() const { return client_.Idle(); }

bool Session::Click(const std::string& name, std::string& why) {
    SceneObject* o = scene_->Find(name);
    if (!o || !o->ShownInTree()) {
        why = "no object named '" + name + "' on screen";
        return false;
    }
    return Click(o, why);
}

namespace {
// The last drawn active close or cancel button under `o`, or `best` as it was.
void FindClose(SceneObject* o, SceneObject*& best) {
    if (!o->shown() || o->destroyRequested()) return;
    const std::string& n = o->name();
    if (n.find("Close") != std::string::npos || n.find("Cancel") != std::string::npos)
        if (Button* b = o->Get<Button>(); b && b->enabled && b->interactable()) best = o;
    for (auto& c : o->children()) FindClose(c.get(), best);
}
}  // namespace

void Session::Key(const std::string& key) {
    std::string why;
    if (key == "Escape" || key == "AC Back") Back(why);  // nothing to close: the key does nothing
    else client_.OnKey(key);
}

bool Session::Back(std::string& why) {
    SceneObject* best = nullptr;
    for (auto& root : scene_->roots()) FindClose(root.get(), best);
    if (!best) {
        why = "no popup with a close or cancel button is open";
        return false;
    }
    return Click(best, why);
}

bool Session::Click(SceneObject* o, std::string& why) {
    const std::string name = o->name();
    if (listVersion_ != scene_->version() || viewDirty_) {
        if (viewDirty_) ApplyView();
        BuildDrawList(*scene_, list_);
        listVersion_ = scene_->version();
    }
    Vec3 w = o->WorldPosition();
    SceneObject* hit = nullptr;
    SceneObject* target = PickTarget(list_, w.x, w.y, &hit);
    if (target != o) {
        why = "'" + name + "' is covered by '" + (hit ? hit->Path() : std::string("nothing")) + "'";
        return false;
    }
    const float px = list_.view.ToPixelX(w.x), py = list_.view.ToPixelY(w.y);
    Pointer(true, px, py);
    Frame(kStep);  // the pressed picture shows for a frame
    Pointer(false, px, py);
    return true;
}

bool Session::Screenshot(const std::string& path, std::string& why) {
    if (!IsScreenshotPath(path)) {
        why = "a screenshot is PNG or JPEG: the file must end in .png, .jpg or .jpeg, got '" + path + "'";
        return false;
    }
    Draw(true);
    if (!window_->renderer().SaveScreenshot(path)) {
        why = "cannot write " + path + ": " + SDL_GetError();
        return false;
    }
    return true;
}

std::string Session::DumpJson() const { return client_.DumpJson(); }

int Session::Run() {
    // The first frame runs the controller's first-frame routine.
#ifdef __EMSCRIPTEN__
    RunInBrowser();
#endif
    int rc = opt_.script.empty() ? RunLoop() : RunScript();
    if (store_) {
        store_->Flush();
        if (store_->HasPending()) {
            // The player's last moves are not in the save: that is a failed run, whatever else went well.
            std::fprintf(stderr, "velmora: the last progress was not saved: %s\n", store_->problem().c_str());
            if (rc == kExitOk) rc = kExitFailure;
        }
    }
    return rc;
}

bool Session::KeepRunning() {
    WindowEvent e;
    while (window_->Poll(e))
        if (e.type == WindowEvent::Type::Quit) quit_ = true;
    return !quit_;
}

int Session::RunLoop() {
    using clock = std::chrono::steady_clock;
    auto last = clock::now();
    int frames = 0;
    const bool fast = opt_.headless && !opt_.realTime;
    while (!quit_) {
        WindowEvent e;
        while (window_->Poll(e)) {
            switch (e.type) {
                case WindowEvent::Type::PointerDown: Pointer(true, e.x, e.y); break;
                case WindowEvent::Type::PointerUp: Pointer(false, e.x, e.y); break;
                case WindowEvent::Type::Pause: Pause(true); break;
                case WindowEvent::Type::Resume: Pause(false); last = clock::now(); viewDirty_ = true; break;
                case WindowEvent::Type::Resized: viewDirty_ = true; break;
                case WindowEvent::Type::Exposed: exposed_ = true; break;
                case WindowEvent::Type::Back: Key("Escape"); break;
                case WindowEvent::Type::Key: Key(e.key); break;
                case WindowEvent::Type::Quit: quit_ = true; break;
                default: break;
            }
        }
        if (quit_) break;
        if (paused_) {
            SDL_WaitEventTimeout(nullptr, 100);
            continue;
        }
        auto now = clock::now();
        float dt = fast ? kStep : std::chrono::duration<float>(now - last).count();
        if (dt > 0.1f) dt = 0.1f;  // after a stall, never a giant leap
        last = now;
        Frame(dt);
        ++frames;
        if (opt_.frames > 0 && frames >= opt_.frames) break;
        if (!fast) {
            // Pace to the target rate: presenting only on change means vsync cannot do it.
            auto next = now + std::chrono::microseconds(1'000'000 / (platform_.targetFrameRate > 0 ? platform_.targetFrameRate : 60));
            std::this_thread::sleep_until(next);
        }
    }
    if (!opt_.screenshot.empty()) {
        std::string why;
        if (!Screenshot(opt_.screenshot, why)) {
            std::fprintf(stderr, "velmora: %s\n", why.c_str());
            return kExitFailure;
        }
    }
    return kExitOk;
}

int Session::RunScript() {
    std::ifstream in(opt_.script);
    if (!in) {
        std::fprintf(stderr, "velmora: cannot read script %s\n", opt_.script.c_str());
        return kExitUsage;
    }
    Frame(kStep);  // start-up
    std::string line;
    int lineNo = 0;
    auto fail = [&](const std::string& why) {
        std::fprintf(stderr, "velmora: %s:%d: %s\n", opt_.script.c_str(), lineNo, why.c_str());
        return kExitScript;
    };
    auto interrupted = [&] {
        std::fprintf(stderr, "velmora: %s:%d: interrupted\n", opt_.script.c_str(), lineNo);
        return kExitInterrupted;
    };
    auto number = [](const std::string& s, double& out) { return ReadScriptSeconds(s, out); };
    while (std::getline(in, line)) {
        ++lineNo;
        ScriptLine step;
        if (!SplitScriptLine(line, step)) continue;
        const std::string& cmd = step.command;
        const std::string& arg = step.argument;
        // Window events still count during a script: closing the window or a SIGTERM ends it.
        if (!KeepRunning()) return interrupted();
        double secs = 0;
        std::string why;
        if (cmd == "click") {
            if (arg.empty()) return fail("click needs a NAME");
            if (!Click(arg, why)) return fail(why);
        } else if (cmd == "wait") {
            if (!number(arg, secs)) return fail("wait needs SECONDS");
            for (int i = 0, n = static_cast<int>(secs / kStep + 0.5); i < n; ++i) {
                if (i % 8 == 0 && !KeepRunning()) return interrupted();
                ScriptFrame();
            }
        } else if (cmd == "idle") {
            double limit = 30;
            if (!arg.empty() && !number(arg, limit)) return fail("idle takes optional SECONDS");
            int n = 0;
            while (!Idle()) {
                if (++n > static_cast<int>(limit / kStep)) return fail("the machine did not come to rest in time");
                if (n % 8 == 0 && !KeepRunning()) return interrupted();
                ScriptFrame();
            }
        } else if (cmd == "network") {
            // A real server answers in wall-clock time: frames run at the wall clock's pace
            // until no request is in flight, or for at most SECONDS (the script goes on).
            double limit = 20;
            if (!arg.empty() && !number(arg, limit)) return fail("network takes optional SECONDS");
            const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
            while (platform_.http && platform_.http->InFlight() > 0 && std::chrono::steady_clock::now() < end) {
                const auto next = std::chrono::steady_clock::now() + std::chrono::microseconds(1'000'000 / 60);
                Frame(kStep);
                std::this_thread::sleep_until(next);
            }
            Frame(kStep);  // what the last answers started runs once more
        } else if (cmd == "clock") {
            if (!number(arg, secs)) return fail("clock needs SECONDS");
            if (manualClock_) manualClock_->ShiftWall(secs);
        } else if (cmd == "timezone") {
            auto zone = TimeZone::Named(arg, &why);
            if (!zone) return fail("timezone needs a ZONE: " + why);
            if (manualClock_) manualClock_->SetZone(zone);
        } else if (cmd == "pause") {
            Pause(true);
        } else if (cmd == "resume") {
            Pause(false);
        } else if (cmd == "screenshot") {
            if (arg.empty()) return fail("screenshot needs a FILE");
            if (!Screenshot(arg, why)) return fail(why);
        } else if (cmd == "dump") {
            if (arg.empty()) return fail("dump needs a FILE");
            std::ofstream out(arg);
            out << DumpJson() << "\n";
            if (!out) return fail("cannot write " + arg);
        } else if (cmd == "key") {
            if (arg.empty()) return fail("key needs a NAME");
            Key(arg);
        } else if (cmd == "quit") {
            break;
        } else {
            switch (client_.RunCommand(cmd, arg, why)) {
                case SessionClient::Command::Done: break;
                case SessionClient::Command::Failed: return fail(why);
                case SessionClient::Command::Unknown: return fail("unknown command '" + cmd + "'");
            }
        }
    }
    if (!opt_.screenshot.empty()) {
        std::string why;
        if (!Screenshot(opt_.screenshot, why)) return fail(why);
    }
    return kExitOk;
}
