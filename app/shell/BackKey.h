#pragma once
#include <string>

class Input;
class Scene;
class SceneObject;

// What the back key (and Escape) presses: a popup's way out is a button whose name holds "Close"
// or "Cancel". The pressable one the hit test finds drawn on top (the topmost popup's), or null.
bool IsCloseButtonName(const std::string& name);
SceneObject* TopmostCloseButton(Input& input, const Scene& scene);
