#include "platform/Clock.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>

namespace {
int64_t UnixOf(DateTime t) {
    // Whole seconds, rounded toward minus infinity.
    int64_t d = t.ticks - DateTime::UnixEpochTicks;
    return d >= 0 ? d / DateTime::TicksPerSecond : -((-d + DateTime::TicksPerSecond - 1) / DateTime::TicksPerSecond);
}

class FixedZone : public TimeZone {
public:
    explicit FixedZone(int64_t offset) : offset_(offset) {}
    int64_t OffsetAt(DateTime) const override { return offset_; }
    std::string Name() const override {
        if (offset_ == 0) return "UTC";
        char b[32];
        int64_t a = offset_ < 0 ? -offset_ : offset_;
        std::snprintf(b, sizeof b, "UTC%c%02lld:%02lld", offset_ < 0 ? '-' : '+', static_cast<long long>(a / 3600),
                      static_cast<long long>(a / 60 % 60));
        return b;
    }

private:
    int64_t offset_;
};

// Offsets from the C library's reading of the time-zone database. `tz` empty: the process's own
// zone; otherwise TZ is switched to it for the one reading and put back (the game's clocks are
// read on the main thread only).
int64_t LibcOffset(const std::string& tz, int64_t unixSeconds) {
    const char* cur = std::getenv("TZ");
    const bool swap = !tz.empty() && !(cur && tz == cur);
    std::optional<std::string> saved;
    if (swap) {
        if (cur) saved = cur;
        setenv("TZ", tz.c_str(), 1);
        tzset();
    }
    std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    long off = localtime_r(&t, &local) ? local.tm_gmtoff : 0;
    if (swap) {
        if (saved) setenv("TZ", saved->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    return off;
}

class LibcZone : public TimeZone {
public:
    explicit LibcZone(std::string name) : name_(std::move(name)) {}
    int64_t OffsetAt(DateTime utc) const override { return LibcOffset(name_, UnixOf(utc)); }
    std::string Name() const override {
        if (!name_.empty()) return name_;
        const char* tz = std::getenv("TZ");
        return tz && *tz ? tz : "local";
    }

private:
    std::string name_;  // empty: whatever the process runs in
};

bool SafeZoneName(const std::string& n) {
    if (n.empty() || n.size() > 64 || n.front() == '/' || n.front() == '-') return false;
    for (char c : n)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '_' ||
              c == '-' || c == '+'))
            return false;
    // No parent or empty path steps: a name must stay inside the database.
    size_t pos = 0;
    while (pos <= n.size()) {
        size_t slash = n.find('/', pos);
        std::string part = n.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string::npos) break;
        pos = slash + 1;
    }
    return true;
}
}  // namespace

DateTime TimeZone::ToUtc(DateTime local) const {
    // Guess with the offset a day earlier (before any change near this reading), then settle.
    int64_t before = OffsetAt(local.AddSeconds(-86400));
    int64_t after = OffsetAt(local.AddSeconds(86400));
    DateTime withBefore = local.AddSeconds(static_cast<double>(-before));
    DateTime withAfter = local.AddSeconds(static_cast<double>(-after));
    bool beforeFits = OffsetAt(withBefore) == before;
    bool afterFits = OffsetAt(withAfter) == after;
    if (beforeFits && afterFits) return withBefore < withAfter ? withBefore : withAfter;  // twice: the earlier
    if (beforeFits) return withBefore;
    if (afterFits) return withAfter;
    return withBefore;  // skipped: read with the offset before the change
}

std::shared_ptr<const TimeZone> TimeZone::Fixed(int64_t offsetSeconds) {
    return std::make_shared<FixedZone>(offsetSeconds);
}

std::shared_ptr<const TimeZone> TimeZone::Named(const std::string& name, std::string* error) {
    if (name == "UTC" || name == "Z") return Fixed(0);
    if (!SafeZoneName(name)) {
        if (error) *error = "'" + name + "' is not a time-zone name (like Europe/Berlin)";
        return nullptr;
    }
    const char* dir = std::getenv("TZDIR");
    std::string path = std::string(dir && *dir ? dir : "/usr/share/zoneinfo") + "/" + name;
    std::ifstream in(path, std::ios::binary);
    char magic[4] = {};
    if (!in.read(magic, 4) || std::string(magic, 4) != "TZif") {
        if (error) *error = "unknown time zone '" + name + "'";
        return nullptr;
    }
    return std::make_shared<LibcZone>(name);
}

std::shared_ptr<const TimeZone> TimeZone::Process() { return std::make_shared<LibcZone>(""); }

DateTime SystemClock::UtcNow() const {
    using namespace std::chrono;
    auto ns = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    return {DateTime::UnixEpochTicks + ns / 100};
}

const TimeZone& SystemClock::Zone() const {
    static const std::shared_ptr<const TimeZone> zone = TimeZone::Process();
    return *zone;
}

DateTime SystemClock::LocalNow() const { return Zone().ToLocal(UtcNow()); }
