#include "platform/web/WebStage.h"

#include <emscripten.h>

#include "platform/sdl/SdlWindow.h"
#include "platform/sdl/Stage.h"
#include "platform/web/WebPage.h"

void web::RunStage(Stage& stage) {
    web::RunForever([&stage, last = emscripten_get_now(), frames = 0]() mutable {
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
        stage.Frame(dt);
        // The services' files go back to IndexedDB now and then; the save itself commits every frame.
        if (++frames % 120 == 0) web::SyncDataDir();
    });
}
