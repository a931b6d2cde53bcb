#include "platform/Clock.h"

#include "platform/Files.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#ifndef __EMSCRIPTEN__
#include <absl/time/time.h>
#endif

namespace {
// The largest zone file of the database is a few kilobytes.
constexpr size_t kMaxZoneFileBytes = 1 << 20;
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

// The process's own zone, as the C library reads it (TZ, set once at start, or the system's
// setting). Nothing here writes the environment: other threads read it at any time.
int64_t ProcessOffset(int64_t unixSeconds) {
    std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    return localtime_r(&t, &local) ? local.tm_gmtoff : 0;
}

class ProcessZone : public TimeZone {
public:
    int64_t OffsetAt(DateTime utc) const override { return ProcessOffset(UnixOf(utc)); }
    std::string Name() const override {
        const char* tz = std::getenv("TZ");
        return tz && *tz ? tz : "local";
    }
};

#ifndef __EMSCRIPTEN__
// A zone of the system's database, read once into the library's own tables (rules past the
// file's last transition included), so a reading is a lookup on any thread.
class DatabaseZone : public TimeZone {
public:
    DatabaseZone(std::string name, absl::TimeZone zone) : name_(std::move(name)), zone_(zone) {}
    int64_t OffsetAt(DateTime utc) const override { return zone_.At(absl::FromUnixSeconds(UnixOf(utc))).offset; }
    std::string Name() const override { return name_; }

private:
    std::string name_;
    absl::TimeZone zone_;
};
#endif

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
    // Read here first without waiting on it (a FIFO in the database would hold the start up), so
    // the library below only ever opens a regular zone file. The database links zones to zones.
    std::string bytes, why;
    const files::ReadResult read = files::Read(path, bytes, kMaxZoneFileBytes, &why, files::Links::Follow);
    if (read != files::ReadResult::Ok || bytes.compare(0, 4, "TZif") != 0) {
        if (error) {
            *error = "unknown time zone '" + name + "'";
            if (read == files::ReadResult::NotRegular || read == files::ReadResult::TooLarge)
                *error += ": " + path + " " + why;
        }
        return nullptr;
    }
#ifdef __EMSCRIPTEN__
    // The page has no database of its own: it lives in the browser's zone (Process()).
    if (error) *error = "unknown time zone '" + name + "'";
    return nullptr;
#else
    absl::TimeZone zone;
    if (!absl::LoadTimeZone(name, &zone)) {
        if (error) *error = "unknown time zone '" + name + "'";
        return nullptr;
    }
    return std::make_shared<DatabaseZone>(name, zone);
#endif
}

std::shared_ptr<const TimeZone> TimeZone::Process() { return std::make_shared<ProcessZone>(); }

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
