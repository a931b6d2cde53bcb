#pragma once
#include <map>
#include <string>

#include "platform/PreferenceStore.h"

// The save in the browser's persistent storage: the whole table is one localStorage item,
// replaced in a single setItem per commit, so a closed tab never leaves half a result.
class WebPreferenceStore : public PreferenceStore {
public:
    explicit WebPreferenceStore(std::string item = "velmora.prefs");
    std::string Get(const std::string& key) override;
    void Set(const std::string& key, const std::string& value) override;
    void Delete(const std::string& key) override;
    void DeleteAll() override;
    void Flush() override;
    std::vector<std::pair<std::string, std::string>> Entries() override;
    // Why the last commit failed ("" while saving works); the writes stay pending meanwhile.
    const std::string& problem() const { return problem_; }
    bool damaged() const { return false; }  // an unreadable table is kept aside at load
    bool HasPending() const { return dirty_; }

private:
    std::string item_;
    std::map<std::string, std::string> data_;
    bool dirty_ = false;
    std::string problem_;
};
