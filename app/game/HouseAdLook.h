#pragma once
#include "platform/Ads.h"
#include "platform/sim/HouseAd.h"
#include "platform/sim/SimGameService.h"

// The simulated ad networks' and game service's screens in the game's own pictures, font and words.
houseads::Look GameHouseAdLook();
// The game's leaderboard and achievements as the local game service lists them.
SimGameService::Catalogue GameServiceCatalogue();
// What the game's rewarded ad unit pays on the local advertising network.
ads::Reward GameReward();
