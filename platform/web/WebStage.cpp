#include "platform/web/WebStage.h"

#include <emscripten.h>

#include "platform/sdl/SdlWindow.h"
#include "platform/sdl/Stage.h"
#include "platform/web/WebPage.h"

EM_JS(void, velmora_stage_first_frame, (), {
    if (performance.mark) performance.mark("velmora-first-frame");
});

namespace {
uint64_t g_frames = 0;
bool g_stopped = false;
}  // namespace

uint64_t web::FramesRun() { return g_frames; }

void web::StopStage() { g_stopped = true; }

void web::RunStage(Stage& stage, std::function<void(float dt)> beforeFrame) {
    web::RunForever([&stage, beforeFrame = std::move(beforeFrame), last = emscripten_get_now()]() mutable {
        if (g_stopped) return;
        // The window's events as the desktop's loop takes them; a page is never quit from inside.
        WindowEvent e;
        while (stage.window().Poll(e)) {
            if (e.type != WindowEvent::Type::Quit) stage.Take(e);
            if (e.type == WindowEvent::Type::Pause) web::SyncDataDir();
            if (e.type == WindowEvent::Type::Resume) last = emscripten_get_now();
        }
        if (stage.paused()) return;
        const double now = emscripten_get_now();
        float dt = static_cast<float>((now - last) / 1000.0);
        if (dt > 0.1f) dt = 0.1f;  // after a background tab, never a giant leap
        last = now;
        if (beforeFrame) beforeFrame(dt);
        stage.Frame(dt);
        if (++g_frames == 1) velmora_stage_first_frame();
        // The save commits every frame; the services' files (the consent answer, the game
        // service's, the notification schedule) go back to IndexedDB in the frame they change.
        web::SyncDataDirIfChanged();
    });
}
