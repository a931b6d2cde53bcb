// What the platform may include: itself and the build settings.
#include "BuildSettings.h"
#include "platform/Platform.h"
#include "platform/Random.h"
#include "platform/sdl/Stage.h"
