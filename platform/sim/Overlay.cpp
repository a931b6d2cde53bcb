/*
 * Finds or creates one named root in the scene and hangs each full-screen overlay under it;
 * nothing is cached, so Open and Top look the root up by name each time.
 */
#include "platform/sim/Overlay.h"
#include "platform/Accessible.h"

#include "platform/Platform.h"
#include "platform/scene/SceneObject.h"

namespace {
constexpr const char* kLayerName = "SDK Overlays";
}

namespace overlay {
SceneObject* Layer(Scene& scene) {
    SceneObject* layer = scene.FindRoot(kLayerName);
    if (!layer) layer = scene.Create(kLayerName);
    // Moved only when it is not already the last root, the last being the topmost.
    if (!scene.roots().empty() && scene.roots().back().get() != layer) layer->BringToFront();
    return layer;
}

SceneObject* Open(Scene& scene, const std::string& kind) {
    SceneObject* o = scene.Create(kind);
    o->Add<AccessibleName>(AccessibleRole::Dialog, kind);
    o->AttachTo(Layer(scene), Keep::Local);
    o->SetLocalPosition(Vec3(0, 0, 0));
    const ScreenInfo& s = CurrentPlatform().screen;
    const float h = CurrentPlatform().viewHalfHeight * 2;
    // A height of 0 is divided as 1, so the width stays finite.
    o->SetSize(Vec2(h * static_cast<float>(s.width) / static_cast<float>(s.height > 0 ? s.height : 1), h));
    return o;
}

std::string Top(const Scene& scene) {
    SceneObject* layer = scene.FindRoot(kLayerName);
    if (!layer) return "";
    // Later children lie on top, hence the walk from the end.
    for (size_t i = layer->childCount(); i-- > 0;) {
        SceneObject* c = layer->child(i);
        if (c->shown() && !c->destroyRequested()) return c->name();
    }
    return "";
}
}  // namespace overlay
