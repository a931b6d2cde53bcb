// Reads and writes a player's save: for support and for us.
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "Scripts/Game.h"
#include "Scripts/SecurityPrefs.h"
#include "Scripts/StoredKeys.h"
#include "app/shell/Places.h"
#include "app/shell/SaveEntries.h"
#include "app/shell/SettingsFile.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "platform/sqlite/SqlitePreferenceStore.h"

namespace {
// The usage text: on standard output when asked for, else on standard error after `why`.
int Usage(const char* why) {
    if (why) std::fprintf(stderr, "velmora-prefs: %s\n", why);
    // A null `why` means help was asked for: standard output and exit code 0. With a reason, the
    // text goes to standard error and the code is 2.
    std::fprintf(why ? stderr : stdout,
                 "usage: velmora-prefs [--data-dir DIR] COMMAND\n"
                 "       velmora-prefs --help | --version\n"
                 "  --data-dir DIR       the game's data folder (default: the settings file's data-dir,\n"
                 "                       else $VELMORA_DATA_DIR, else $XDG_DATA_HOME/velmora)\n"
                 "  list                 the game's keys with their values, then the other entries\n"
                 "                       and what was kept aside of entries failing their digest\n"
                 "  get KEY              print the value of KEY\n"
                 "  set KEY VALUE        write VALUE under KEY\n"
                 "  delete KEY           remove KEY\n"
                 "  encode KEY VALUE     print the store key and store value, touching no store\n"
                 "  decode STORE_VALUE   print the value a store value holds\n"
                 "exit codes: 0 done, 1 failure (absent or unreadable value, unusable save), 2 wrong usage\n");
    if (!why) {
        std::printf("the game's keys (default when absent):\n");
        // An empty fallback is shown as "-" so that the column is never blank.
        for (const StoredKey* k : kStoredKeys)
            std::printf("  %-14s %-8s %s\n", k->name, *k->fallback ? k->fallback : "-", k->meaning);
    }
    return why ? 2 : 0;
}

// Keeps each listed entry on one line: a newline becomes \n and a tab \x09, so neither can pass
// for the list's own separators. Bytes from 0x80 up go through unchanged, which leaves UTF-8 text
// readable; the unsigned loop variable keeps them from comparing as below 0x20.
std::string Printable(const std::string& v) {
    std::string out;
    for (unsigned char c : v) {
        if (c == '\n') out += "\\n";
        else if (c < 0x20 || c == 0x7f) {
            char b[8];
            std::snprintf(b, sizeof b, "\\x%02x", c);
            out += b;
        } else out.push_back(static_cast<char>(c));
    }
    return out;
}
}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // --help and --version in place of a command (values given to set may be anything).
    auto answered = [&](int& rc) {
        // Looks at the first argument only, so `set KEY --help` stores the text `--help`.
        if (args.empty() || (args[0] != "--help" && args[0] != "-h" && args[0] != "--version")) return false;
        if (args[0] == "--version") std::printf("velmora-prefs %s\n", Game::PROJECT_VERSION);
        rc = args[0] == "--version" ? 0 : Usage(nullptr);
        return true;
    };
    // Asked before the settings file is read, so plain help prints no warning about it; asked
    // again below, once a leading --data-dir has been taken off.
    if (int rc = 0; answered(rc)) return rc;
    // The same save as the game: its settings file may name the data folder.
    std::string dataDir = places::DefaultDataDir();
    std::vector<settings_file::Entry> settings;
    std::string settingsError;
    if (!settings_file::Read(places::SettingsFile(), settings, settingsError))
        std::fprintf(stderr, "velmora-prefs: settings file %s; using the default data folder\n", settingsError.c_str());
    // Only data-dir matters here, so the entries do not go through ToArgs. The loop runs to the
    // end: of several data-dir lines the last non-empty one wins.
    for (auto& e : settings)
        if (e.name == "data-dir" && e.value && !e.value->empty()) dataDir = *e.value;
    // Accepted only ahead of the command, so it cannot swallow an operand of `set`. It overrides
    // the settings file.
    if (!args.empty() && args[0] == "--data-dir") {
        if (args.size() < 2 || args[1].empty()) return Usage("--data-dir needs a directory");
        dataDir = args[1];
        args.erase(args.begin(), args.begin() + 2);
    } else if (!args.empty() && args[0].rfind("--data-dir=", 0) == 0) {
        // 11 is the length of `--data-dir=`.
        dataDir = args[0].substr(11);
        if (dataDir.empty()) return Usage("--data-dir needs a directory");
        args.erase(args.begin());
    }
    if (int rc = 0; answered(rc)) return rc;
    if (args.empty()) return Usage("no command given");
    const std::string cmd = args[0];
    // Counts the operands after the command: `get KEY` makes two arguments, which is want(1).
    auto want = [&](size_t n) { return args.size() == n + 1; };

    // This and decode return before the data folder is looked at, so they work where there is no
    // save.
    if (cmd == "encode") {
        if (!want(2)) return Usage("encode takes KEY VALUE");
        // The digest is appended to the text and the two are encrypted as one.
        std::printf("%s\t%s\n", SecurityPrefs::StoreKey(args[1]).c_str(),
                    SecurityPrefs::Encrypt(args[2] + SecurityPrefs::MakeHash(args[2])).c_str());
        return 0;
    }
    if (cmd == "decode") {
        if (!want(1)) return Usage("decode takes STORE_VALUE");
        auto v = SecurityPrefs::DecodeStoreValue(args[1]);
        if (!v) {
            std::fprintf(stderr, "velmora-prefs: the value does not decrypt or fails its digest; it reads as absent\n");
            return 1;
        }
        // Kept apart from the failed decode above only for its message; `get` treats an empty
        // value as absent too.
        if (v->empty()) {
            std::fprintf(stderr, "velmora-prefs: the value is empty; it reads as absent\n");
            return 1;
        }
        // Printed as it is, without the escapes `list` uses, so the output is the value and one
        // newline.
        std::printf("%s\n", v->c_str());
        return 0;
    }
    if (cmd != "list" && cmd != "get" && cmd != "set" && cmd != "delete")
        return Usage(("unknown command " + cmd).c_str());
    if ((cmd == "list" && !want(0)) || (cmd == "get" && !want(1)) || (cmd == "delete" && !want(1)) ||
        (cmd == "set" && !want(2)))
        return Usage(("wrong arguments for " + cmd).c_str());

    // Decides the rest of the run: whether the folder may be created, whether the lock is a must
    // and how the store is opened.
    const bool writes = cmd == "set" || cmd == "delete";
    const std::string dbPath = files::Join(dataDir, "prefs.db");
    std::string err;
    if (!writes && access(dbPath.c_str(), F_OK) != 0) {
        // Reading makes nothing: no directory, no file.
        std::fprintf(stderr, "velmora-prefs: there is no save in %s\n", dataDir.c_str());
        return 1;
    }
    if (writes && !files::EnsureDir(dataDir, &err)) {
        std::fprintf(stderr, "velmora-prefs: cannot use data directory %s: %s\n", dataDir.c_str(), err.c_str());
        return 1;
    }
    if (std::string bad = SaveLock::PathProblem(dbPath); !bad.empty()) {
        std::fprintf(stderr, "velmora-prefs: cannot use the save in %s: %s\n", dataDir.c_str(), bad.c_str());
        return 1;
    }
    // The game holds the directory's lock while it runs: reading beside it is safe, writing is not
    // (its next frame would write over ours). Nor is writing without the lock.
    SaveLock::Result held;
    // Declared before the store, so it is destroyed after it: the lock outlasts the open database.
    auto lock = SaveLock::Acquire(dataDir, held, err);
    if (writes && held == SaveLock::Result::Busy) {
        std::fprintf(stderr, "velmora-prefs: the game is running on the save in %s; close it to change the save\n",
                     dataDir.c_str());
        return 1;
    }
    // Any other failure to get the lock ends a write as well. A read goes on without it.
    if (writes && !lock) {
        std::fprintf(stderr, "velmora-prefs: %s; the save is not changed\n", err.c_str());
        return 1;
    }
    using Mode = SqlitePreferenceStore::Mode;
    // A write has the lock by now, since both returns above catch the other cases. A read opens
    // ReadOnly when it got the lock, and Shared when it did not, as when the game is running.
    SqlitePreferenceStore store(dbPath, writes ? Mode::ReadWrite : lock ? Mode::ReadOnly : Mode::Shared);
    if (!store.readable()) {
        std::fprintf(stderr, "velmora-prefs: cannot use the save in %s: %s\n", dataDir.c_str(),
                     store.problem().c_str());
        return 1;
    }
    Platform platform;
    // The SecurityPrefs calls below take no store; they reach this one through the installed
    // platform.
    platform.prefs = &store;
    InstallPlatform(&platform);
    int rc = 0;
    if (cmd == "get") {
        // With "" as the default, a missing key and an empty value look alike here, and both end
        // in exit code 1.
        std::string v = SecurityPrefs::GetString(args[1], "");
        if (v.empty()) {
            std::fprintf(stderr, "velmora-prefs: %s is absent\n", args[1].c_str());
            rc = 1;
        } else {
            std::printf("%s\n", v.c_str());
        }
    } else if (cmd == "set") {
        // Neither this nor the delete reports a result here; a failed write shows in
        // store.problem() after the flush.
        SecurityPrefs::SetString(args[1], args[2]);
    } else if (cmd == "delete") {
        SecurityPrefs::DeleteKey(args[1]);
    } else {
        // Holds store keys, not the game's names, because store.Entries() below is keyed by them.
        std::set<std::string> known;
        for (const std::string& k : save_entries::GameKeys()) {
            std::string sk = SecurityPrefs::StoreKey(k);
            known.insert(sk);
            std::string raw = store.Get(sk);
            if (raw.empty()) continue;
            auto v = SecurityPrefs::DecodeStoreValue(raw);
            std::printf("%s\t%s\n", k.c_str(), v ? Printable(*v).c_str() : "(unreadable: fails its digest)");
        }
        // The two counts overlap. With five entries, three of them the game's, and one of the
        // game's and one other failing, the line reads `2 other entries, 2 failing their digest`.
        int others = 0, failing = 0;
        for (auto& [k, v] : store.Entries()) {
            if (!SecurityPrefs::DecodeStoreValue(v)) ++failing;
            if (!known.count(k)) ++others;
        }
        std::printf("%d other entries, %d failing their digest\n", others, failing);
        // What the game kept aside of entries that failed their digest before it wrote them again.
        std::string why;
        const auto kept = save_entries::KeptAside(dataDir, &why);
        // A problem reading the kept-aside file is only reported: whatever was read is still
        // listed and the exit code stays 0.
        if (!why.empty())
            std::fprintf(stderr, "velmora-prefs: %s %s\n", files::Join(dataDir, save_entries::kKeptAsideFile).c_str(),
                         why.c_str());
        if (!kept.empty())
            std::printf("kept aside in %s (failed their digest):\n",
                        files::Join(dataDir, save_entries::kKeptAsideFile).c_str());
        // These values are shown in their stored form, not decoded, since they were kept for
        // failing their digest.
        for (auto& e : kept) std::printf("  %s\t%s\n", Printable(e.name).c_str(), Printable(e.storeValue).c_str());
    }
    // Must come before problem() is asked, so that a write still waiting has been tried and its
    // failure changes the exit code.
    store.Flush();
    if (!store.problem().empty() && cmd != "get" && cmd != "list") {
        std::fprintf(stderr, "velmora-prefs: could not write the save: %s\n", store.problem().c_str());
        rc = 1;
    }
    // The platform and the store are locals of main, so the installed pointer is cleared before
    // they are destroyed.
    InstallPlatform(nullptr);
    return rc;
}
