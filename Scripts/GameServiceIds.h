#pragma once

// Identifiers of the leaderboard and achievements on the game service.
struct GameServiceIds {
    static constexpr const char* leaderboard_total_wins = "leaderboard_total_wins";
    static constexpr const char* achievement_super_triple = "achievement_super_triple";
    static constexpr const char* achievement_triple_7 = "achievement_triple_7";
    static constexpr const char* achievement_triple_3bar = "achievement_triple_3bar";
    static constexpr const char* achievement_triple_2bar = "achievement_triple_2bar";
    static constexpr const char* achievement_triple_1bar = "achievement_triple_1bar";
};
