// The save file when the disk or the player works against it: damaged pages, another program's
// database, writes that fail, a file we may not write, and a second copy of the game.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/sqlite/SqlitePreferenceStore.h"

namespace fs = std::filesystem;

namespace {
struct SaveDir {
    fs::path dir;
    explicit SaveDir(const char* name) {
        dir = fs::temp_directory_path() / ("velmora_damage_" + std::to_string(getpid()) + "_" + name);
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~SaveDir() {
        std::error_code ec;
        fs::permissions(dir, fs::perms::owner_all, ec);
        fs::remove_all(dir, ec);
    }
    std::string db() const { return (dir / "prefs.db").string(); }
};

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void Poke(const std::string& path, long offset, unsigned char byte) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(offset);
    f.put(static_cast<char>(byte));
}

// A save of a few hundred entries (several pages of table and index), fully checkpointed.
void MakeSave(const std::string& path) {
    {
        SqlitePreferenceStore s(path);
        for (int i = 0; i < 300; ++i)
            s.Set("key" + std::to_string(i), std::string(40, static_cast<char>('a' + i % 26)));
        s.Flush();
    }
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE); PRAGMA journal_mode=DELETE;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

int RootPage(const std::string& path, const char* name) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = ?1;", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, name, -1, SQLITE_STATIC);
    int page = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return page;
}
}  // namespace

