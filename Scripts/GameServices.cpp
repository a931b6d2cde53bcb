#include "Scripts/Game.h"

// The game service, the review link and the cross-promotion banner: not built yet.

void Game::OnLeaderBoard() { PlaySound(buttonSound, 1, 0); }
void Game::OnAchievement() { PlaySound(buttonSound, 1, 0); }
void Game::OnReview() { PlaySound(buttonSound, 1, 0); }
bool Game::IsSignedIn() const { return false; }
std::string Game::Language() const { return "en"; }
Task Game::WWWBannerInfo() { co_return; }
Task Game::WWWBannerImage(std::string, std::string) { co_return; }
void Game::ShowBanner(std::shared_ptr<Sprite>, const std::string&) {}
