#include "platform/sqlite/SqlitePreferenceStore.h"

#include <sqlite3.h>

namespace {
struct Stmt {
    sqlite3_stmt* s = nullptr;
    Stmt(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s, nullptr); }
    ~Stmt() { sqlite3_finalize(s); }
    bool ok() const { return s != nullptr; }
    void Bind(int i, const std::string& v) { sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT); }
};
}  // namespace

SqlitePreferenceStore::SqlitePreferenceStore(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        error_ = db_ ? sqlite3_errmsg(db_) : "cannot open";
        sqlite3_close(db_);
        db_ = nullptr;
        return;
    }
    sqlite3_busy_timeout(db_, 2000);
    if (!Exec("PRAGMA journal_mode=WAL;") || !Exec("PRAGMA synchronous=NORMAL;") ||
        !Exec("CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL);")) {
        sqlite3_close(db_);
        db_ = nullptr;
    }
}

SqlitePreferenceStore::~SqlitePreferenceStore() {
    Flush();
    if (db_) sqlite3_close(db_);
}

bool SqlitePreferenceStore::Exec(const char* sql) {
    char* msg = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
        error_ = msg ? msg : "sqlite error";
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
    const unsigned char* t = sqlite3_column_text(st.s, 0);
    int n = sqlite3_column_bytes(st.s, 0);
    return std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(n));
}

std::string SqlitePreferenceStore::Get(const std::string& key) {
    auto it = pending_.find(key);
    if (it != pending_.end()) return it->second.value_or(std::string());
    if (clearAll_) return {};
    return ReadCommitted(key).value_or(std::string());
}

void SqlitePreferenceStore::Set(const std::string& key, const std::string& value) { pending_[key] = value; }

void SqlitePreferenceStore::Delete(const std::string& key) { pending_[key] = std::nullopt; }

void SqlitePreferenceStore::DeleteAll() {
    clearAll_ = true;
    pending_.clear();
}

void SqlitePreferenceStore::Flush() {
    if (!HasPending()) return;
    if (!db_) {
        // Without a file the writes stay readable in memory for this run.
        return;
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
    } else {
        error_ = sqlite3_errmsg(db_);
        Exec("ROLLBACK;");  // keep the writes pending; the next frame tries again
    }
}

std::vector<std::pair<std::string, std::string>> SqlitePreferenceStore::Entries() {
    std::map<std::string, std::string> all;
    if (db_ && !clearAll_) {
        Stmt st(db_, "SELECT key, value FROM prefs ORDER BY key;");
        while (st.ok() && sqlite3_step(st.s) == SQLITE_ROW) {
            all[reinterpret_cast<const char*>(sqlite3_column_text(st.s, 0))] =
                reinterpret_cast<const char*>(sqlite3_column_text(st.s, 1));
        }
    }
    for (auto& [k, v] : pending_) {
        if (v) all[k] = *v;
        else all.erase(k);
    }
    return {all.begin(), all.end()};
}
