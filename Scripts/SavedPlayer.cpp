/*
 * Carries the player's state to and from SecurityPrefs as text, using only the name and kind of
 * each stored key; fallbacks come from the caller.
 */
#include "Scripts/SavedPlayer.h"

#include "Scripts/SecurityPrefs.h"

SavedPlayer& SavedPlayer::Instance() {
    static SavedPlayer saves;
    return saves;
}

std::string SavedPlayer::ReadText(const StoredKey& key, const std::string& fallback) {
    return SecurityPrefs::GetString(key.name, fallback);
}

int64_t SavedPlayer::ReadNumber(const StoredKey& key, int64_t fallback) {
    // An Int entry reads as a 32-bit number: a wider text is unreadable, as it always was.
    if (key.kind == StoredKind::Int) return SecurityPrefs::GetInt(key.name, static_cast<int32_t>(fallback));
    return SecurityPrefs::GetLong(key.name, fallback);
}

std::optional<DateTime> SavedPlayer::ReadMoment(const StoredKey& key) {
    return DateTime::ParseIso8601(SecurityPrefs::GetString(key.name, ""));
}

void SavedPlayer::WriteText(const StoredKey& key, const std::string& value) {
    SecurityPrefs::SetString(key.name, value);
}

void SavedPlayer::WriteNumber(const StoredKey& key, int64_t value) {
    // Decimal text whatever the kind, so an Int entry has to stay within 32 bits: 2147483648 would
    // be written whole but read back as the fallback.
    SecurityPrefs::SetString(key.name, std::to_string(value));
}

void SavedPlayer::WriteMoment(const StoredKey& key, DateTime value) {
    SecurityPrefs::SetString(key.name, value.ToIso8601());
}
