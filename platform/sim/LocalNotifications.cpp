// This file holds JavaScript inside EM_JS/EM_ASM, which the formatter would break.
// clang-format off
#include "platform/sim/LocalNotifications.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <thread>

#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/System.h"

extern char** environ;

namespace {
constexpr const char* kHeader = "velmora-notifications 1";
constexpr size_t kMaxFile = 1 << 20;   // far above any schedule the game writes
constexpr size_t kMaxField = 4096;

// ---- text fields -------------------------------------------------------------------------
std::string Escape(const std::string& s) {
    // A tab separates fields and a newline ends a record, so neither may stay raw in a value. The
    // backslash is doubled as well; otherwise a value holding a backslash and a t would come back
    // from Unescape as a tab.
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out.push_back(c);
        }
    }
    return out;
}

// Steps through one character at a time: the lead byte gives the number n of bytes that follow and
// the top bits of the code point, and each following byte adds six bits. E2 82 AC gives 2, then
// 0x82, then 0x20AC. An empty string is valid.
bool ValidUtf8(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n;
        uint32_t cp;
        if (c < 0x80) { ++i; continue; }
        if (c >= 0xC2 && c <= 0xDF) { n = 1; cp = c & 0x1F; }
        else if (c >= 0xE0 && c <= 0xEF) { n = 2; cp = c & 0x0F; }
        else if (c >= 0xF0 && c <= 0xF4) { n = 3; cp = c & 0x07; }
        else return false;
        // The last following byte is at i + n, so a character cut off by the end of the text is
        // refused before it is read.
        if (i + n >= s.size()) return false;
        for (size_t k = 1; k <= n; ++k) {
            unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Refuses a code point written with more bytes than it needs, one past 0x10FFFF (F4 can
        // lead to those) and the UTF-16 surrogates. Two-byte forms need no check, as their lead
        // byte starts at C2.
        if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

// The inverse of Escape, but strict: a lone backslash at the end or an unknown escape fails, as do
// a decoded value over kMaxField bytes and invalid UTF-8. On failure the output may hold a part of
// the value, so the caller has to drop it.
bool Unescape(const std::string& s, std::string& out) {
    out.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out.push_back(s[i]);
            continue;
        }
        if (++i >= s.size()) return false;
        switch (s[i]) {
            case '\\': out.push_back('\\'); break;
            case 't': out.push_back('\t'); break;
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            default: return false;
        }
    }
    return out.size() <= kMaxField && ValidUtf8(out);
}

// Empty fields are kept, because the parser tells records apart by their field count: two tabs in
// a row give an empty part between them, and an empty line gives one empty part.
std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> parts;
    size_t pos = 0;
    for (;;) {
        size_t tab = line.find('\t', pos);
        parts.push_back(line.substr(pos, tab == std::string::npos ? std::string::npos : tab - pos));
        if (tab == std::string::npos) break;
        pos = tab + 1;
    }
    return parts;
}

bool ParseId(const std::string& s, int32_t& out) {
    // Eleven characters hold the longest 32-bit number, -2147483648, and bound the value so that
    // the 64-bit sum cannot overflow; the range is checked at the end.
    if (s.empty() || s.size() > 11) return false;
    size_t i = s[0] == '-' ? 1 : 0;
    if (i == s.size()) return false;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    if (s[0] == '-') v = -v;
    if (v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int32_t>(v);
    return true;
}

const char* ImportanceName(NotificationImportance i) {
    switch (i) {
        case NotificationImportance::None: return "none";
        case NotificationImportance::Low: return "low";
        case NotificationImportance::High: return "high";
        default: return "default";
    }
}
bool ParseImportance(const std::string& s, NotificationImportance& out) {
    for (auto i : {NotificationImportance::None, NotificationImportance::Low, NotificationImportance::Default,
                   NotificationImportance::High})
        if (s == ImportanceName(i)) {
            out = i;
            return true;
        }
    return false;
}

std::string JsonString(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char b[8];
            std::snprintf(b, sizeof b, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
            out += b;
        } else {
            out.push_back(c);
        }
    }
    return out + "\"";
}

