#pragma once
#include <string>
#include <vector>

// The device's general services: language, platform, URIs and the debug log.
class System {
public:
    enum class Level { Info, Warning, Error };
    virtual ~System() = default;
    virtual std::string Language() const { return "en"; }
    virtual bool IsIPhone() const { return false; }
    virtual void OpenUri(const std::string& uri) { opened.push_back(uri); }
    virtual void DebugLog(Level level, const std::string& message);
    std::vector<std::string> opened;
    std::vector<std::string> log;  // kept for tests and tools
    bool echo = false;             // also write to stderr
};
