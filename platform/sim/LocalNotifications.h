#pragma once
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/FrameService.h"
#include "platform/Notifications.h"

class Clock;
class System;
class TimeZone;

// One notification of the schedule file.
struct ScheduleEntry {
    enum class State { Pending, Delivered };
    int32_t id = 0;
    State state = State::Pending;
    // Delivered and handed to the desktop. A notification whose fire time had already passed when
    // it was handed over is delivered without being posted, so rescheduling a greeting on its own
    // day does not post it again at every pause.
    bool posted = false;
    std::string channel;
    Notification n;
};

// Everything the local service keeps: the channels and one entry per id, ordered by id.
struct Schedule {
    std::vector<NotificationChannel> channels;
    std::vector<ScheduleEntry> entries;
    const ScheduleEntry* Find(int32_t id) const;
    ScheduleEntry* Find(int32_t id);
    const NotificationChannel* Channel(const std::string& id) const;
};

// The schedule file: a header line, then one tab-separated line per channel and per
// notification (texts escaped). ParseSchedule never fails: a file with another header reads as
// empty, and a line that does not read (or repeats an id) is left out and counted in `skipped`.
std::string FormatSchedule(const Schedule& s);
Schedule ParseSchedule(const std::string& text, int* skipped = nullptr);

// The schedule as the game's tools print it: a table, or a JSON array with fire times as local
// ISO 8601 readings with their UTC offset in `zone`.
std::string ListSchedule(const Schedule& s, const TimeZone& zone, bool json);
std::string LocalIso8601(DateTime utc, const TimeZone& zone);

// The local-notification service of the desktop: the schedule lives in `notifications.txt` in
// the data directory. Changes of one frame are written together at the start of the next (Pump)
// or by Flush, atomically and under a lock held from the first change until then, so the game and
// a `--notify-due` run never undo each other's work. Due entries become delivered and are posted
// to the desktop by `poster`.
class LocalNotifications : public Notifications, public FrameService {
public:
    // Posts one delivered notification; false when the desktop could not take it.
    using Poster = std::function<bool(const ScheduleEntry&, const NotificationChannel*)>;
    static constexpr int64_t kStaleSeconds = 86400;
    static constexpr double kLockWaitSeconds = 3;

    // `say` tells the program's user about a wait for the lock (besides the debug log).
    using Say = std::function<void(const std::string&)>;
    LocalNotifications(const std::string& dataDir, const Clock* clock, Poster poster, System* log = nullptr,
                       Say say = nullptr);
    ~LocalNotifications() override;

    void RegisterChannel(const NotificationChannel& channel) override;
    std::unique_ptr<NotificationPermissionRequest> CreatePermissionRequest() override;
    NotificationStatus CheckScheduledNotificationStatus(int32_t id) override;
    void CancelNotification(int32_t id) override;
    void UpdateScheduledNotification(int32_t id, const Notification& n, const std::string& channelId) override;
    void SendNotification(const Notification& n, const std::string& channelId, int32_t id) override;
    std::optional<DateTime> FireTimeOf(int32_t id) override;

    // Delivers what is due by the clock's UTC now.
    void Pump() override;
    // Marks every pending entry due at `now` delivered, saves, then posts them; returns how many
    // were posted. One more than kStaleSeconds overdue (the device was off, nothing ran) is recorded
    // delivered without being posted: a year's reminders must not all pop up at once.
    int DeliverDue(DateTime now);
    // Writes what changed and lets go of the lock (the session calls it when the app pauses; the
    // destructor does too).
    void Flush();
    // The schedule as this service holds it (the file's, as of the lock).
    Schedule Read();
    const std::string& path() const { return path_; }
    // The last problem with the file ("" when none).
    const std::string& error() const { return error_; }

    // Posts through `notify-send` (started directly, no shell) with the icons found in
    // `iconDir` as NAME.png; where the desktop has no such program nothing is posted.
    static Poster DesktopPoster(const std::string& appName, const std::string& iconDir);
    // Waits up to `seconds` for the posting programs started by DesktopPoster to end.
    static void WaitForPosters(double seconds);

private:
    // The lock, waited for at most kLockWaitSeconds; false while another process keeps it.
    bool TakeLock();
    void Begin();
    void NextDue();
    void Refresh();
    bool Save();
    void Put(int32_t id, const Notification& n, const std::string& channelId);
    void Log(const std::string& message);
    void Tell(const std::string& message);

    std::string path_, lockPath_;
    const Clock* clock_;
    Poster poster_;
    System* log_;
    Say say_;
    Schedule cache_;
    std::string stamp_;  // identity of the file cache_ was read from or written to
    DateTime nextDue_{INT64_MAX};
    std::string error_;
    int lockFd_ = -1;
    bool held_ = false;   // the lock is ours
    bool stuck_ = false;  // the last wait for it ran out
    bool dirty_ = false;  // the cache has changes the file lacks
};
