#pragma once
#include <string>
#include <vector>

// The device's general services: language, platform, URIs and the debug log.
class System {
public:
    enum class Level { Info, Warning, Error };
    virtual ~System() = default;
    // The system language by name: "English", "German", "ChineseSimplified", "ChineseTraditional"...
    virtual std::string Language() const { return language; }
    virtual bool IsIPhone() const { return false; }
    // Hands the URI to the device's opener (Launch, when `launch`). Only https, http and market
    // URIs are opened; anything else is refused and logged. Every URI asked for is kept in `opened`.
    void OpenUri(const std::string& uri);
    virtual void DebugLog(Level level, const std::string& message);
    std::string language = "English";
    // The temporary cache directory ("" when the device has none).
    std::string cacheDir;
    std::vector<std::string> opened;
    std::vector<std::string> log;  // kept for tests and tools
    bool echo = false;             // also write to stderr
    // Start the desktop's opener for each URI (a device without one only records them).
    bool launch = false;
    // The store's web page of an app, before its package id: what a market:// link becomes
    // on a desktop, which has no store app to take it.
    std::string storeWebPrefix;

protected:
    // Opens `target` (an https or http URI, already checked) with the device's opener.
    virtual void Launch(const std::string& target);
};

// The language name of a POSIX locale ("de_DE.UTF-8" -> "German"); "English" when unknown.
std::string LanguageOfLocale(const std::string& locale);

// A quit asked for from outside the program: SIGTERM or SIGINT. Once CatchSignals has run, the
// signals only set the flag, from the first moment of the run to its last (SDL leaves a handler it
// did not install alone); whatever waits polls Requested() and ends. A second signal while the
// first is still unanswered ends the process as the signal would have.
namespace quit {
void CatchSignals();
bool Requested();
}  // namespace quit

namespace uri {
// The URI's scheme in lower case, or "" when it has none.
std::string Scheme(const std::string& uri);
// What a desktop opens for `uri`: https and http URIs as they are, "market://details?id=ID"
// as `storeWebPrefix` + ID; "" for every other URI (other schemes, control characters, a
// market link without a well-formed package id).
std::string ForDesktop(const std::string& uri, const std::string& storeWebPrefix);
}  // namespace uri
