/*
 * Finds the game's saved entries whose text no longer decodes, copies that text to a tab-separated
 * file in the data directory, and shields whatever could not be copied. KeepUnreadableAside drives
 * the first part: it scans the store, then has KeepAside merge the finds with what the file
 * already holds. A failure there hands the entries back to the caller, who can wrap the store in a
 * HoldingStore built from them. This has to happen before the game's first write, which would
 * replace the stored text.
 */
#include "app/shell/SaveEntries.h"

#include <algorithm>

#include "Scripts/SecurityPrefs.h"
#include "Scripts/StoredKeys.h"
#include "app/shell/Messages.h"
#include "platform/Files.h"
#include "platform/PreferenceStore.h"
#include "platform/System.h"

namespace save_entries {
namespace {
// Four times kKeepBytes, so a file written by KeepAside, header included, stays well within what
// it can read back.
constexpr size_t kMaxKeptAside = 16u << 20;
constexpr const char* kHeader =
    "# velmora: entries of prefs.db that failed their digest (name, store key, stored text)";

// One field of a line: tabs, line ends and backslashes escaped, so any stored text fits.
std::string Escape(const std::string& s) {
    // The backslash is escaped too, or a stored backslash followed by the letter t would come back
    // from Unescape as a tab.
    std::string out;
    for (char c : s) {
        if (c == '\\') out += "\\\\";
        else if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out.push_back(c);
    }
    return out;
}

// Undoes Escape. A backslash before any other character yields that character, which is how a
// doubled backslash becomes one; a lone backslash at the very end is kept.
std::string Unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out.push_back(s[i]);
            continue;
        }
        const char n = s[++i];
        out.push_back(n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n);
    }
    return out;
}
}  // namespace

const std::vector<std::string>& GameKeys() {
    // Built once, on the first call, so the returned reference stays good for the rest of the run.
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> names;
        for (const StoredKey* k : kStoredKeys) names.emplace_back(k->name);
        return names;
    }();
    return keys;
}

std::vector<Entry> Unreadable(PreferenceStore& store) {
    std::vector<Entry> out;
    for (const std::string& name : GameKeys()) {
        const std::string key = SecurityPrefs::StoreKey(name);
        std::string raw = store.Get(key);
        // Empty text holds nothing worth keeping and is not reported.
        if (!raw.empty() && !SecurityPrefs::DecodeStoreValue(raw)) out.push_back({name, key, std::move(raw)});
    }
    return out;
}

std::vector<Entry> KeptAside(const std::string& dataDir, std::string* why) {
    std::vector<Entry> out;
    std::string text, reason;
    const auto got = files::Read(files::Join(dataDir, kKeptAsideFile), text, kMaxKeptAside, &reason);
    if (got != files::ReadResult::Ok) {
        // A missing file is the normal case and clears the reason; with any other failure the
        // caller gets one. The list is empty either way.
        if (why) *why = got == files::ReadResult::Missing ? "" : reason;
        return out;
    }
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        // A last line without a line end still counts; start then passes the end of the text and
        // the loop stops.
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty() || line[0] == '#') continue;
        // Tabs inside fields are escaped, so a raw tab separates fields. For "n", tab, "k", tab,
        // "v", a is 1 and b is 3, which gives the pieces at 0, 2 and 4. A line with fewer than two
        // tabs is skipped.
        const size_t a = line.find('\t'), b = a == std::string::npos ? a : line.find('\t', a + 1);
        if (b == std::string::npos) continue;
        out.push_back(
            {Unescape(line.substr(0, a)), Unescape(line.substr(a + 1, b - a - 1)), Unescape(line.substr(b + 1))});
    }
    return out;
}

