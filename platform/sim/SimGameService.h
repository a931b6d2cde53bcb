#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/GameService.h"
#include "platform/sim/SimSettings.h"

class Scene;
class SceneObject;
class Resources;

// A local game service: the player's sign-in, the best score of each leaderboard and the
// unlocked achievements, kept in a file of its own (written whole and renamed into place, so a
// killed process leaves the last complete state). Its sign-in prompt, leaderboard and
// achievements screens are full-screen overlays ("signin", "leaderboard", "achievements").
class SimGameService : public GameService {
public:
    // The game's leaderboard and achievements and the screens' words about them, all from the game.
    struct Catalogue {
        std::string leaderboardId;
        std::string leaderboardTitle;
        std::vector<std::pair<std::string, std::string>> achievements;  // id, readable name
        std::string signInMessage;                                      // the sign-in prompt's text
        std::string scoreNote;                                          // under the player's score
        std::string noScoreNote;                                        // in its place before any score
    };
    // `file` is where the service keeps the player's profile ("" keeps it in memory only).
    SimGameService(Catalogue catalogue, std::string file, const SimSettings& settings);

    void SignIn(bool silent, SignInCallback done) override;
    bool IsSignedIn() const override { return signedIn_; }
    void ReportScore(int64_t score, const std::string& leaderboardId, ResultCallback done) override;
    void ReportProgress(const std::string& achievementId, double progress, ResultCallback done) override;
    void ShowLeaderboard(const std::string& leaderboardId) override;
    void ShowAchievements() override;
    Profile LocalProfile() const override;
    void Pump() override;

    // What the file held when it could not be read ("" when it was fine or absent).
    const std::string& loadError() const { return loadError_; }
    int64_t Best(const std::string& leaderboardId) const;
    // Unix seconds of the unlock, 0 while locked.
    int64_t UnlockedAt(const std::string& achievementId) const;

private:
    struct Achievement {
        double progress = 0;
        int64_t unlockedAt = 0;
        int order = 0;  // unlock order
    };
    void Load();
    void Save();
    void Later(std::function<void()> f) { queue_.push_back(std::move(f)); }
    void AnswerSignIn(SignInStatus s);
    SceneObject* OpenScreen(const std::string& kind, const std::string& title);
    void CloseScreens();

    Catalogue catalogue_;
    std::string file_;
    const SimSettings& settings_;
    bool signedIn_ = false;
    SignInCallback pending_;
    std::optional<SignInStatus> answer_;
    std::map<std::string, int64_t> best_;
    std::map<std::string, Achievement> achievements_;
    int unlockCount_ = 0;
    std::vector<std::function<void()>> queue_;
    std::string loadError_;
};
