#include "Scripts/Game.h"

// The notification schedule: not built yet.

void Game::RegisterNotificationChannel() {}
Task Game::RequestNotificationPermission() { co_return; }
void Game::SendNotifications() {}
void Game::SendNotification(int32_t, const std::string&, const std::string&, const std::string&) {}
void Game::SendNotification(int32_t, int64_t, const std::string&, const std::string&) {}
void Game::OnApplicationPause(bool) {}