// Identity of the file on disk: changes whenever anyone replaces it.
std::string Stamp(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return "none";
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
           std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}

bool ReadWhole(const std::string& path, std::string& out, bool& tooBig) {
    tooBig = false;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);  // a FIFO must not hold us
    if (fd < 0) return false;
    if (struct stat st {}; fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;  // not a file (a FIFO, a device)
        return false;
    }
    out.clear();
    char buf[8192];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
        if (out.size() > kMaxFile) {
            tooBig = true;
            break;
        }
    }
    close(fd);
    return true;
}

// Process ids of the notify-send runs started by the desktop poster and not yet collected. The
// list belongs to the process, not to one service object, so Reap collects for all of them.
std::vector<pid_t>& Children() {
    static std::vector<pid_t> list;
    return list;
}
// Asks for these ids one by one rather than for any child, which would take the exit status of
// processes that other code started. A child still running makes waitpid return 0 and stays
// listed; ECHILD means there is nothing left to collect, so the id goes.
void Reap(bool block) {
    auto& kids = Children();
    kids.erase(std::remove_if(kids.begin(), kids.end(),
                              [&](pid_t pid) {
                                  int status;
                                  pid_t r = waitpid(pid, &status, block ? 0 : WNOHANG);
                                  return r == pid || (r < 0 && errno == ECHILD);
                              }),
               kids.end());
}

class ImmediatePermission : public NotificationPermissionRequest {
public:
    Status GetStatus() const override { return Status::Authorized; }
};
}  // namespace

// ---- schedule ----------------------------------------------------------------------------
const ScheduleEntry* Schedule::Find(int32_t id) const {
    for (auto& e : entries)
        if (e.id == id) return &e;
    return nullptr;
}
ScheduleEntry* Schedule::Find(int32_t id) {
    for (auto& e : entries)
        if (e.id == id) return &e;
    return nullptr;
}
const NotificationChannel* Schedule::Channel(const std::string& id) const {
    for (auto& c : channels)
        if (c.id == id) return &c;
    return nullptr;
}

// Writes the header, then a line of 5 tab-separated fields for a channel and of 10 for a
// notification. ParseSchedule knows the kinds by the first field and that count, so both functions
// have to change together, and the header with them.
std::string FormatSchedule(const Schedule& s) {
    std::string out = std::string(kHeader) + "\n";
    for (auto& c : s.channels)
        out += "channel\t" + Escape(c.id) + "\t" + Escape(c.name) + "\t" + ImportanceName(c.importance) + "\t" +
               Escape(c.description) + "\n";
    for (auto& e : s.entries)
        out += "notification\t" + std::to_string(e.id) + "\t" +
               (e.state == ScheduleEntry::State::Pending ? "pending" : "delivered") + "\t" + (e.posted ? "1" : "0") +
               "\t" + e.n.fireTime.ToIso8601() + "\t" + Escape(e.channel) + "\t" + Escape(e.n.smallIcon) + "\t" +
               Escape(e.n.largeIcon) + "\t" + Escape(e.n.title) + "\t" + Escape(e.n.text) + "\n";
    return out;
}

