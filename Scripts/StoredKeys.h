#pragma once
// Every entry the game keeps in the save, in one table: its name (the logical key, hashed on the
// way into the store), what it reads as when absent or unreadable, and its kind. The game's
// reads and writes, velmora-prefs's list and the README's table all come from here; a new stored
// key is one row below (and one line in the README).
#include <array>

enum class StoredKind { Flag, Int, Long, Moment, Text };

struct StoredKey {
    const char* name;
    const char* fallback;  // "" for none; a moment's fallback depends on the first launch's clock
    StoredKind kind;
    const char* meaning;
};

namespace stored {
inline constexpr StoredKey Sound{"isSound", "True", StoredKind::Flag, "the sound is on (True or False)"};
inline constexpr StoredKey Reviewed{"isReview1.2", "False", StoredKind::Flag, "the player went to rate the game"};
inline constexpr StoredKey Hourly{"hourly", "", StoredKind::Moment, "when the hourly bonus is due"};
inline constexpr StoredKey Daily{"daily", "", StoredKind::Moment, "when the daily bonus is due"};
inline constexpr StoredKey Video{"video", "", StoredKind::Moment, "when the video bonus is due"};
inline constexpr StoredKey SpinCount{"SpinCount", "0", StoredKind::Int, "spins played"};
inline constexpr StoredKey Credit{"Credit", "700", StoredKind::Long, "the credits"};
inline constexpr StoredKey Bet{"Bet", "9", StoredKind::Int, "lines bet (1 to 9)"};
inline constexpr StoredKey Reel{"Reel", "0|0|0", StoredKind::Text, "where the reels stopped, a|b|c"};
inline constexpr StoredKey PlayCount{"PlayCount", "0", StoredKind::Int, "launches"};
inline constexpr StoredKey WinAll{"WinAll", "0", StoredKind::Long, "credits won in all"};
inline constexpr StoredKey Banner{"banner", "", StoredKind::Moment, "when the cross-promotion banner was last shown"};
inline constexpr StoredKey Authenticated{"Authenticated", "", StoredKind::Flag, "signed in to the game service once"};
inline constexpr StoredKey OpenCount{"OpenCount", "0", StoredKind::Int, "openings of the free credits"};
}  // namespace stored

// In the order `velmora-prefs list` shows them.
inline constexpr std::array<const StoredKey*, 14> kStoredKeys = {
    &stored::Sound,     &stored::Reviewed, &stored::Hourly,        &stored::Daily,    &stored::Video,
    &stored::SpinCount, &stored::Credit,   &stored::Bet,           &stored::Reel,     &stored::PlayCount,
    &stored::WinAll,    &stored::Banner,   &stored::Authenticated, &stored::OpenCount};
