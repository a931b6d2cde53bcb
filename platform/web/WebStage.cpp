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
        WindowEvent e;
        while (stage.window().Poll(e)) {
            switch (e.type) {
                case WindowEvent::Type::PointerDown: stage.Pointer(true, e.x, e.y); break;
                case WindowEvent::Type::PointerUp: stage.Pointer(false, e.x, e.y); break;
                case WindowEvent::Type::Pause: stage.Pause(true); web::SyncDataDir(); break;
                case WindowEvent::Type::Resume: stage.Pause(false); last = emscripten_get_now(); stage.ViewChanged(); break;
                case WindowEvent::Type::Resized: stage.ViewChanged(); break;
                default: break;  // a page is never quit from inside
            }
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