// Does not fail as a whole: a line that cannot be read is counted in skipped and left out, while
// the rest is kept. Refresh uses the count to decide whether the file is set aside.
Schedule ParseSchedule(const std::string& text, int* skipped) {
    Schedule s;
    int bad = 0;
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) {
            lines.push_back(text.substr(pos));  // a last line without its newline still counts
            break;
        }
        lines.push_back(text.substr(pos, nl - pos));
        pos = nl + 1;
    }
    if (lines.empty() || lines[0] != kHeader) {
        // With a wrong first line nothing is kept, and each line counts as skipped; an empty text
        // counts none, so an empty file is not set aside as damaged.
        if (skipped) *skipped = text.empty() ? 0 : std::max<int>(1, static_cast<int>(lines.size()));
        return s;
    }
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.empty()) continue;
        auto f = SplitTabs(line);
        if (f[0] == "channel" && f.size() == 5) {
            NotificationChannel c;
            if (!Unescape(f[1], c.id) || c.id.empty() || !Unescape(f[2], c.name) ||
                !ParseImportance(f[3], c.importance) || !Unescape(f[4], c.description) || s.Channel(c.id)) {
                ++bad;
                continue;
            }
            s.channels.push_back(std::move(c));
        } else if (f[0] == "notification" && f.size() == 10) {
            ScheduleEntry e;
            auto when = DateTime::ParseIso8601(f[4]);
            // The checks run left to right and stop at the first that fails. The parsed time is
            // among them, so it holds a value once it is dereferenced below; a repeated id is
            // refused, which keeps ids unique.
            bool ok = ParseId(f[1], e.id) && (f[2] == "pending" || f[2] == "delivered") && (f[3] == "0" || f[3] == "1") &&
                      when && Unescape(f[5], e.channel) && Unescape(f[6], e.n.smallIcon) &&
                      Unescape(f[7], e.n.largeIcon) && Unescape(f[8], e.n.title) && Unescape(f[9], e.n.text) &&
                      !s.Find(e.id);
            if (!ok) {
                ++bad;
                continue;
            }
            e.state = f[2] == "pending" ? ScheduleEntry::State::Pending : ScheduleEntry::State::Delivered;
            e.posted = f[3] == "1" && e.state == ScheduleEntry::State::Delivered;
            e.n.fireTime = *when;
            s.entries.push_back(std::move(e));
        } else {
            ++bad;
        }
    }
    // Put finds its insertion point by binary search, so the entries have to be in ascending order
    // of id whatever order the file had.
    std::sort(s.entries.begin(), s.entries.end(), [](auto& a, auto& b) { return a.id < b.id; });
    if (skipped) *skipped = bad;
    return s;
}

std::string LocalIso8601(DateTime utc, const TimeZone& zone) {
    int64_t off = zone.OffsetAt(utc);
    DateTime local = zone.ToLocal(utc);
    int64_t t = local.ticks;
    // Rounds down to a whole second. The addition and second remainder serve ticks before zero: -1
    // leaves a remainder of TicksPerSecond - 1 and becomes -TicksPerSecond, not 0.
    local.ticks = t - ((t % DateTime::TicksPerSecond) + DateTime::TicksPerSecond) % DateTime::TicksPerSecond;
    std::string s = local.ToIso8601();  // "YYYY-MM-DDTHH:MM:SSZ"
    if (!s.empty() && s.back() == 'Z') s.pop_back();
    int64_t a = off < 0 ? -off : off;
    char b[48];
    // The offset is in seconds: -12600 gives 3 hours and 210 % 60 = 30 minutes, so -03:30. The
    // sign is handled apart, because dividing a negative offset would put a second minus into the
    // minutes.
    std::snprintf(b, sizeof b, "%c%02lld:%02lld", off < 0 ? '-' : '+', static_cast<long long>(a / 3600),
                  static_cast<long long>(a / 60 % 60));
    return s + b;
}

std::string ListSchedule(const Schedule& s, const TimeZone& zone, bool json) {
    std::ostringstream o;
    if (json) {
        o << "[";
        for (size_t i = 0; i < s.entries.size(); ++i) {
            const ScheduleEntry& e = s.entries[i];
            o << (i ? ",\n  " : "\n  ") << "{\"id\": " << e.id << ", \"status\": \""
              << (e.state == ScheduleEntry::State::Pending ? "pending" : "delivered")
              << "\", \"fireTime\": " << JsonString(LocalIso8601(e.n.fireTime, zone))
              << ", \"title\": " << JsonString(e.n.title) << ", \"text\": " << JsonString(e.n.text)
              << ", \"channel\": " << JsonString(e.channel) << ", \"smallIcon\": " << JsonString(e.n.smallIcon)
              << ", \"largeIcon\": " << JsonString(e.n.largeIcon) << "}";
        }
        o << (s.entries.empty() ? "]\n" : "\n]\n");
        return o.str();
    }
    if (s.entries.empty()) return "no notifications scheduled\n";
    for (const ScheduleEntry& e : s.entries) {
        char head[64];
        std::snprintf(head, sizeof head, "%6d  %-9s  ", e.id,
                      e.state == ScheduleEntry::State::Pending ? "pending" : "delivered");
        o << head << LocalIso8601(e.n.fireTime, zone) << "  " << e.channel << "  " << e.n.title << " | " << e.n.text
          << "\n";
    }
    return o.str();
}

