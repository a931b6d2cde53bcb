#include "Scripts/Game.h"

void Game::FreeCreditClicked() {
    PlaySound(buttonSound, 1, 0);
    ShowFreeCredits();
}

// The free-credits popup: not built yet.
void Game::ShowFreeCredits() {}
