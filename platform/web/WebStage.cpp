#include "platform/web/WebStage.h"

#include <emscripten.h>

#include "platform/sdl/SdlWindow.h"
#include "platform/sdl/Stage.h"
#include "platform/web/WebPage.h"

// The first screen's pictures are decoded (web/shell.html decodes them while the game starts).
EM_JS(int, velmora_stage_may_start, (),
      { return !Module.velmoraFirstPictures || Module.velmoraFirstPictures() ? 1 : 0; });

EM_JS(void, velmora_stage_first_frame, (), {
    if (performance.mark) performance.mark("velmora-first-frame");
    if (Module.velmoraShown) Module.velmoraShown();  // the loading screen gives way
});

namespace {
uint64_t g_frames = 0;
bool g_stopped = false;
bool g_shown = false;
// The page holds the game (its notice over a phone held sideways), as the background pauses it;
// `g_holding` once the stage is paused for it, `g_hidden` what the page's visibility last said.
bool g_held = false, g_holding = false, g_hidden = false;

void Take(Stage& stage, WindowEvent::Type type) {
    WindowEvent e;
    e.type = type;
    stage.Take(e);
}
}  // namespace

uint64_t web::FramesRun() { return g_frames; }

void web::StopStage() { g_stopped = true; }

extern "C" EMSCRIPTEN_KEEPALIVE void velmora_hold(int held) { g_held = held != 0; }

void web::RunStage(Stage& stage, std::function<void(float dt)> beforeFrame) {
    web::RunForever([&stage, beforeFrame = std::move(beforeFrame), last = emscripten_get_now()]() mutable {
        if (g_stopped) return;
        // The window's events as the desktop's loop takes them; a page is never quit from inside.
        WindowEvent e;
        bool resized = false;
        while (stage.window().Poll(e)) {
            resized = resized || e.type == WindowEvent::Type::Resized || e.type == WindowEvent::Type::Exposed;
            if (e.type == WindowEvent::Type::Pause) g_hidden = true;
            if (e.type == WindowEvent::Type::Resume) {
                g_hidden = false;
                if (g_holding) continue;  // shown again, still under the page's notice
            }
            if (e.type != WindowEvent::Type::Quit) stage.Take(e);
            if (e.type == WindowEvent::Type::Pause) web::SyncDataDir();
            if (e.type == WindowEvent::Type::Resume) last = emscripten_get_now();
        }
        // Held after the first frame, so that the game under the notice is drawn; let go, it
        // plays on unless the page is out of sight.
        if (g_held && !g_holding && g_frames > 0) {
            g_holding = true;
            Take(stage, WindowEvent::Type::Pause);
            web::SyncDataDir();
        } else if (!g_held && g_holding) {
            g_holding = false;
            if (!g_hidden) {
                Take(stage, WindowEvent::Type::Resume);
                last = emscripten_get_now();
            }
        }
        // The first frame waits for the first screen's pictures, so that it is the one shown.
        if (g_frames == 0 && !velmora_stage_may_start()) {
            last = emscripten_get_now();
            return;
        }
        if (stage.paused()) {
            // The phone turned under the notice: the held game drawn again to the new shape.
            if (g_holding && resized && !g_hidden) stage.Draw(true);
            return;
        }
        const double now = emscripten_get_now();
        float dt = static_cast<float>((now - last) / 1000.0);
        if (dt > 0.1f) dt = 0.1f;  // after a background tab, never a giant leap
        last = now;
        if (beforeFrame) beforeFrame(dt);
        stage.Frame(dt);
        ++g_frames;
        // The first frame shown: one whose pictures were all here (the stage waits for them).
        if (!g_shown && stage.framesDrawn() > 0) {
            g_shown = true;
            velmora_stage_first_frame();
            web::FramesOnVsync();
        }
        // The save commits every frame; the services' files (the consent answer, the game
        // service's, the notification schedule) go back to IndexedDB in the frame they change.
        web::SyncDataDirIfChanged();
    });
}
