#pragma once
#include "platform/sim/HouseAd.h"

// The simulated ad networks' and game service's screens in the game's own pictures, font and words.
houseads::Look GameHouseAdLook();
