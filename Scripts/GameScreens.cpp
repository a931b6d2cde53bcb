#include "Scripts/Game.h"

// Screens and services that sit on top of the machine. The free-credit, information and
// leaderboard screens and the review prompt are not in this build yet: their buttons click
// and do nothing else.

void Game::FreeCreditClicked() {
    PlaySound(buttonSound, 1, 0);
    ShowFreeCredits();
}

void Game::ShowInfo() {}
void Game::ShowFreeCredits() {}
void Game::ShowReviewAlert(bool) {}
void Game::OnLeaderBoard() {}
bool Game::IsSignedIn() const { return false; }