// ---- the service ----------------------------------------------------------------------------
// The schedule's lock is shared with every other process using the same data directory. A
// change takes it and keeps it until the change is written (at the next frame or Flush), so the
// cache is the file's truth while it is held and nobody else's change falls in between.
LocalNotifications::LocalNotifications(const std::string& dataDir, const Clock* clock, Poster poster, System* log,
                                       Say say)
    : path_(files::Join(dataDir, "notifications.txt")),
      lockPath_(files::Join(dataDir, "notifications.lock")),
      clock_(clock),
      poster_(std::move(poster)),
      log_(log),
      say_(std::move(say)) {
    // Without blocking and without following a link: a FIFO or a link there is no lock of ours.
    lockFd_ = open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY, 0600);
    // Asks the opened descriptor, not the path, so the answer is about the very file that would be
    // locked. Without a usable lock file lockFd_ stays -1, and TakeLock then lets changes go ahead
    // unlocked.
    if (struct stat st {}; lockFd_ >= 0 && (fstat(lockFd_, &st) != 0 || !S_ISREG(st.st_mode))) {
        close(lockFd_);
        lockFd_ = -1;
        error_ = "cannot use " + lockPath_ + ": it is " + files::KindOf(lockPath_) + ", not a regular file";
        Log(error_);
    } else if (lockFd_ < 0) {
        error_ = "cannot open " + lockPath_ + ": " + std::strerror(errno);
        Log(error_);
    }
    Begin();
    Flush();
}

LocalNotifications::~LocalNotifications() {
    Flush();
    Reap(false);
    if (lockFd_ >= 0) close(lockFd_);
}

void LocalNotifications::Log(const std::string& message) {
    if (log_) log_->DebugLog(System::Level::Warning, "notifications: " + message);
}

void LocalNotifications::Tell(const std::string& message) {
    Log(message);
    if (say_ && !(log_ && log_->echo)) say_(message);
}

