// Must not compile: the platform knows nothing of the game.
#include "Scripts/Game.h"
