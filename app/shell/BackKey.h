#pragma once
#include <string>

class Scene;
class SceneObject;

// What the back key (and Escape) presses: a popup's way out is a button whose name holds "Close"
// or "Cancel". The last drawn active one in the scene (the topmost popup's), or null.
bool IsCloseButtonName(const std::string& name);
SceneObject* TopmostCloseButton(Scene& scene);
