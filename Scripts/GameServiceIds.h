#pragma once
#include "BuildSettings.h"
#include "Scripts/Translation.h"

// Identifiers of the leaderboard and achievements on the game service (issued by the service,
// set in the build's settings), and how the game names them where the service lists them.
struct GameServiceIds {
    static constexpr const char* leaderboard_total_wins = build_settings::kLeaderboardTotalWins;
    static constexpr const char* achievement_triple_2bar = build_settings::kAchievementTriple2Bar;
    static constexpr const char* achievement_triple_7 = build_settings::kAchievementTriple7;
    static constexpr const char* achievement_triple_1bar = build_settings::kAchievementTriple1Bar;
    static constexpr const char* achievement_super_triple = build_settings::kAchievementSuperTriple;
    static constexpr const char* achievement_triple_3bar = build_settings::kAchievementTriple3Bar;

    static constexpr const char* leaderboard_title = N_("Total Wins");
    struct Achievement {
        const char* id;
        const char* title;
    };
    // In the order of the wins that unlock them (win kind 1 first), as the service's screen lists them.
    static constexpr Achievement achievements[] = {
        {achievement_super_triple, N_("Three Super Symbols")}, {achievement_triple_7, N_("Three Sevens")},
        {achievement_triple_3bar, N_("Three Triple Bars")},    {achievement_triple_2bar, N_("Three Double Bars")},
        {achievement_triple_1bar, N_("Three Single Bars")},
    };
    // What the service's screens say of them: the sign-in prompt, the note under the player's
    // score and the one in its place before any win.
    static constexpr const char* sign_in_message = N_(
        "Sign in to keep your total wins on the leaderboard and collect achievements.");
    static constexpr const char* score_note = N_("Your best total of wins");
    static constexpr const char* no_score_note = N_("No score yet: win a spin to get ranked");
};
