#include "Scripts/Game.h"

// Confirm, alert, information popup and review prompt: not built yet.

void Game::ShowConfirm(const std::string&, const std::string&, const std::string&, const std::string&,
                       std::function<void(bool)>) {}
void Game::ShowAlert(const std::string&, const std::string&, const std::string&, std::function<void()>) {}
void Game::ShowInfo() {}
void Game::ShowReviewAlert(bool) {}
