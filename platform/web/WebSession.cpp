// The frame loop in the browser: the page calls one frame per animation frame.
#include <emscripten.h>

#include "platform/app/Session.h"
#include "platform/render/DrawList.h"
#include "platform/scene/SceneObject.h"
#include "platform/sdl/SdlWindow.h"
#include "platform/web/WebPage.h"
#include "platform/web/WebPreferenceStore.h"

void Session::RunInBrowser() {
    web::Hooks hooks;
    hooks.dump = [this] { return DumpJson(); };
    hooks.click = [this](const std::string& name, std::string& why) { return Click(name, why); };
    hooks.locate = [this](const std::string& name, float& px, float& py) {
        SceneObject* o = scene_->Find(name);
        if (!o || !o->ShownInTree()) return false;
        if (viewDirty_) ApplyView();
        const Vec3 w = o->WorldPosition();
        px = list_.view.ToPixelX(w.x);
        py = list_.view.ToPixelY(w.y);
        return true;
    };
    web::SetHooks(std::move(hooks));
    web::RunForever([this, last = emscripten_get_now(), frames = 0]() mutable {
        WindowEvent e;
        while (window_->Poll(e)) {
            switch (e.type) {
                case WindowEvent::Type::PointerDown: Pointer(true, e.x, e.y); break;
                case WindowEvent::Type::PointerUp: Pointer(false, e.x, e.y); break;
                case WindowEvent::Type::Pause: Pause(true); web::SyncDataDir(); break;
                case WindowEvent::Type::Resume: Pause(false); last = emscripten_get_now(); viewDirty_ = true; break;
                case WindowEvent::Type::Resized: viewDirty_ = true; break;
                default: break;  // a page is never quit from inside
            }
        }
        if (paused_) return;
        const double now = emscripten_get_now();
        float dt = static_cast<float>((now - last) / 1000.0);
        if (dt > 0.1f) dt = 0.1f;  // after a background tab, never a giant leap
        last = now;
        Frame(dt);
        // The services' files go back to IndexedDB now and then; the save itself commits every frame.
        if (++frames % 120 == 0) web::SyncDataDir();
    });
}
