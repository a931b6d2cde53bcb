#pragma once
#include <string>

#include "platform/Platform.h"

class SceneObject;

// The strip that says progress is not reaching the save ("Progress cannot be saved: ..." with
// the short reason of the store's `problem`): at the top of the safe area of `screen`, above
// everything, never taking a press. Made with the game's own elements in the installed scene.
SceneObject* ShowSaveNotice(const ScreenInfo& screen, float viewHalfHeight, const std::string& problem);
