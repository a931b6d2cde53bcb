#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/FrameService.h"

// How a sign-in ended.
enum class SignInStatus { Success, Canceled, Failed, NotAvailable };

// The online game service: the local player's sign-in, leaderboards and achievements, and the
// service's own screens. Results are delivered from Pump, at the start of a frame on the main
// thread, never from inside a call. A pending sign-in callback is dropped by a newer sign-in.
class GameService : public FrameService {
public:
    using SignInCallback = std::function<void(SignInStatus)>;
    using ResultCallback = std::function<void(bool)>;

    // Silent: answers from what the service already knows, never shows anything. Otherwise the
    // service may prompt the player.
    virtual void SignIn(bool silent, SignInCallback done) = 0;
    virtual bool IsSignedIn() const = 0;
    // A leaderboard keeps the best score it was sent.
    virtual void ReportScore(int64_t score, const std::string& leaderboardId, ResultCallback done) = 0;
    // Progress from 0 to 1; at 1 the achievement is unlocked (once, with its time).
    virtual void ReportProgress(const std::string& achievementId, double progress, ResultCallback done) = 0;
    virtual void ShowLeaderboard(const std::string& leaderboardId) = 0;
    virtual void ShowAchievements() = 0;

    // What the service holds for the local player (for tools and tests).
    struct Profile {
        bool signedIn = false;
        int64_t best = 0;                   // best score of the first leaderboard, 0 when none
        std::vector<std::string> unlocked;  // unlocked achievement ids in unlock order
    };
    virtual Profile LocalProfile() const = 0;
};
