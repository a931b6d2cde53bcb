#pragma once
#include "Scripts/Player.h"

// The player's state in the save: every entry through SecurityPrefs, under its name in the
// table of stored keys (Scripts/StoredKeys.h).
class SavedPlayer : public PlayerSaves {
public:
    static SavedPlayer& Instance();
    std::string ReadText(const StoredKey& key, const std::string& fallback) override;
    int64_t ReadNumber(const StoredKey& key, int64_t fallback) override;
    std::optional<DateTime> ReadMoment(const StoredKey& key) override;
    void WriteText(const StoredKey& key, const std::string& value) override;
    void WriteNumber(const StoredKey& key, int64_t value) override;
    void WriteMoment(const StoredKey& key, DateTime value) override;
};
