// Every file the programs read, given something that is not a file: a FIFO with no writer, a
// device, a directory, a file with no end, a file over its bound. Each reader answers at once
// with its documented fallback; none waits.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include "Scripts/SecurityPrefs.h"
#include "TestPlatform.h"
#include "app/shell/SaveEntries.h"
#include "app/shell/SettingsFile.h"
#include "platform/Files.h"
#include "platform/sim/LocalNotifications.h"
#include "platform/sim/SimAds.h"
#include "platform/sim/SimGameService.h"

namespace fs = std::filesystem;

namespace {
struct Dir {
    fs::path dir;
    explicit Dir(const std::string& name) {
        dir = fs::temp_directory_path() / ("velmora_kinds_" + std::to_string(getpid()) + "_" + name);
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~Dir() { fs::remove_all(dir); }
    std::string operator/(const std::string& name) const { return (dir / name).string(); }
};

enum class Kind { Fifo, Device, Directory, Endless, Oversized };
const char* Name(Kind k) {
    switch (k) {
        case Kind::Fifo: return "FIFO";
        case Kind::Device: return "device";
        case Kind::Directory: return "directory";
        case Kind::Endless: return "endless";
        case Kind::Oversized: return "oversized";
    }
    return "";
}
constexpr Kind kKinds[] = {Kind::Fifo, Kind::Device, Kind::Directory, Kind::Endless, Kind::Oversized};

// Puts a thing of `kind` at `path`. An endless file is a link to /dev/zero (a device behind a
// name that looks like a file); an oversized one is a regular file of `bytes` + 1.
void Make(Kind kind, const std::string& path, size_t bytes) {
    fs::remove_all(path);
    switch (kind) {
        case Kind::Fifo: ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); break;
        case Kind::Device: fs::create_symlink("/dev/null", path); break;
        case Kind::Directory: fs::create_directory(path); break;
        case Kind::Endless: fs::create_symlink("/dev/zero", path); break;
        case Kind::Oversized: {
            std::ofstream f(path, std::ios::binary);
            f << std::string(bytes + 1, 'x');
            break;
        }
    }
}

// Runs `read` and fails the test if it takes longer than a second (it would otherwise hang).
void Quickly(const std::function<void()>& read) {
    const auto t0 = std::chrono::steady_clock::now();
    read();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
}
}  // namespace

TEST(FileKinds, ReadRefusesAnythingButABoundedRegularFile) {
    Dir d("read");
    for (Kind k : kKinds) {
        SCOPED_TRACE(Name(k));
        const std::string path = d / "file";
        Make(k, path, 1000);
        for (auto links : {files::Links::Refuse, files::Links::Follow}) {
            std::string out = "left over", why;
            files::ReadResult r;
            Quickly([&] { r = files::Read(path, out, 1000, &why, links); });
            EXPECT_NE(r, files::ReadResult::Ok);
            EXPECT_EQ(out, "");
            EXPECT_FALSE(why.empty());
        }
        std::string why;
        Quickly([&] { EXPECT_EQ(files::IsReadableFile(path, why), k == Kind::Oversized); });
    }
    // What the words say.
    Make(Kind::Fifo, d / "fifo", 0);
    std::string out, why;
    EXPECT_EQ(files::Read(d / "fifo", out, 10, &why), files::ReadResult::NotRegular);
    EXPECT_EQ(why, "is a FIFO, not a regular file");
    Make(Kind::Device, d / "dev", 0);
    EXPECT_EQ(files::Read(d / "dev", out, 10, &why, files::Links::Follow), files::ReadResult::NotRegular);
    EXPECT_EQ(why, "is a device, not a regular file");
    Make(Kind::Oversized, d / "big", 10);
    EXPECT_EQ(files::Read(d / "big", out, 10, &why), files::ReadResult::TooLarge);
    EXPECT_EQ(files::Read(d / "missing", out, 10, &why), files::ReadResult::Missing);
    // A file of exactly the bound, and one reporting no size while it holds some (as /proc does).
    std::ofstream(d / "ten") << "0123456789";
    EXPECT_EQ(files::Read(d / "ten", out, 10), files::ReadResult::Ok);
    EXPECT_EQ(out, "0123456789");
    EXPECT_EQ(files::Read("/proc/self/status", out, 1 << 20, nullptr, files::Links::Follow), files::ReadResult::Ok);
    EXPECT_NE(out.find("Name:"), std::string::npos);
    EXPECT_EQ(files::Read("/proc/self/status", out, 8, nullptr, files::Links::Follow), files::ReadResult::TooLarge);
}

