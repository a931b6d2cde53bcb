#include "../../Scripts/Game.h"         // climbs out
#include_next "../../platform/Frame.h"  // climbs out
#include "../game/GameClient.h"         // stays