// True when the schedule may be changed and written. False leaves the changes in memory, and Flush
// asks again later. The lock is tied to the opened file, so two service objects in one process
// exclude each other as well.
bool LocalNotifications::TakeLock() {
    if (lockFd_ < 0) return true;  // none to take: said once when it could not be opened
    if (flock(lockFd_, LOCK_EX | LOCK_NB) == 0) {
        stuck_ = false;
        return true;
    }
    // Another process holds it: it changes the schedule within moments. Waited for a bounded time,
    // a quit request ending the wait; a holder that keeps it longer is not waited for again until
    // the lock has been free once (the changes wait in memory, written once it is ours).
    if (stuck_) return false;
    const auto start = std::chrono::steady_clock::now();
    bool said = false;
    while (flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (quit::Requested() || waited >= kLockWaitSeconds) {
            stuck_ = true;
            const std::string why = lockPath_ + " is held by another process; the schedule's changes wait until it is free";
            if (why != error_) Tell(why);
            error_ = why;
            return false;
        }
        if (!said && waited >= 0.5) {
            said = true;
            Tell("waiting for " + lockPath_ + ", held by another process (at most " +
                 std::to_string(static_cast<int>(kLockWaitSeconds)) + " s)");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    stuck_ = false;
    return true;
}

// Opens a change and may be called repeatedly: while the lock is held it returns at once, so the
// changes of a frame share one lock and one write. The caller does not get the lock released here;
// that is left to Flush.
void LocalNotifications::Begin() {
    if (held_) return;
    held_ = TakeLock();
    // Without the lock the file is still read (it is only ever replaced whole), never written.
    if (held_ || !dirty_) Refresh();
}

void LocalNotifications::Flush() {
    if (!held_ && dirty_) held_ = TakeLock();
    if (held_ && dirty_) {
        Save();
        // Cleared after a failed write too: Save then marks the stamp unsaved, Refresh leaves the
        // cache alone, and the next change writes the whole schedule again.
        dirty_ = false;
    }
    // Released only after the write, so another process that takes the lock next reads the
    // finished file.
    if (held_ && lockFd_ >= 0) flock(lockFd_, LOCK_UN);
    held_ = false;
}

void LocalNotifications::NextDue() {
    // With nothing pending the time stays at the largest value, so no real clock reading reaches
    // it. Whatever changes the entries has to call this afterwards, or Pump misses a notification
    // that is due earlier.
    nextDue_ = DateTime{INT64_MAX};
    for (auto& e : cache_.entries)
        if (e.state == ScheduleEntry::State::Pending && e.n.fireTime < nextDue_) nextDue_ = e.n.fireTime;
}

void LocalNotifications::Refresh() {
    // A schedule this process could not write stays as it knows it.
    if (stamp_ == "unsaved") return;
    // Taken before the file is read: a replacement that lands during the read then differs from
    // the stored stamp and is read next time.
    std::string now = Stamp(path_);
    if (now == stamp_) return;
    if (now == "none") {
        cache_ = Schedule{};  // nobody wrote a schedule yet (or it was removed)
        stamp_ = now;
    } else {
        std::string text;
        bool tooBig = false;
        if (!ReadWhole(path_, text, tooBig)) {
            // Asked again every frame it might have changed: said once while it stays so.
            std::string why = "cannot read " + path_ + ": " + std::strerror(errno);
            if (why != error_) Log(why);
            error_ = std::move(why);
            return;
        }
        int skipped = 0;
        cache_ = tooBig ? Schedule{} : ParseSchedule(text, &skipped);
        stamp_ = now;
        if (tooBig || skipped > 0) {
            // Keep what did not read for whoever wants to look, and go on with what did.
            std::string aside = path_ + ".bad";
            error_ = tooBig ? path_ + " is too large to be a schedule; kept as " + aside
                            : std::to_string(skipped) + " unreadable lines in " + path_ + "; kept as " + aside;
            Log(error_);
            // Replaces an earlier .bad file. Save then writes what could be read, so the same
            // lines are not reported again; for a file that is too large this is an empty
            // schedule.
            std::rename(path_.c_str(), aside.c_str());
            Save();
        }
    }
    NextDue();
}

bool LocalNotifications::Save() {
    NextDue();
    // A reader (or a restart after a kill) sees the old schedule or the new one, never part of one.
    std::string why;
    if (!files::WriteFileReplace(path_, FormatSchedule(cache_), &why, 0600)) {
        error_ = "cannot write " + path_ + ": " + why;
        Log(error_);
        stamp_ = "unsaved";
        return false;
    }
    stamp_ = Stamp(path_);
    return true;
}

void LocalNotifications::RegisterChannel(const NotificationChannel& channel) {
    Begin();
    for (auto& c : cache_.channels) {
        if (c.id != channel.id) continue;
        if (c.name == channel.name && c.description == channel.description && c.importance == channel.importance)
            return;  // already known as it is: no rewrite at every start
        c = channel;
        dirty_ = true;
        return;
    }
    cache_.channels.push_back(channel);
    dirty_ = true;
}

std::unique_ptr<NotificationPermissionRequest> LocalNotifications::CreatePermissionRequest() {
    // The desktop has no prompt: posting is allowed from the start.
    return std::make_unique<ImmediatePermission>();
}

NotificationStatus LocalNotifications::CheckScheduledNotificationStatus(int32_t id) {
    // Delivers first, so that a notification whose time has just come answers Delivered and not
    // Scheduled.
    if (clock_) DeliverDue(clock_->UtcNow());
    Begin();
    const ScheduleEntry* e = cache_.Find(id);
    if (!e) return NotificationStatus::Unknown;
    return e->state == ScheduleEntry::State::Pending ? NotificationStatus::Scheduled : NotificationStatus::Delivered;
}

// Removes a delivered entry as well as a pending one, after which its status is Unknown. An id
// that is not there leaves the schedule unchanged, so it causes no write.
void LocalNotifications::CancelNotification(int32_t id) {
    Begin();
    auto& v = cache_.entries;
    auto it = std::find_if(v.begin(), v.end(), [&](auto& e) { return e.id == id; });
    if (it == v.end()) return;
    v.erase(it);
    dirty_ = true;
    NextDue();
}

void LocalNotifications::Put(int32_t id, const Notification& n, const std::string& channelId) {
    // What is already due goes out before the entry under the same id is overwritten. DeliverDue
    // may end with the lock released, so Begin has to follow it.
    if (clock_) DeliverDue(clock_->UtcNow());
    Begin();
    ScheduleEntry e;
    e.id = id;
    e.channel = channelId;
    e.n = n;
    // Handed over already due: it counts as delivered, but it is not posted (it would be late,
    // and the same greeting rescheduled at every pause would pop up every time).
    if (clock_ && n.fireTime <= clock_->UtcNow()) e.state = ScheduleEntry::State::Delivered;
    if (ScheduleEntry* old = cache_.Find(id)) {
        *old = std::move(e);
    } else {
        auto& v = cache_.entries;
        // Keeps the ids ascending: 7 goes before 9 in 2, 5, 9. No equal id exists here, as Find
        // came back empty.
        v.insert(std::lower_bound(v.begin(), v.end(), id, [](auto& a, int32_t b) { return a.id < b; }), std::move(e));
    }
    dirty_ = true;
    NextDue();
}

void LocalNotifications::UpdateScheduledNotification(int32_t id, const Notification& n, const std::string& channelId) {
    Put(id, n, channelId);
}

void LocalNotifications::SendNotification(const Notification& n, const std::string& channelId, int32_t id) {
    Put(id, n, channelId);
}

std::optional<DateTime> LocalNotifications::FireTimeOf(int32_t id) {
    Begin();
    const ScheduleEntry* e = cache_.Find(id);
    if (!e) return std::nullopt;
    return e->n.fireTime;
}

// Marks what is due as delivered, writes that, then posts it. Returns how many the poster
// accepted; a refused one stays recorded as posted and is not tried again.
int LocalNotifications::DeliverDue(DateTime now) {
    // Nothing known to be due, and nobody else changed the file: nothing to do.
    if (now < nextDue_ && (held_ || stamp_ == Stamp(path_))) return 0;
    Begin();
    // Delivered only under the lock, where it is recorded before it is posted; tried again later.
    if (!held_ && lockFd_ >= 0) return 0;
    std::vector<ScheduleEntry> due;
    const DateTime stale = now.AddSeconds(-static_cast<double>(kStaleSeconds));
    bool changed = false;
    for (auto& e : cache_.entries)
        if (e.state == ScheduleEntry::State::Pending && e.n.fireTime <= now) {
            e.state = ScheduleEntry::State::Delivered;
            changed = true;
            // Long overdue, it is news of another day: recorded, not posted.
            e.posted = !(e.n.fireTime < stale);
            if (e.posted) due.push_back(e);
        }
    if (!changed) return 0;
    // Recorded before posting: a kill in between loses a post rather than doubling it.
    dirty_ = true;
    // Gives the lock back as well, so a slow poster does not keep other processes waiting, and
    // through Save moves nextDue_ on.
    Flush();
    int posted = 0;
    for (auto& e : due)
        if (poster_ && poster_(e, cache_.Channel(e.channel))) ++posted;
    return posted;
}

void LocalNotifications::Pump() {
    // The last frame's changes go to the file together, and the lock goes back.
    Flush();
    Reap(false);
    if (clock_) {
        DateTime now = clock_->UtcNow();
        if (now >= nextDue_) DeliverDue(now);
    }
    // DeliverDue can return with the lock still held when a reread shows nothing due; it goes back
    // here.
    Flush();
}

Schedule LocalNotifications::Read() {
    // Only a lock taken by this call is given back; a change already under way keeps its own until
    // it is flushed.
    const bool had = held_;
    Begin();
    Schedule copy = cache_;
    if (!had) Flush();
    return copy;
}

#ifdef __EMSCRIPTEN__
// In the browser: the page's Notification API, while the page is open and the player allowed it.
EM_JS(int, velmora_page_notify, (const char* title, const char* text, const char* icon), {
    if (typeof Notification === "undefined") return 0;
    if (Notification.permission === "default") { Notification.requestPermission().catch(function () {}); return 0; }
    if (Notification.permission !== "granted") return 0;
    try { new Notification(UTF8ToString(title), { body: UTF8ToString(text), icon: UTF8ToString(icon) }); }
    catch (e) { return 0; }
    return 1;
});

// The answer to a permission request comes later, so the notification that triggers the request is
// reported as not posted. Both arguments go unused here, and the icon is the same for every
// notification.
LocalNotifications::Poster LocalNotifications::DesktopPoster(const std::string&, const std::string&) {
    return [](const ScheduleEntry& e, const NotificationChannel* ch) {
        if (ch && ch->importance == NotificationImportance::None) return true;
        return velmora_page_notify(e.n.title.c_str(), e.n.text.c_str(), "icon-192.png") != 0;
    };
}
#else
// The callback keeps its own copies of both strings, as it runs long after this call. True from it
// means that notify-send was started or the channel is silenced, not that the notification was
// shown.
LocalNotifications::Poster LocalNotifications::DesktopPoster(const std::string& appName, const std::string& iconDir) {
    return [appName, iconDir](const ScheduleEntry& e, const NotificationChannel* ch) {
        NotificationImportance imp = ch ? ch->importance : NotificationImportance::Default;
        if (imp == NotificationImportance::None) return true;  // a silenced channel shows nothing
        std::vector<std::string> args = {"notify-send", "--app-name=" + appName,
                                         std::string("--urgency=") +
                                             (imp == NotificationImportance::Low    ? "low"
                                              : imp == NotificationImportance::High ? "critical"
                                                                                    : "normal")};
        // Icon names are resource names, never paths.
        const std::string& icon = e.n.largeIcon.empty() ? e.n.smallIcon : e.n.largeIcon;
        // Neither a dot nor a slash passes, so a name such as ../x cannot lead out of iconDir;
        // that notification goes out without an icon.
        bool plain = !icon.empty() && std::all_of(icon.begin(), icon.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        });
        if (plain) {
            std::string file = files::Join(iconDir, icon + ".png");
            if (access(file.c_str(), R_OK) == 0) args.push_back("--icon=" + file);
        }
        // Ends the options, so a title that begins with a dash is taken as text.
        args.push_back("--");
        args.push_back(e.n.title);
        args.push_back(e.n.text);
        // Points into the strings of args, which therefore must not change until the spawn has
        // returned. No shell is involved, so quotes and dollar signs in a title arrive as they
        // are.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        int rc = posix_spawnp(&pid, "notify-send", &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        if (rc != 0) return false;  // no desktop notification service here
        Children().push_back(pid);
        return true;
    };
}

#endif

// Gives the running notify-send processes time to finish before the caller goes on. Whatever still
// runs when the time is up is left in the list. The steady clock keeps a change of the system time
// from stretching the wait, and with no children it returns at once.
void LocalNotifications::WaitForPosters(double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!Children().empty() && std::chrono::steady_clock::now() < until) {
        Reap(false);
        if (!Children().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
// clang-format on