TEST(DamagedSave, IsReportedKeptByteForByteAndNeverWritten) {
    struct Case {
        const char* what;
        void (*damage)(const std::string& path);
    } cases[] = {
        {"a table page", [](const std::string& p) { Poke(p, (RootPage(p, "prefs") - 1) * 4096L, 0xff); }},
        {"an index page",
         [](const std::string& p) {
             // Swap a key inside the index: every row still reads, but the index lies.
             const long page = (RootPage(p, "sqlite_autoindex_prefs_1") - 1) * 4096L;
             std::string b = Bytes(p);
             const size_t at = b.find("key1", static_cast<size_t>(page));
             ASSERT_NE(at, std::string::npos);
             Poke(p, static_cast<long>(at) + 3, '9');
         }},
        {"the header", [](const std::string& p) { Poke(p, 0, 'X'); }},
        // The format versions: a write version SQLite does not know would pass for a read-only file.
        {"the header's write version", [](const std::string& p) { Poke(p, 18, 0xfd); }},
        {"the header's read version", [](const std::string& p) { Poke(p, 19, 0xfd); }},
        {"a header cut short", [](const std::string& p) { fs::resize_file(p, 60); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SaveDir d("damaged");
        MakeSave(d.db());
        c.damage(d.db());
        const std::string before = Bytes(d.db());
        {
            SqlitePreferenceStore s(d.db());
            EXPECT_TRUE(s.damaged());
            EXPECT_FALSE(s.open());
            EXPECT_EQ(s.problem().rfind("the save is damaged", 0), 0u) << s.problem();
            // Play goes on in memory.
            s.Set("Credit", "1");
            for (int i = 0; i < 2 * SqlitePreferenceStore::kReopenEvery; ++i) s.Flush();
            EXPECT_EQ(s.Get("Credit"), "1");
            EXPECT_TRUE(s.HasPending());
        }
        EXPECT_EQ(Bytes(d.db()), before);
        EXPECT_FALSE(fs::exists(d.db() + "-wal"));
        EXPECT_FALSE(fs::exists(d.db() + "-shm"));
        // A reader says so too.
        SqlitePreferenceStore reader(d.db(), SqlitePreferenceStore::Mode::ReadOnly);
        EXPECT_FALSE(reader.open());
        EXPECT_TRUE(reader.damaged());
    }
}

TEST(DamagedSave, AnotherProgramsDatabaseIsLeftAlone) {
    // The game's own table, made as the game makes it, with something of another program beside it.
    const std::string ours =
        "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL);"
        "INSERT INTO prefs VALUES ('Credit', '975');";
    for (const std::string& schema :
         {std::string("CREATE TABLE contacts (name TEXT, phone TEXT);"),
          std::string("CREATE TABLE prefs (key TEXT, value TEXT, extra INTEGER);"),
          std::string("CREATE TABLE prefs (value TEXT, key TEXT PRIMARY KEY);"),
          ours + "CREATE TRIGGER wipe AFTER INSERT ON prefs BEGIN DELETE FROM prefs; END;",
          ours + "CREATE TRIGGER keep BEFORE UPDATE ON prefs BEGIN SELECT RAISE(IGNORE); END;",
          ours + "CREATE VIEW everything AS SELECT * FROM prefs;", ours + "CREATE TABLE other (x);",
          ours + "CREATE INDEX by_value ON prefs(value);",
          std::string("CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL "
                      "CHECK (length(value) < 3));")}) {
        SCOPED_TRACE(schema);
        SaveDir d("foreign");
        sqlite3* db = nullptr;
        sqlite3_open(d.db().c_str(), &db);
        ASSERT_EQ(sqlite3_exec(db, schema.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        const std::string before = Bytes(d.db());
        {
            SqlitePreferenceStore s(d.db());
            EXPECT_TRUE(s.damaged());
            EXPECT_EQ(s.problem(), "prefs.db is not a save of this game");
            s.Set("Credit", "1");
            s.Flush();
        }
        EXPECT_EQ(Bytes(d.db()), before);
    }
}

// A disk that takes no more bytes: each commit fails, its writes stay pending and readable, and
// the first commit that works again carries all of them.
// The game's own table alone (as an earlier run made it, or empty) is a save.
TEST(DamagedSave, TheGamesOwnSchemaIsASave) {
    SaveDir d("own");
    {
        SqlitePreferenceStore s(d.db());
        s.Set("Credit", "975");
        s.Flush();
    }
    SqlitePreferenceStore s(d.db());
    EXPECT_FALSE(s.damaged()) << s.problem();
    EXPECT_EQ(s.Get("Credit"), "975");
    SaveDir e("empty");
    std::ofstream(e.db()).close();
    SqlitePreferenceStore empty(e.db());
    EXPECT_FALSE(empty.damaged()) << empty.problem();
    empty.Set("Credit", "1");
    empty.Flush();
    EXPECT_EQ(empty.problem(), "");
}

// A FIFO, a directory or a device where a file of the save belongs: reported at once, never
// waited on, never written, and the thing in its place is left as it is.
TEST(DamagedSave, SomethingElseInTheSavesPlaceIsNeverWaitedOn) {
    struct Case {
        const char* file;
        const char* kind;
    };
    for (const Case c : {Case{"prefs.db", "fifo"}, Case{"prefs.db", "dir"}, Case{"prefs.db", "device"},
                         Case{"prefs.db-wal", "fifo"}, Case{"prefs.db-shm", "fifo"}}) {
        SCOPED_TRACE(std::string(c.file) + " " + c.kind);
        SaveDir d("kind");
        if (std::string(c.file) != "prefs.db") {
            SqlitePreferenceStore s(d.db());
            s.Set("Credit", "975");
            s.Flush();
        }
        const std::string path = (d.dir / c.file).string();
        fs::remove(path);
        if (std::string(c.kind) == "fifo") ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
        else if (std::string(c.kind) == "dir") fs::create_directory(path);
        else fs::create_symlink("/dev/zero", path);
        for (auto mode : {SqlitePreferenceStore::Mode::ReadWrite, SqlitePreferenceStore::Mode::Shared}) {
            SqlitePreferenceStore s(d.db(), mode);
            EXPECT_TRUE(s.damaged());
            EXPECT_NE(s.problem().find(std::string(c.file) + " is a"), std::string::npos) << s.problem();
            EXPECT_NE(s.problem().find("not a save"), std::string::npos) << s.problem();
            s.Set("Credit", "1");
            s.Flush();
        }
        EXPECT_EQ(fs::symlink_status(path).type(), std::string(c.kind) == "fifo"  ? fs::file_type::fifo
                                                   : std::string(c.kind) == "dir" ? fs::file_type::directory
                                                                                  : fs::file_type::symlink);
    }
    // The lock file: a FIFO there is never opened or waited on; the folder's own lock still keeps
    // a second holder out, and the FIFO stays as it is.
    SaveDir d("lockfifo");
    ASSERT_EQ(mkfifo((d.dir / "prefs.lock").c_str(), 0644), 0);
    SaveLock::Result result;
    std::string why;
    auto lock = SaveLock::Acquire(d.dir.string(), result, why);
    EXPECT_TRUE(lock) << why;
    EXPECT_EQ(result, SaveLock::Result::Held);
    EXPECT_EQ(SaveLock::Acquire(d.dir.string(), result, why), nullptr);
    EXPECT_EQ(result, SaveLock::Result::Busy);
    EXPECT_EQ(fs::symlink_status(d.dir / "prefs.lock").type(), fs::file_type::fifo);
}

TEST(FailingWrites, AreKeptAndCommittedWhenTheDiskTakesThemAgain) {
    SaveDir d("full");
    struct rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    {
        SqlitePreferenceStore s(d.db());
        ASSERT_TRUE(s.open()) << s.problem();
        s.Set("Credit", "700");
        s.Flush();
        ASSERT_FALSE(s.HasPending());
        const auto wal = static_cast<rlim_t>(fs::file_size(d.db() + "-wal"));
        struct rlimit full = saved;
        full.rlim_cur = wal;  // no file may grow past where the log is now
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
        for (int spin = 1; spin <= 40; ++spin) {
            s.Set("Credit", std::to_string(700 - spin));
            s.Set("SpinCount", std::to_string(spin));
            s.Set(std::string(3000, 'p') + std::to_string(spin), "x");  // every frame needs new pages
            s.Flush();
            EXPECT_TRUE(s.HasPending());
            EXPECT_NE(s.problem(), "");
        }
        EXPECT_EQ(s.Get("Credit"), "660");
        {
            SqlitePreferenceStore other(d.db(), SqlitePreferenceStore::Mode::Shared);
            EXPECT_EQ(other.Get("Credit"), "700");  // nothing torn reached the file
        }
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
        s.Flush();
        EXPECT_FALSE(s.HasPending());
        EXPECT_EQ(s.problem(), "");
    }
    signal(SIGXFSZ, oldHandler);
    SqlitePreferenceStore again(d.db());
    EXPECT_EQ(again.Get("Credit"), "660");
    EXPECT_EQ(again.Get("SpinCount"), "40");
    EXPECT_EQ(again.Entries().size(), 42u);
}

// A prefs.db the player may not write: it is read, nothing beside it is left behind (a
// shared-memory file made now would keep the save read-only after the permission is fixed),
// and once it can be written again the writes of this run land on top of what it held.
TEST(FailingWrites, AReadOnlyFileIsReadAndWrittenOnceItCanBe) {
    SaveDir d("readonly");
    {
        SqlitePreferenceStore s(d.db());
        s.Set("Credit", "5000");
        s.Set("Bet", "3");
    }
    fs::remove(d.db() + "-shm");
    fs::remove(d.db() + "-wal");
    // Permissions do not hold for root: the check runs as an ordinary user in a child.
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(d.dir.c_str(), 65534, 65534), 0);
        ASSERT_EQ(chown(d.db().c_str(), 65534, 65534), 0);
    }
    pid_t child = fork();
    if (child == 0) {
        if (root && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(10);
        chmod(d.db().c_str(), 0444);
        int bad = 0;
        {
            SqlitePreferenceStore s(d.db());
            bad |= s.open() ? 1 : 0;
            bad |= s.damaged() ? 2 : 0;
            bad |= s.Get("Credit") == "5000" ? 0 : 4;
            s.Set("Credit", "4991");
            for (int i = 0; i < SqlitePreferenceStore::kReopenEvery; ++i) s.Flush();
            bad |= s.HasPending() ? 0 : 8;
            bad |= fs::exists(d.db() + "-shm") || fs::exists(d.db() + "-wal") ? 16 : 0;
            chmod(d.db().c_str(), 0644);  // the player fixes it
            for (int i = 0; i < SqlitePreferenceStore::kReopenEvery; ++i) s.Flush();
            bad |= s.HasPending() ? 32 : 0;
        }
        {
            SqlitePreferenceStore again(d.db());
            bad |= again.Get("Credit") == "4991" ? 0 : 64;
            bad |= again.Get("Bet") == "3" ? 0 : 128;
        }
        chmod(d.db().c_str(), 0444);
        {
            // A reader of a file it may not write (velmora-prefs list) leaves nothing beside it.
            SqlitePreferenceStore reader(d.db(), SqlitePreferenceStore::Mode::ReadOnly);
            if (!bad && reader.Get("Credit") != "4991") _exit(200);
        }
        if (!bad && (fs::exists(d.db() + "-shm") || fs::exists(d.db() + "-wal"))) _exit(201);
        _exit(bad);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failed checks (bits, or 200: the reader, 201: the reader's leftovers): "
                                      << WEXITSTATUS(status);
}

TEST(SaveLockTest, OneHolderPerDirectory) {
    SaveDir d("lock");
    SaveLock::Result r;
    std::string why;
    auto first = SaveLock::Acquire(d.dir.string(), r, why);
    ASSERT_TRUE(first) << why;
    EXPECT_EQ(r, SaveLock::Result::Held);
    EXPECT_FALSE(SaveLock::Acquire(d.dir.string(), r, why));
    EXPECT_EQ(r, SaveLock::Result::Busy);
    EXPECT_NE(why.find("in use"), std::string::npos);
    first.reset();
    EXPECT_TRUE(SaveLock::Acquire(d.dir.string(), r, why));
}
