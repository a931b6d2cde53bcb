#include <filesystem>
#include "platform/sqlite/SqlitePreferenceStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Files.h"

namespace {
// The table as Open makes it, as SQLite keeps its statement.
constexpr const char* kCreateTable = "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)";

struct Stmt {
    sqlite3_stmt* s = nullptr;
    Stmt(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s, nullptr); }
    ~Stmt() { sqlite3_finalize(s); }
    bool ok() const { return s != nullptr; }
    void Bind(int i, const std::string& v) { sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT); }
    std::string Text(int col) const {
        const unsigned char* t = sqlite3_column_text(s, col);
        return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(s, col))) : "";
    }
};

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Exactly what Open makes, or nothing yet (an empty file, a database without tables).
bool IsOurSchema(sqlite3* db) {
    Stmt st(db, "SELECT type, name, tbl_name, ifnull(sql, '') FROM sqlite_master ORDER BY type, name;");
    if (!st.ok()) return false;
    std::string all;
    int rc;
    while ((rc = sqlite3_step(st.s)) == SQLITE_ROW)
        all += st.Text(0) + "|" + st.Text(1) + "|" + st.Text(2) + "|" + st.Text(3) + "\n";
    if (rc != SQLITE_DONE) return false;
    return all.empty() || all == "index|sqlite_autoindex_prefs_1|prefs|\n"
                                 "table|prefs|prefs|" + std::string(kCreateTable) + "\n";
}

// What a path in the save's place is, when it is not a regular file ("" when it is one or is
// missing). sqlite would open a FIFO and wait on it for ever.
std::string NotRegular(const std::string& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return "";
    return files::KindOf(path);
}

// What is wrong with the file's 100-byte header, "" when nothing is (or the file is empty).
std::string HeaderProblem(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return "";
    unsigned char h[100];
    ssize_t n;
    while ((n = ::pread(fd, h, sizeof h, 0)) < 0 && errno == EINTR) {
    }
    ::close(fd);
    if (n <= 0) return "";
    if (n < static_cast<ssize_t>(sizeof h) || std::memcmp(h, "SQLite format 3", 16) != 0) return "file is not a database";
    if (h[18] < 1 || h[18] > 2 || h[19] < 1 || h[19] > 2) return "unknown file format version in the header";
    return "";
}

bool IsDamage(int code) { return (code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB; }

}  // namespace

SqlitePreferenceStore::SqlitePreferenceStore(const std::string& path, Mode mode) : path_(path), mode_(mode) {
    // A first launch: there is nothing to read, so the file is made by the first commit rather
    // than now (making it waits on the disk several times, and the game's start on that). Only
    // where it can be made: a place that cannot take it says so at once, as before.
    const std::filesystem::path dir = std::filesystem::path(path_).parent_path();
    if (mode_ == Mode::ReadWrite && !Exists(path_) && access(dir.empty() ? "." : dir.c_str(), W_OK | X_OK) == 0) {
        createLater_ = true;
        return;
    }
    Open();
}

SqlitePreferenceStore::~SqlitePreferenceStore() {
    Flush();
    Close();
}

void SqlitePreferenceStore::Close() {
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
    // A reader holding the lock leaves nothing behind: the log and shared-memory files its read
    // made (the game, had it been running, would have held the lock) go with it.
    if (madeWal_) unlink((path_ + "-wal").c_str());
    if (madeShm_) unlink((path_ + "-shm").c_str());
    madeWal_ = madeShm_ = false;
}

