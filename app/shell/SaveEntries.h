#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/PreferenceStore.h"

class System;

// The game's entries in the save, and those of them that no longer read: an entry that fails to
// decrypt or its digest reads as its default, and the game's next write of it would replace what
// it held. Before that, the stored text is kept aside in a file of its own in the data directory.
namespace save_entries {
// The game's keys by name, in the order `velmora-prefs list` shows them.
const std::vector<std::string>& GameKeys();

struct Entry {
    std::string name;        // the game's key
    std::string storeKey;    // its hashed key in the save
    std::string storeValue;  // the stored text, as it was
};
// The game's entries that are present in `store` but fail to decrypt or their digest.
std::vector<Entry> Unreadable(PreferenceStore& store);

constexpr const char* kKeptAsideFile = "prefs-unreadable.txt";
// The file keeps the newest entries, at most this many and this many bytes.
constexpr size_t kKeepAtMost = 64;
constexpr size_t kKeepBytes = 4u << 20;
// Adds `entries` to the kept-aside file of `dataDir` (an entry already kept is not kept twice;
// the oldest go when the file would hold more than it keeps). False with `why` when they could
// not be kept: the file cannot be read (it may hold what was kept before) or written.
bool KeepAside(const std::string& dataDir, const std::vector<Entry>& entries, std::string& why);
// What the kept-aside file of `dataDir` holds, oldest first (nothing when there is none).
std::vector<Entry> KeptAside(const std::string& dataDir, std::string* why = nullptr);

// At start, before the game reads or writes: every unreadable entry is named on stderr and in
// the debug log, and kept aside. Returns how many there were; those that could not be kept
// aside go to `notKept` (the game must not write them: it would replace the only copy).
int KeepUnreadableAside(PreferenceStore& store, const std::string& dataDir, System* system,
                        std::vector<Entry>* notKept = nullptr);

// The save with some of its entries held: their writes stay in memory and read back as written,
// and the stored text is never replaced, not even by DeleteAll. Everything else goes through.
class HoldingStore : public PreferenceStore {
public:
    HoldingStore(PreferenceStore& store, const std::vector<Entry>& held);
    std::string Get(const std::string& key) override;
    void Set(const std::string& key, const std::string& value) override;
    void Delete(const std::string& key) override;
    void DeleteAll() override;
    void Flush() override { store_.Flush(); }
    std::vector<std::pair<std::string, std::string>> Entries() override;
    // A held entry was written: that progress is not in the save.
    bool HoldsWrites() const { return !written_.empty(); }

private:
    PreferenceStore& store_;
    std::map<std::string, std::string> stored_;                  // held key -> its stored text
    std::map<std::string, std::optional<std::string>> written_;  // held key -> this run's value
};
}  // namespace save_entries
