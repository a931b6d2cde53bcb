#pragma once
#include <memory>
#include <string>
#include <thread>

#include "app/shell/Session.h"

class Game;
class SimGameService;

// The game as a session runs it: builds the scene, says when the machine is at rest, dumps the
// game's state and knows the script commands that reach into the game.
class GameClient : public SessionClient {
public:
    void Prepare() override;
    void Build(Session& session) override;
    bool Idle() const override;
    void OnPause(bool paused) override;
    // Space or Enter spins as a press of "Spin Button" does; M turns the sound off and on.
    void OnKey(const std::string& key) override;
    std::string DumpJson() const override;
    Command RunCommand(const std::string& cmd, const std::string& arg, std::string& why) override;
    void Shutdown() override;
    Game* game() const { return game_; }
    GameClient();
    ~GameClient() override;

private:
    Session* session_ = nullptr;
    Game* game_ = nullptr;
    std::unique_ptr<SimGameService> gameService_;
    std::thread keys_;  // derives the save's keys while the window opens
};