// Reads the existing file through a read-only connection, which can neither write the file nor
// fold a leftover log into it: a damaged save stays byte for byte as it was. A file that is
// sound but may not be written is read here into memory.
bool SqlitePreferenceStore::Check() {
    // The header's format versions: SQLite takes a write version it does not know for a file it
    // may only read, and would report a damaged byte as a read-only database.
    if (std::string bad = HeaderProblem(path_); !bad.empty()) {
        problem_ = "the save is damaged (" + bad + ")";
        damaged_ = true;
        return false;
    }
    const bool writable = access(path_.c_str(), W_OK) == 0;
    const bool hadWal = Exists(path_ + "-wal"), hadShm = Exists(path_ + "-shm");
    sqlite3* db = nullptr;
    bool ok = false;
    if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        problem_ = std::string("cannot read prefs.db: ") + (db ? sqlite3_errmsg(db) : "cannot open");
    } else {
        sqlite3_busy_timeout(db, 2000);
        std::string verdict;
        // The whole check, not the quick one: it also finds an index that no longer matches its
        // rows (which would let a key be stored twice), and a save is a few pages.
        Stmt st(db, "PRAGMA integrity_check;");
        const int rc = st.ok() ? sqlite3_step(st.s) : sqlite3_errcode(db);
        if (rc == SQLITE_ROW) {
            // The first finding, on one line.
            verdict = st.Text(0);
            const std::string banner = "*** in database main ***\n";
            if (verdict.rfind(banner, 0) == 0) verdict.erase(0, banner.size());
            verdict = verdict.substr(0, verdict.find('\n'));
        }
        else if (IsDamage(rc) || IsDamage(sqlite3_extended_errcode(db))) verdict = sqlite3_errmsg(db);
        if (rc != SQLITE_ROW && verdict.empty()) {
            problem_ = std::string("cannot read prefs.db: ") + sqlite3_errmsg(db);
        } else if (verdict != "ok") {
            problem_ = "the save is damaged (" + verdict + ")";
        } else {
            // Another program's database at our path is not ours to change; nor is one that holds
            // anything besides our table and its key's index: a trigger or a view would run on
            // our writes (a trigger that deletes every row would erase each commit).
            if (!IsOurSchema(db)) {
                problem_ = "prefs.db is not a save of this game";
            } else if (!writable && mode_ == Mode::ReadWrite) {
                // Readable, not writable: play from what it holds, keep new writes in memory.
                std::map<std::string, std::string> all;
                Stmt r(db, "SELECT key, value FROM prefs;");
                while (r.ok() && sqlite3_step(r.s) == SQLITE_ROW) all[r.Text(0)] = r.Text(1);
                snapshot_ = std::move(all);
                problem_ = "prefs.db cannot be written (" + std::string(std::strerror(EACCES)) + ")";
            } else {
                ok = true;
            }
        }
        if (!ok && !snapshot_) damaged_ = true;
    }
    sqlite3_close(db);
    // The read leaves a log and a shared-memory file beside the save; made for a file we may
    // not write they would carry its permissions and keep it read-only after a fix. Ours go.
    if (mode_ != Mode::Shared && (!ok || !writable)) {
        if (!hadWal) unlink((path_ + "-wal").c_str());
        if (!hadShm) unlink((path_ + "-shm").c_str());
    }
    return ok;
}

bool SqlitePreferenceStore::Open() {
    Close();
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const std::string file = path_ + suffix;
        if (std::string kind = NotRegular(file); !kind.empty()) {
            problem_ = std::filesystem::path(file).filename().string() + " is " + kind + ", not a save";
            damaged_ = true;
            return false;
        }
    }
    const bool readOnly = mode_ != Mode::ReadWrite;
    if (Exists(path_)) {
        if (!Check()) return false;
    } else if (readOnly) {
        problem_ = "there is no save";
        return false;
    } else if (snapshot_) {
        // The file we read is gone: what we hold in memory is all there is; write it back whole.
        for (auto& [k, v] : *snapshot_)
            if (!pending_.count(k) && !clearAll_) pending_[k] = v;
    }
    if (mode_ == Mode::ReadOnly) {
        madeWal_ = !Exists(path_ + "-wal");
        madeShm_ = !Exists(path_ + "-shm");
    }
    const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    if (sqlite3_open_v2(path_.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        problem_ = std::string("cannot open prefs.db: ") + (db_ ? sqlite3_errmsg(db_) : "out of memory");
        Close();
        return false;
    }
    sqlite3_busy_timeout(db_, 2000);
    if (!readOnly && (!Exec("PRAGMA journal_mode=WAL;") || !Exec("PRAGMA synchronous=NORMAL;") ||
                      !Exec(("CREATE TABLE IF NOT EXISTS" + std::string(kCreateTable).substr(12) + ";").c_str()))) {
        problem_ = "cannot prepare prefs.db: " + problem_;
        Close();
        return false;
    }
    snapshot_.reset();
    problem_.clear();
    return true;
}

bool SqlitePreferenceStore::Exec(const char* sql) {
    char* msg = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
        problem_ = msg ? msg : "sqlite error";
        sqlite3_free(msg);
        return false;
    }
    return true;
}

