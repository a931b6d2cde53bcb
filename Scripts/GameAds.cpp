#include "Scripts/Game.h"

// No ad source yet: the callback runs at once.
void Game::ShowInterstitial(std::function<void()> callback) {
    if (callback) callback();
}
