#include "app/shell/BackKey.h"

#include "platform/scene/Graphics.h"
#include "platform/scene/SceneObject.h"

bool IsCloseButtonName(const std::string& name) {
    return name.find("Close") != std::string::npos || name.find("Cancel") != std::string::npos;
}

namespace {
// The last drawn active close or cancel button under `o`, or `best` as it was.
void FindClose(SceneObject* o, SceneObject*& best) {
    if (!o->shown() || o->destroyRequested()) return;
    if (IsCloseButtonName(o->name()))
        if (Button* b = o->Get<Button>(); b && b->enabled && b->pressable()) best = o;
    for (auto& c : o->children()) FindClose(c.get(), best);
}
}  // namespace

SceneObject* TopmostCloseButton(Scene& scene) {
    SceneObject* best = nullptr;
    for (auto& root : scene.roots()) FindClose(root.get(), best);
    return best;
}
