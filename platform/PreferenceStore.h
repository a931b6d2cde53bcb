#pragma once
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A key-value store of texts. Writes may be buffered until Flush; reads always see them.
class PreferenceStore {
public:
    virtual ~PreferenceStore() = default;
    virtual std::string Get(const std::string& key) = 0;  // "" when absent
    virtual void Set(const std::string& key, const std::string& value) = 0;
    virtual void Delete(const std::string& key) = 0;
    virtual void DeleteAll() = 0;
    // Makes pending writes permanent, all together or not at all.
    virtual void Flush() = 0;
    virtual std::vector<std::pair<std::string, std::string>> Entries() = 0;
};

class MemoryPreferenceStore : public PreferenceStore {
public:
    std::string Get(const std::string& key) override {
        auto it = data_.find(key);
        return it == data_.end() ? std::string() : it->second;
    }
    void Set(const std::string& key, const std::string& value) override { data_[key] = value; }
    void Delete(const std::string& key) override { data_.erase(key); }
    void DeleteAll() override { data_.clear(); }
    void Flush() override { ++flushes_; }
    std::vector<std::pair<std::string, std::string>> Entries() override { return {data_.begin(), data_.end()}; }
    int Flushes() const { return flushes_; }

private:
    std::map<std::string, std::string> data_;
    int flushes_ = 0;
};
