#pragma once
#include "BuildSettings.h"

// Identifiers of the leaderboard and achievements on the game service (issued by the service,
// set in the build's settings).
struct GameServiceIds {
    static constexpr const char* leaderboard_total_wins = build_settings::kLeaderboardTotalWins;
    static constexpr const char* achievement_triple_2bar = build_settings::kAchievementTriple2Bar;
    static constexpr const char* achievement_triple_7 = build_settings::kAchievementTriple7;
    static constexpr const char* achievement_triple_1bar = build_settings::kAchievementTriple1Bar;
    static constexpr const char* achievement_super_triple = build_settings::kAchievementSuperTriple;
    static constexpr const char* achievement_triple_3bar = build_settings::kAchievementTriple3Bar;
};
