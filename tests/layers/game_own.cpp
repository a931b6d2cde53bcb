// What the game may include: itself and the platform.
#include "Scripts/Game.h"
#include "Scripts/Machine.h"
#include "platform/scene/SceneObject.h"
