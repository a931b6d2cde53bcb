/*
 * Finds the button for the back key by giving the hit test a filter: first the name, then that the
 * object carries an enabled, pressable Button.
 */
#include "app/shell/BackKey.h"

#include "platform/Input.h"
#include "platform/scene/Graphics.h"
#include "platform/scene/SceneObject.h"

bool IsCloseButtonName(const std::string& name) {
    return name.find("Close") != std::string::npos || name.find("Cancel") != std::string::npos;
}

SceneObject* TopmostCloseButton(Input& input, const Scene& scene) {
    return input.Topmost(scene, [](const SceneObject& o) {
        if (!IsCloseButtonName(o.name())) return false;
        const Button* b = o.Get<Button>();
        return b && b->enabled && b->pressable();
    });
}
