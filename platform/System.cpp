#include "platform/System.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <thread>
#include <utility>

extern char** environ;

namespace quit {
namespace {
volatile std::sig_atomic_t g_asked = 0;

// The page has no signals to catch.
[[maybe_unused]] void OnQuitSignal(int sig) {
    if (g_asked) {
        // Asked twice: whatever should have answered the first did not; the signal does its work.
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        return;
    }
    g_asked = 1;
}
}  // namespace

void CatchSignals() {
#ifndef __EMSCRIPTEN__
    struct sigaction sa {};
    sa.sa_handler = OnQuitSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigset_t quits;
    sigemptyset(&quits);
    for (int sig : {SIGTERM, SIGINT}) {
        sigaction(sig, &sa, nullptr);
        sigaddset(&quits, sig);
    }
    // A parent may hand its blocked signals down: one sent before this moment is answered now.
    sigprocmask(SIG_UNBLOCK, &quits, nullptr);
#endif
}

bool Requested() { return g_asked != 0; }
}  // namespace quit

void System::DebugLog(Level level, const std::string& message) {
    const char* tag = level == Level::Error ? "E" : level == Level::Warning ? "W" : "I";
    std::string line = std::string(tag) + " " + message;
    // Only the first 1000 lines are kept, which bounds the memory; later ones still reach stderr
    // when echo is set.
    if (log.size() < 1000) log.push_back(line);
    if (echo) std::fprintf(stderr, "%s\n", line.c_str());
}

std::string LanguageOfLocale(const std::string& locale) {
    std::string l = locale.substr(0, locale.find_first_of(".@"));
    if (l.rfind("zh", 0) == 0) {
        if (l == "zh") return "Chinese";
        return (l == "zh_TW" || l == "zh_HK" || l == "zh_MO") ? "ChineseTraditional" : "ChineseSimplified";
    }
    static const std::pair<const char*, const char*> kNames[] = {
        {"ar", "Arabic"},   {"fr", "French"},  {"de", "German"},     {"id", "Indonesian"}, {"it", "Italian"},
        {"ja", "Japanese"}, {"ko", "Korean"},  {"pt", "Portuguese"}, {"ru", "Russian"},    {"es", "Spanish"},
        {"th", "Thai"},     {"tr", "Turkish"}, {"vi", "Vietnamese"}, {"pl", "Polish"},     {"nl", "Dutch"},
    };
    std::string code = l.substr(0, l.find('_'));
    for (auto& [c, name] : kNames)
        if (code == c) return name;
    return "English";
}

namespace uri {
std::string Scheme(const std::string& u) {
    size_t colon = u.find(':');
    if (colon == std::string::npos || colon == 0) return "";
    std::string s;
    for (size_t i = 0; i < colon; ++i) {
        char c = u[i];
        bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        // Digits, plus, minus and dot may follow the first character but not start the scheme, so
        // "3a:x" has none.
        bool ok = alpha || (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
        if (!ok) return "";
        s += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return s;
}

std::string ForDesktop(const std::string& u, const std::string& storeWebPrefix) {
    // Read as unsigned, so that bytes from 0x80 up are not negative and taken for control
    // characters.
    for (unsigned char c : u)
        if (c < 0x20 || c == 0x7f || c == ' ') return "";
    const std::string scheme = Scheme(u);
    if (scheme == "https" || scheme == "http") {
        // "//" and a host: "https:x" or "https:///path" would be left to the opener to guess at.
        if (u.compare(scheme.size(), 3, "://") != 0) return "";
        const size_t start = scheme.size() + 3;
        std::string authority = u.substr(start, u.find_first_of("/?#", start) - start);
        // The host starts after the last '@' and ends at the port's colon: "a@b:80" gives "b". A
        // bracketed IPv6 host has colons of its own, so it is cut at its ']' instead; without one,
        // npos + 1 wraps to 0 and the empty host is refused.
        if (size_t at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
        const std::string host = authority[0] == '[' ? authority.substr(0, authority.find(']') + 1)
                                                     : authority.substr(0, authority.find(':'));
        return host.empty() || host == "[" ? "" : u;
    }
    if (scheme != "market") return "";
    const std::string prefix = "market://details?id=";
    if (u.size() <= prefix.size() || Scheme(u) != "market" || u.compare(7, prefix.size() - 7, prefix, 7) != 0)
        return "";
    std::string id = u.substr(prefix.size());
    if (size_t amp = id.find('&'); amp != std::string::npos) id.resize(amp);
    // A package id is dotted letters, digits and underscores; nothing else reaches the web page.
    if (id.empty()) return "";
    for (char c : id)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_'))
            return "";
    return storeWebPrefix.empty() ? "" : storeWebPrefix + id;
}
}  // namespace uri

void System::OpenUri(const std::string& u) {
    // Recorded before the check, so refused URIs are in the list too.
    opened.push_back(u);
    const std::string target = uri::ForDesktop(u, storeWebPrefix);
    if (target.empty()) {
        DebugLog(Level::Warning, "refused to open a link that is not https, http or a store link");
        return;
    }
    DebugLog(Level::Info, "open " + target);
    if (launch) Launch(target);
}

void System::Launch(const std::string& target) {
#ifdef __EMSCRIPTEN__
    (void)target;
#else
    // Started directly, never through a shell, so no character of the URI can become a command.
    char opener[] = "xdg-open";
    // argv takes writable char pointers, so the const target is copied first.
    std::string arg = target;
    char* argv[] = {opener, arg.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, opener, nullptr, nullptr, argv, environ) != 0) {
        DebugLog(Level::Warning, "no desktop opener (xdg-open) to open " + target);
        return;
    }
    // The opener hands over to the browser and ends; it is reaped aside so no zombie stays.
    std::thread([pid] {
        // pid is captured by value because this detached thread can outlive the call. waitpid is
        // repeated when a signal interrupts it; any other failure ends the loop.
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
#endif
}
