#include "platform/sqlite/SqlitePreferenceStore.h"
#include <filesystem>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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
    void Bind(int i, const std::string& v) {
        sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }
    std::string Text(int col) const {
        const unsigned char* t = sqlite3_column_text(s, col);
        return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(s, col)))
                 : "";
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
    return all.empty() || all ==
                              "index|sqlite_autoindex_prefs_1|prefs|\n"
                              "table|prefs|prefs|" +
                                  std::string(kCreateTable) + "\n";
}

// What a path in the save's place is, when it is not a regular file ("" when it is one or is
// missing). sqlite would open a FIFO and wait on it for ever.
std::string NotRegular(const std::string& path) {
    struct stat st {};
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
    if (n < static_cast<ssize_t>(sizeof h) || std::memcmp(h, "SQLite format 3", 16) != 0)
        return "file is not a database";
    if (h[18] < 1 || h[18] > 2 || h[19] < 1 || h[19] > 2) return "unknown file format version in the header";
    return "";
}

// A path as the path of a file: URI (every byte but the plain ones escaped).
std::string UriPath(const std::string& path) {
    std::string out;
    for (unsigned char c : path) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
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
// fold a leftover log into it: a damaged save stays byte for byte as it was. What a sound file
// holds is kept in `rows`, for when it cannot be written.
bool SqlitePreferenceStore::Check(std::map<std::string, std::string>& rows) {
    // The header's format versions: SQLite takes a write version it does not know for a file it
    // may only read, and would report a damaged byte as a read-only database.
    if (std::string bad = HeaderProblem(path_); !bad.empty()) {
        problem_ = "the save is damaged (" + bad + ")";
        damaged_ = true;
        return false;
    }
    const bool hadWal = Exists(path_ + "-wal"), hadShm = Exists(path_ + "-shm");
    std::string verdict, cannot;
    bool ours = false;
    // One reading: false with `cannot` set when the file could not be read at all.
    auto read = [&](const std::string& name, int flags) {
        sqlite3* db = nullptr;
        bool got = false;
        if (sqlite3_open_v2(name.c_str(), &db, flags, nullptr) != SQLITE_OK) {
            cannot = db ? sqlite3_errmsg(db) : "cannot open";
        } else {
            sqlite3_busy_timeout(db, 2000);
            // The whole check, not the quick one: it also finds an index that no longer matches
            // its rows (which would let a key be stored twice), and a save is a few pages.
            Stmt st(db, "PRAGMA integrity_check;");
            const int rc = st.ok() ? sqlite3_step(st.s) : sqlite3_errcode(db);
            if (rc == SQLITE_ROW) {
                // The first finding, on one line.
                verdict = st.Text(0);
                const std::string banner = "*** in database main ***\n";
                if (verdict.rfind(banner, 0) == 0) verdict.erase(0, banner.size());
                verdict = verdict.substr(0, verdict.find('\n'));
            } else if (IsDamage(rc) || IsDamage(sqlite3_extended_errcode(db))) {
                verdict = sqlite3_errmsg(db);
            }
            got = !verdict.empty();
            if (!got) cannot = sqlite3_errmsg(db);
            // Another program's database at our path is not ours to change; nor is one that holds
            // anything besides our table and its key's index: a trigger or a view would run on
            // our writes (a trigger that deletes every row would erase each commit).
            if (verdict == "ok" && (ours = IsOurSchema(db))) {
                Stmt r(db, "SELECT key, value FROM prefs;");
                while (r.ok() && sqlite3_step(r.s) == SQLITE_ROW) rows[r.Text(0)] = r.Text(1);
            }
        }
        sqlite3_close(db);
        return got;
    };
    bool got = read(path_, SQLITE_OPEN_READONLY);
    // A read-only connection to a save in WAL mode makes its shared-memory file, which a full
    // disk or a folder we may not write refuses. With no log beside it (a save closed cleanly)
    // the file alone is the whole save: it is read as it is, unchanging and unlocked, which only
    // the folder's lock makes sound (a reader beside the game holds none). A log that cannot be
    // read with it could hold the last commits: not read.
    struct stat wal {};
    if (!got && mode_ != Mode::Shared && (::stat((path_ + "-wal").c_str(), &wal) != 0 || wal.st_size == 0))
        got = read("file:" + UriPath(path_) + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    // The read leaves a log and a shared-memory file beside the save; made for a file we may
    // not write they would carry its permissions and keep it read-only after a fix. Ours go, and
    // a reader holding the lock leaves nothing behind at all.
    const bool writable = access(path_.c_str(), W_OK) == 0;
    const bool sound = got && verdict == "ok" && ours;
    if (mode_ == Mode::ReadOnly || (mode_ == Mode::ReadWrite && (!sound || !writable))) {
        if (!hadWal) unlink((path_ + "-wal").c_str());
        if (!hadShm) unlink((path_ + "-shm").c_str());
    }
    if (!got) problem_ = "cannot read prefs.db: " + cannot;
    else if (verdict != "ok") problem_ = "the save is damaged (" + verdict + ")";
    else if (!ours) problem_ = "prefs.db is not a save of this game";
    if (!sound) {
        damaged_ = true;
        return false;
    }
    if (!writable && mode_ == Mode::ReadWrite) {
        // Readable, not writable: play from what it holds, keep new writes in memory.
        snapshot_ = rows;
        problem_ = "prefs.db cannot be written (" + std::string(std::strerror(EACCES)) + ")";
        return false;
    }
    return true;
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
    std::optional<std::map<std::string, std::string>> read;
    if (Exists(path_)) {
        std::map<std::string, std::string> rows;
        if (!Check(rows)) return false;
        read = std::move(rows);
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
    // Sound and read, but no connection to it works (a full disk, a folder we may not write):
    // what it holds is shown as it is, and a writer tries the file again while playing.
    auto fallBack = [&](const std::string& why) {
        Close();
        problem_ = why;
        if (read) snapshot_ = std::move(read);
        return false;
    };
    const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    if (sqlite3_open_v2(path_.c_str(), &db_, flags, nullptr) != SQLITE_OK)
        return fallBack(std::string("cannot open prefs.db: ") + (db_ ? sqlite3_errmsg(db_) : "out of memory"));
    sqlite3_busy_timeout(db_, 2000);
    if (!readOnly && (!Exec("PRAGMA journal_mode=WAL;") || !Exec("PRAGMA synchronous=NORMAL;") ||
                      !Exec(("CREATE TABLE IF NOT EXISTS" + std::string(kCreateTable).substr(12) + ";").c_str())))
        return fallBack("cannot prepare prefs.db: " + problem_);
    if (readOnly && !Exec("SELECT count(*) FROM sqlite_master;")) return fallBack("cannot read prefs.db: " + problem_);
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
        Stmt up(db_,
                "INSERT INTO prefs(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value;");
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
    // The directory itself: whatever lies at prefs.lock (a directory, a FIFO, a device, a link
    // to the save, nothing that can be made in a read-only folder), every copy finds the same
    // folder and locks it. Without blocking: another copy's hold is an answer, not a wait.
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        why = "cannot open " + dir + ": " + std::strerror(errno);
        return nullptr;
    }
    auto busy = [&](int fd) {
        ::close(fd);
        result = Result::Busy;
        why = "the save in " + dir + " is in use by another copy of the game";
        return nullptr;
    };
    std::string dirWhy;
    bool dirHeld = flock(dirFd, LOCK_EX | LOCK_NB) == 0;
    if (!dirHeld && errno == EWOULDBLOCK) return busy(dirFd);
    if (!dirHeld) dirWhy = std::strerror(errno);  // a file system that locks no folder
    // And prefs.lock where it is a regular file or can be made one: older copies and other tools
    // lock that. Never through a link, never an open that could wait.
    const std::string path = files::Join(dir, "prefs.lock");
    int fileFd = -1;
    std::string fileWhy;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        fileWhy = path + " is " + files::KindOf(path) + ", not a regular file";
    } else {
        const int flags = O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY;
        fileFd = ::open(path.c_str(), O_RDWR | O_CREAT | flags, 0644);
        if (fileFd < 0 && errno == EACCES) fileFd = ::open(path.c_str(), O_RDONLY | flags);  // a read-only directory
        if (fileFd < 0) fileWhy = "cannot create " + path + ": " + std::strerror(errno);
        else if (::fstat(fileFd, &st) != 0 || !S_ISREG(st.st_mode)) {
            fileWhy = path + " is not a regular file";
            ::close(fileFd);
            fileFd = -1;
        } else if (flock(fileFd, LOCK_EX | LOCK_NB) != 0) {
            const bool other = errno == EWOULDBLOCK;
            fileWhy = "cannot lock " + path + ": " + std::strerror(errno);
            ::close(fileFd);
            fileFd = -1;
            if (other) return busy(dirFd);
        }
    }
    if (!dirHeld && fileFd < 0) {
        // Nothing to hold: no copy may write this save.
        ::close(dirFd);
        why = "cannot lock the save in " + dir + ": " + fileWhy + ", and the folder itself cannot be locked (" +
              dirWhy + ")";
        return nullptr;
    }
    if (!dirHeld) {
        ::close(dirFd);
        return Held(fileFd, -1, result);
    }
    return Held(dirFd, fileFd, result);
}

std::unique_ptr<SaveLock> SaveLock::Held(int fd, int second, Result& result) {
    result = Result::Held;
    return std::unique_ptr<SaveLock>(new SaveLock(fd, second));
}

SaveLock::~SaveLock() {
    if (second_ >= 0) ::close(second_);
    ::close(fd_);
}

std::string SaveLock::PathProblem(const std::string& dbPath) {
    // SQLite opens a save by its whole path resolved through links, and refuses one whose
    // journal's name (the longest it makes beside it) would not fit its limit.
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    const size_t room = vfs ? static_cast<size_t>(vfs->mxPathname) : 512;
    const std::filesystem::path file(dbPath);
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::absolute(file.parent_path().empty() ? "." : file.parent_path(), ec);
    dir = std::filesystem::weakly_canonical(dir, ec);
    const size_t most = room - (file.filename().string().size() + std::strlen("/-journal"));
    if (dir.string().size() <= most) return "";
    return "the path of the data directory is too long for the save (" + std::to_string(dir.string().size()) +
           " bytes, at most " + std::to_string(most) + ")";
}
