#include "app/shell/SaveEntries.h"

#include "Scripts/SecurityPrefs.h"
#include "Scripts/StoredKeys.h"
#include "app/shell/Messages.h"
#include "platform/Files.h"
#include "platform/PreferenceStore.h"
#include "platform/System.h"

namespace save_entries {
namespace {
constexpr size_t kMaxKeptAside = 16u << 20;
constexpr const char* kHeader = "# velmora: entries of prefs.db that failed their digest (name, store key, stored text)";

// One field of a line: tabs, line ends and backslashes escaped, so any stored text fits.
std::string Escape(const std::string& s) {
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
        if (!raw.empty() && !SecurityPrefs::DecodeStoreValue(raw)) out.push_back({name, key, std::move(raw)});
    }
    return out;
}

std::vector<Entry> KeptAside(const std::string& dataDir, std::string* why) {
    std::vector<Entry> out;
    std::string text, reason;
    const auto got = files::Read(files::Join(dataDir, kKeptAsideFile), text, kMaxKeptAside, &reason);
    if (got != files::ReadResult::Ok) {
        if (why) *why = got == files::ReadResult::Missing ? "" : reason;
        return out;
    }
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty() || line[0] == '#') continue;
        const size_t a = line.find('\t'), b = a == std::string::npos ? a : line.find('\t', a + 1);
        if (b == std::string::npos) continue;
        out.push_back({Unescape(line.substr(0, a)), Unescape(line.substr(a + 1, b - a - 1)), Unescape(line.substr(b + 1))});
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
    if (text.empty()) text = std::string(kHeader) + "\n";
    const std::vector<Entry> kept = KeptAside(dataDir);
    bool added = false;
    for (const Entry& e : entries) {
        bool known = false;
        for (const Entry& k : kept) known = known || (k.storeKey == e.storeKey && k.storeValue == e.storeValue);
        if (known) continue;
        if (!text.empty() && text.back() != '\n') text += '\n';
        text += Escape(e.name) + "\t" + Escape(e.storeKey) + "\t" + Escape(e.storeValue) + "\n";
        added = true;
    }
    return !added || files::WriteFileReplace(path, text, &why);
}

int KeepUnreadableAside(PreferenceStore& store, const std::string& dataDir, System* system) {
    const std::vector<Entry> bad = Unreadable(store);
    if (bad.empty()) return 0;
    std::string why;
    const bool kept = KeepAside(dataDir, bad, why);
    const std::string where = files::Join(dataDir, kKeptAsideFile);
    for (const Entry& e : bad) {
        const std::string line = "the saved " + e.name + " fails its digest and reads as its default; " +
                                 (kept ? "what it held is kept in " + where : "it could not be kept aside: " + why);
        // One line on stderr: the debug log echoes there itself when asked to.
        if (system) system->DebugLog(System::Level::Warning, line);
        if (!system || !system->echo) Say(line);
    }
    return static_cast<int>(bad.size());
}
}  // namespace save_entries
