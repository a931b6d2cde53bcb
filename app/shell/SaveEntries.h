#pragma once
#include <string>
#include <vector>

class PreferenceStore;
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
// Adds `entries` to the kept-aside file of `dataDir` (an entry already kept is not kept twice).
bool KeepAside(const std::string& dataDir, const std::vector<Entry>& entries, std::string& why);
// What the kept-aside file of `dataDir` holds, oldest first (nothing when there is none).
std::vector<Entry> KeptAside(const std::string& dataDir, std::string* why = nullptr);

// At start, before the game reads or writes: every unreadable entry is named on stderr and in
// the debug log, and kept aside. Returns how many there were.
int KeepUnreadableAside(PreferenceStore& store, const std::string& dataDir, System* system);
}  // namespace save_entries