bool KeepAside(const std::string& dataDir, const std::vector<Entry>& entries, std::string& why) {
    const std::string path = files::Join(dataDir, kKeptAsideFile);
    std::string text;
    const auto got = files::Read(path, text, kMaxKeptAside, &why);
    if (got != files::ReadResult::Ok && got != files::ReadResult::Missing) {
        why = path + " " + why;
        return false;  // never replace what we cannot read: it may hold what was kept before
    }
    std::vector<Entry> kept = KeptAside(dataDir);
    // Set once some entry is not in the file yet. Sameness goes by store key and text, so one key
    // can be kept several times with different texts.
    bool added = false;
    for (const Entry& e : entries) {
        auto same = [&](const Entry& k) { return k.storeKey == e.storeKey && k.storeValue == e.storeValue; };
        added = added || std::find_if(kept.begin(), kept.end(), same) == kept.end();
        // Still failing: it counts as the newest, so the bound never drops what the save still lacks.
        std::erase_if(kept, same);
        kept.push_back(e);
    }
    // Nothing new, so the file is not rewritten; the reordering done above is dropped with it.
    if (!added) return true;
    // The newest, as many as the file keeps; what no longer fits is the oldest.
    std::vector<std::string> lines;
    size_t bytes = 0;
    for (auto it = kept.rbegin(); it != kept.rend() && lines.size() < kKeepAtMost; ++it) {
        std::string line = Escape(it->name) + "\t" + Escape(it->storeKey) + "\t" + Escape(it->storeValue) + "\n";
        // Stops at the first line that does not fit instead of trying smaller, older ones, so what
        // is kept is an unbroken run of the newest.
        if (bytes + line.size() > kKeepBytes) break;
        bytes += line.size();
        lines.push_back(std::move(line));
    }
    // This call's entries were moved to the end of the list and so are taken first. Fewer lines
    // than entries means some of them did not fit; the call then fails before writing, and the
    // file stays as it was.
    if (lines.size() < entries.size()) {
        why = "larger than " + path + " keeps (" + std::to_string(kKeepBytes) + " bytes)";
        return false;
    }
    std::string out = std::string(kHeader) + "\n";
    // The lines were gathered newest first. Written in reverse, the file runs oldest first, the
    // order the next call relies on when it trims.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) out += *it;
    if (!files::WriteFileReplace(path, out, &why)) {
        why = "cannot write " + path + ": " + why;
        return false;
    }
    return true;
}

int KeepUnreadableAside(PreferenceStore& store, const std::string& dataDir, System* system,
                        std::vector<Entry>* notKept) {
    const std::vector<Entry> bad = Unreadable(store);
    if (bad.empty()) return 0;
    std::string why;
    // One answer covers the whole batch: if keeping fails, every entry is reported as not kept,
    // even one that an earlier run had put in the file.
    const bool kept = KeepAside(dataDir, bad, why);
    const std::string where = files::Join(dataDir, kKeptAsideFile);
    for (const Entry& e : bad) {
        const std::string line = "the saved " + e.name + " fails its digest and reads as its default; " +
                                 (kept ? "what it held is kept in " + where
                                       : "it could not be kept aside (" + why + "), so it is not written this run");
        // One line on stderr: the debug log echoes there itself when asked to.
        if (system) system->DebugLog(System::Level::Warning, line);
        if (!system || !system->echo) Say(line);
    }
    // The message's "not written this run" holds only if the caller acts on this list, as
    // Session::HoldSaveEntries does with a HoldingStore.
    if (!kept && notKept) *notKept = bad;
    return static_cast<int>(bad.size());
}

// Holds a reference, so the wrapped store must outlive this one. The set of held keys is fixed
// here; entries are matched by their store key, not by the game's name for them.
HoldingStore::HoldingStore(PreferenceStore& store, const std::vector<Entry>& held) : store_(store) {
    for (const Entry& e : held) stored_[e.storeKey] = e.storeValue;
}

std::string HoldingStore::Get(const std::string& key) {
    // A held key deleted in this run reads as empty; one not yet written still reads its stored
    // text from the save.
    if (auto w = written_.find(key); w != written_.end()) return w->second.value_or(std::string());
    return store_.Get(key);
}

void HoldingStore::Set(const std::string& key, const std::string& value) {
    if (stored_.count(key)) written_[key] = value;
    else store_.Set(key, value);
}

void HoldingStore::Delete(const std::string& key) {
    // The empty optional records the deletion, so Get and Entries hide the key while the save
    // keeps its text.
    if (stored_.count(key)) written_[key] = std::nullopt;
    else store_.Delete(key);
}

void HoldingStore::DeleteAll() {
    // The wipe comes first, or it would take the restored texts with it. The held keys are then
    // marked deleted, so the game sees an empty save, and HoldsWrites is true from here on if
    // anything is held.
    store_.DeleteAll();
    for (auto& [key, text] : stored_) {
        store_.Set(key, text);  // as it was stored: the one copy of what it held
        written_[key] = std::nullopt;
    }
}

std::vector<std::pair<std::string, std::string>> HoldingStore::Entries() {
    // This run's values are laid over the save's, and held keys deleted in this run are taken out.
    // The map leaves the result sorted by key.
    std::map<std::string, std::string> all;
    for (auto& [k, v] : store_.Entries()) all[k] = v;
    for (auto& [k, v] : written_) {
        if (v) all[k] = *v;
        else all.erase(k);
    }
    return {all.begin(), all.end()};
}
}  // namespace save_entries
