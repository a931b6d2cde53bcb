#pragma once
#include <map>
#include <optional>
#include <string>

#include "platform/PreferenceStore.h"

struct sqlite3;

// The save file: one table of key/value texts in WAL mode. A frame's writes are buffered and
// committed together by Flush, so a killed process leaves the last committed frame intact.
class SqlitePreferenceStore : public PreferenceStore {
public:
    // Opens (creating when needed) the file; on failure error() says why and the store works
    // in memory only, so the game still runs.
    explicit SqlitePreferenceStore(const std::string& path);
    ~SqlitePreferenceStore() override;
    SqlitePreferenceStore(const SqlitePreferenceStore&) = delete;
    SqlitePreferenceStore& operator=(const SqlitePreferenceStore&) = delete;

    std::string Get(const std::string& key) override;
    void Set(const std::string& key, const std::string& value) override;
    void Delete(const std::string& key) override;
    void DeleteAll() override;
    void Flush() override;
    std::vector<std::pair<std::string, std::string>> Entries() override;

    const std::string& error() const { return error_; }
    bool HasPending() const { return clearAll_ || !pending_.empty(); }

private:
    bool Exec(const char* sql);
    std::optional<std::string> ReadCommitted(const std::string& key);

    sqlite3* db_ = nullptr;
    std::string error_;
    bool clearAll_ = false;
    std::map<std::string, std::optional<std::string>> pending_;  // nullopt = delete
};