// Each data file's reader with each kind in its place: the documented fallback, at once.
TEST(FileKinds, EveryDataFileFallsBackAtOnce) {
    for (Kind k : kKinds) {
        SCOPED_TRACE(Name(k));
        Dir d(std::string("data_") + Name(k));
        TestPlatform tp;
        // The settings file: an error that names it, and the defaults.
        Make(k, d / "velmora.conf", 1 << 20);
        std::vector<settings_file::Entry> entries;
        std::string error;
        Quickly([&] { EXPECT_FALSE(settings_file::Read(d / "velmora.conf", entries, error)); });
        EXPECT_NE(error.find(d / "velmora.conf"), std::string::npos) << error;
        // The consent record: never asked, so the form asks again.
        Make(k, d / "ads-consent.txt", 1 << 20);
        Quickly([&] {
            SimAds ads(SimSettings{}, d / "ads-consent.txt");
            ads.RequestConsentInfoUpdate({}, [](std::optional<ads::FormError>) {});
        });
        // The game service's profile: it starts empty.
        Make(k, d / "gameservice.txt", 1 << 20);
        Quickly([&] { SimGameService service({}, d / "gameservice.txt", SimSettings{}); });
        // The notification schedule: read as empty, said why.
        Make(k, d / "notifications.txt", 1 << 20);
        Quickly([&] {
            LocalNotifications n(d.dir.string(), &tp.clock, nullptr, &tp.system);
            EXPECT_TRUE(n.Read().entries.empty());
        });
        // A cached picture (read as the cross-promotion reads it): none.
        Make(k, d / "banner.png", 8 << 20);
        Quickly([&] {
            std::string bytes;
            EXPECT_FALSE(files::ReadFile(d / "banner.png", bytes, 8 << 20));
        });
        // The kept-aside entries: none are read, and none are written over what is there.
        Make(k, d / save_entries::kKeptAsideFile, 16 << 20);
        Quickly([&] {
            std::string why;
            EXPECT_TRUE(save_entries::KeptAside(d.dir.string(), &why).empty());
            EXPECT_FALSE(why.empty());
            EXPECT_FALSE(save_entries::KeepAside(d.dir.string(), {{"Credit", "k", "v"}}, why));
        });
    }
}

// What was kept aside reads back as it was, whatever the stored text holds, and only once.
TEST(SaveEntries, KeptAsideReadsBackAsStored) {
    Dir d("kept");
    const std::vector<save_entries::Entry> entries = {
        {"Credit", "abc", "plain"},
        {"Bet", "def", "tab\there, line\nend, back\\slash\\n, cr\r"},
        {"Reel", "ghi", ""},
    };
    std::string why;
    ASSERT_TRUE(save_entries::KeepAside(d.dir.string(), entries, why)) << why;
    ASSERT_TRUE(save_entries::KeepAside(d.dir.string(), entries, why)) << why;
    const auto kept = save_entries::KeptAside(d.dir.string());
    ASSERT_EQ(kept.size(), entries.size());
    for (size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(kept[i].name, entries[i].name);
        EXPECT_EQ(kept[i].storeKey, entries[i].storeKey);
        EXPECT_EQ(kept[i].storeValue, entries[i].storeValue);
    }
}

// At start: the entry that fails its digest is found by name, said once, and kept aside; one
// that reads, and one that is absent, are not.
TEST(SaveEntries, AnUnreadableEntryIsNamedAndKeptAside) {
    Dir d("start");
    TestPlatform tp;
    SecurityPrefs::SetLong("Credit", 975);
    SecurityPrefs::SetInt("Bet", 3);
    const std::string key = SecurityPrefs::StoreKey("Credit");
    std::string stored = tp.memoryPrefs.Get(key);
    stored[stored.size() / 2] = stored[stored.size() / 2] == 'A' ? 'B' : 'A';
    tp.memoryPrefs.Set(key, stored);
    EXPECT_EQ(SecurityPrefs::GetLong("Credit", 700), 700);
    EXPECT_EQ(save_entries::KeepUnreadableAside(tp.memoryPrefs, d.dir.string(), &tp.system), 1);
    ASSERT_EQ(tp.system.log.size(), 1u);
    EXPECT_NE(tp.system.log[0].find("the saved Credit fails its digest"), std::string::npos) << tp.system.log[0];
    const auto kept = save_entries::KeptAside(d.dir.string());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].name, "Credit");
    EXPECT_EQ(kept[0].storeValue, stored);
    EXPECT_EQ(SecurityPrefs::GetInt("Bet", 9), 3);
}

// A folder that cannot be made says why it could not be made (a read-only parent: no
// permission), not that it is then missing. Run as an ordinary user: root may write anywhere.
TEST(Files, AFolderThatCannotBeMadeSaysWhy) {
    Dir d("readonly-parent");
    fs::permissions(d.dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(10);
        std::string why;
        const bool made = files::EnsureDir(d / "cache/velmora", &why);
        _exit(made ? 1 : why == std::strerror(EACCES) ? 0 : 2);
    }
    int status = 0;
    waitpid(child, &status, 0);
    fs::permissions(d.dir, fs::perms::owner_all);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: made anyway, 2: another reason given, 10: no ordinary user";
}
