#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/PreferenceStore.h"

struct sqlite3;

// The save file: one table of key/value texts in WAL mode. A frame's writes are buffered and
// committed together by Flush, so a killed process leaves the last committed frame intact.
//
// A file that fails its check at open (damaged, unreadable, or a database that is not a save) is
// never written: the store keeps the writes in memory and says why in problem(). A sound file that
// can be read but not written (no write permission, a full disk, a read-only folder) is read into
// memory and shown as it is; a writer tries to open it again every kReopenEvery commits, and the
// writes kept meanwhile land once it can. A commit that fails (a full disk, a
// failing device) keeps its writes pending and each Flush tries again, so nothing is lost once
// the file takes writes again.
class SqlitePreferenceStore : public PreferenceStore {
public:
    enum class Mode {
        ReadWrite,  // the game, holding the data directory's lock; creates the file when missing
        ReadOnly,   // a reader holding the lock; never creates or writes
        Shared,     // a reader while the game runs: never creates, writes or removes anything
    };
    // Opens the file (a missing one is made by the first Flush that has writes); on failure
    // problem() says why and the store works in memory only, so the game still runs.
    explicit SqlitePreferenceStore(const std::string& path, Mode mode = Mode::ReadWrite);
    ~SqlitePreferenceStore() override;
    SqlitePreferenceStore(const SqlitePreferenceStore&) = delete;
    SqlitePreferenceStore& operator=(const SqlitePreferenceStore&) = delete;

    std::string Get(const std::string& key) override;
    void Set(const std::string& key, const std::string& value) override;
    void Delete(const std::string& key) override;
    void DeleteAll() override;
    void Flush() override;
    std::vector<std::pair<std::string, std::string>> Entries() override;

    // Why writes are not reaching the file, or why it could not be read ("" while all is well).
    const std::string& problem() const { return problem_; }
    // The file failed its check or could not be read: it is kept as it is and never written.
    bool damaged() const { return damaged_; }
    // The file is open, or there is none yet and the first commit makes it.
    bool open() const { return db_ != nullptr || createLater_; }
    // What the file holds can be read: it is open, or it was read whole into memory.
    bool readable() const { return open() || snapshot_.has_value(); }
    bool HasPending() const { return clearAll_ || !pending_.empty(); }
    // Flush calls without a file between tries to open it again.
    static constexpr int kReopenEvery = 60;

private:
    bool Open();
    bool Check(std::map<std::string, std::string>& rows);
    void Close();
    bool Exec(const char* sql);
    std::optional<std::string> ReadCommitted(const std::string& key);

    std::string path_;
    Mode mode_;
    sqlite3* db_ = nullptr;
    std::string problem_;
    bool damaged_ = false;
    int reopenWait_ = 0;
    bool madeWal_ = false, madeShm_ = false;  // by a reader's open: removed when it closes
    bool createLater_ = false;                // no file at the start: the first Flush with writes makes it
    bool clearAll_ = false;
    std::map<std::string, std::optional<std::string>> pending_;   // nullopt = delete
    std::optional<std::map<std::string, std::string>> snapshot_;  // a file read but not writable
};

// An exclusive hold on a data directory for the life of a program, so that two copies of the
// game never write one save: the directory's own flock, and prefs.lock's where that is a regular
// file (a FIFO, a directory or a link there changes nothing). Released by the system when the
// process ends, however it ends.
class SaveLock {
public:
    enum class Result { Held, Busy, Failed };
    // The lock, or nullptr with `why` set: Busy when another process holds it, Failed when
    // nothing in `dir` can be locked (then nothing may write the save).
    static std::unique_ptr<SaveLock> Acquire(const std::string& dir, Result& result, std::string& why);
    // Why SQLite cannot open a save at `dbPath` (its folder's path is too long), "" when it can.
    static std::string PathProblem(const std::string& dbPath);
    ~SaveLock();
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;

private:
    SaveLock(int fd, int second) : fd_(fd), second_(second) {}
    static std::unique_ptr<SaveLock> Held(int fd, int second, Result& result);
    int fd_, second_;
};