std::optional<std::string> SqlitePreferenceStore::ReadCommitted(const std::string& key) {
    if (!db_) return std::nullopt;
    Stmt st(db_, "SELECT value FROM prefs WHERE key = ?1;");
    if (!st.ok()) return std::nullopt;
    st.Bind(1, key);
    if (sqlite3_step(st.s) != SQLITE_ROW) return std::nullopt;
    return st.Text(0);
}

std::string SqlitePreferenceStore::Get(const std::string& key) {
    auto it = pending_.find(key);
    if (it != pending_.end()) return it->second.value_or(std::string());
    if (clearAll_) return {};
    if (snapshot_) {
        auto s = snapshot_->find(key);
        return s == snapshot_->end() ? std::string() : s->second;
    }
    return ReadCommitted(key).value_or(std::string());
}

void SqlitePreferenceStore::Set(const std::string& key, const std::string& value) { pending_[key] = value; }

void SqlitePreferenceStore::Delete(const std::string& key) { pending_[key] = std::nullopt; }

void SqlitePreferenceStore::DeleteAll() {
    clearAll_ = true;
    pending_.clear();
}

void SqlitePreferenceStore::Flush() {
    if (!HasPending() || mode_ != Mode::ReadWrite) return;
    if (!db_ && createLater_) {
        createLater_ = false;
        if (!Open()) return;
    } else if (!db_) {
        // Without a file the writes stay readable in memory; now and then the file is tried
        // again, unless it failed its check (that one is never written).
        if (damaged_ || ++reopenWait_ < kReopenEvery) return;
        reopenWait_ = 0;
        if (!Open()) return;
    }
    if (!Exec("BEGIN IMMEDIATE;")) return;
    bool ok = true;
    if (clearAll_) ok = Exec("DELETE FROM prefs;");
    {
        Stmt up(db_, "INSERT INTO prefs(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value;");
        Stmt del(db_, "DELETE FROM prefs WHERE key = ?1;");
        ok = ok && up.ok() && del.ok();
        for (auto it = pending_.begin(); ok && it != pending_.end(); ++it) {
            Stmt& st = it->second ? up : del;
            sqlite3_reset(st.s);
            st.Bind(1, it->first);
            if (it->second) st.Bind(2, *it->second);
            ok = sqlite3_step(st.s) == SQLITE_DONE;
        }
    }
    if (ok && Exec("COMMIT;")) {
        pending_.clear();
        clearAll_ = false;
        problem_.clear();
        return;
    }
    const int code = sqlite3_extended_errcode(db_);
    problem_ = sqlite3_errmsg(db_);
    sqlite3_exec(db_, "ROLLBACK;", nullptr, nullptr, nullptr);  // keep the writes pending; the next frame tries again
    if (IsDamage(code)) {
        // Damage found while playing: from here on the file is left as it is.
        problem_ = "the save is damaged (" + problem_ + ")";
        damaged_ = true;
        Close();
    }
}

std::vector<std::pair<std::string, std::string>> SqlitePreferenceStore::Entries() {
    std::map<std::string, std::string> all;
    if (db_ && !clearAll_) {
        Stmt st(db_, "SELECT key, value FROM prefs ORDER BY key;");
        while (st.ok() && sqlite3_step(st.s) == SQLITE_ROW) all[st.Text(0)] = st.Text(1);
    }
    if (snapshot_ && !clearAll_) all = *snapshot_;
    for (auto& [k, v] : pending_) {
        if (v) all[k] = *v;
        else all.erase(k);
    }
    return {all.begin(), all.end()};
}

std::unique_ptr<SaveLock> SaveLock::Acquire(const std::string& dir, Result& result, std::string& why) {
    result = Result::Failed;
    const std::string path = files::Join(dir, "prefs.lock");
    // Without blocking: a FIFO in its place must not hold the start up.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, 0644);
    if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);  // a read-only directory
    if (fd < 0) {
        why = "cannot create " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "cannot lock " + path + ": it is " + files::KindOf(path) + ", not a regular file";
        ::close(fd);
        return nullptr;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool busy = errno == EWOULDBLOCK;
        result = busy ? Result::Busy : Result::Failed;
        why = busy ? "the save in " + dir + " is in use by another copy of the game"
                   : "cannot lock " + path + ": " + std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    result = Result::Held;
    return std::unique_ptr<SaveLock>(new SaveLock(fd));
}

SaveLock::~SaveLock() { ::close(fd_); }
