// What the programs may include: everything under them.
#include "Scripts/Game.h"
#include "app/game/GameClient.h"
#include "app/shell/Session.h"
#include "platform/sdl/Stage.h"
