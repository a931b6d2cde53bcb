#include <algorithm>
#include <cstdio>

#include "Scripts/Game.h"
#include "Scripts/Translation.h"
#include "platform/Clock.h"
#include "platform/Notifications.h"

// The local-notification schedule: holiday greetings, re-engagement and bonus reminders, all on
// one channel, scheduled again at the first frame and whenever the app goes to the background.

namespace {
constexpr const char* kChannel = "default_channel";

struct DateRow {
    int32_t id;
    const char* date;
    const char* title;
    const char* text;
};
const DateRow kDateRows[] = {
    {1001, "xxxx-01-01", N_("Lucky New Year🎉"), N_("with 🔆VELMORA!")},
    {1002, "xxxx-02-14", N_("Happy Valentine's Day💝!"), N_("Come back & Enjoy 🔆VELMORA!!")},
    {1003, "xxxx-03-17", N_("Happy St. Patrick's Day🍀!"), N_("Come back & Enjoy 🍀VELMORA!")},
    {1004, "xxxx-07-04", N_("🎉Happy 4th of July!"), N_("Play 🔆VELMORA!")},
    {1005, "xxxx-10-31", N_("Happy Halloween🎃!"), N_("🔆VELMORA wishes scary BIG win in this Halloween🎃!")},
    {1006, "xxxx-12-24", N_("Merry Christmas🎄!!"), N_("Let's make a big win with 🔆VELMORA!")},
    {1007, "xxxx-12-25", N_("Merry Christmas🎄!!"), N_("We hope your Christmas🎁 be lucky with 🔆VELMORA! ")},
    {2401, "2024-02-10", N_("Happy Lunar New Year🌙"), N_("with 🔆VELMORA!")},
    {2402, "2024-03-31", N_("Happy Easter🐣!"), N_("Now open and play 🔆VELMORA!")},
    {2403, "2024-05-12", N_("💐Happy Mother's Day!!"), N_("Let's make big luck with 🔆VELMORA! ")},
    {2404, "2024-06-16", N_("👔Happy Father's Day!!"), N_("Your dream will come true with 🔆VELMORA! ")},
    {2405, "2024-11-28", N_("Happy Thanksgiving🎁!"), N_("Come and play 🔆VELMORA!!")},
    {2406, "2024-11-29", N_("Enjoy a successful Black Friday✨ shopping"), N_("with 🔆VELMORA!")},
};

struct DelayRow {
    int32_t id;
    int64_t delay;
    const char* title;
    const char* text;
};
const DelayRow kDelayRows[] = {
    {201, 259200, N_("Come back to 🔆VELMORA and Reveal Pharaoh's Secret!"), N_("Tap to play 🔆VELMORA!")},
    {202, 604800, N_("You're missing FREE CREDITS and a chance of BIG WIN!"), N_("Tap to play 🔆VELMORA!")},
    {203, 1296000, N_("Let's enjoy lucky Pyramid and Pharaoh with 🔆VELMORA!!!"), N_("Tap to play 🔆VELMORA!")},
    {204, 2592000, N_("🔆VELMORA is waiting for your BIG WIN💰💰!!"), N_("Tap to play 🔆VELMORA!")},
    {205, 5184000, N_("Just SPIN🍒 and get REWARDS on 🔆VELMORA!!!"), N_("Tap to play 🔆VELMORA!")},
    {206, 7776000, N_("Come & check your LEADERBOARD RANK now! FREE CREDITS are ready!"), N_("Tap to play 🔆VELMORA!")},
};

// The reminders of a bonus waiting, by Game::Bonus.
const DelayRow kBonusRows[] = {
    {101, 0, N_("★Time to pick your Hourly Free Credits!"), N_("Play VELMORA!")},
    {102, 0, N_("★Daily Free Credits are ready!"), N_("Play VELMORA!")},
};

struct Civil {
    int y, m, d;
};
Civil CivilOf(DateTime t) {
    Civil c{1, 1, 1};
    std::sscanf(t.ToIso8601().c_str(), "%d-%d-%d", &c.y, &c.m, &c.d);
    return c;
}
int DayOfYear(DateTime t) {
    Civil c = CivilOf(t);
    auto jan1 = DateTime::FromCivil(c.y, 1, 1, 0, 0, 0);
    auto day = DateTime::FromCivil(c.y, c.m, c.d, 0, 0, 0);
    if (!jan1 || !day) return 1;
    return static_cast<int>((day->ticks - jan1->ticks) / (86400LL * DateTime::TicksPerSecond)) + 1;
}

// Whole seconds from now until `target`, truncated toward zero.
int64_t SecondsUntil(DateTime target, DateTime now) { return (target.ticks - now.ticks) / DateTime::TicksPerSecond; }

// The service's status, cancelling a delivered notification so it can be posted anew.
NotificationStatus StatusCancellingDelivered(Notifications& svc, int32_t id) {
    NotificationStatus status = svc.CheckScheduledNotificationStatus(id);
    if (status == NotificationStatus::Delivered) svc.CancelNotification(id);
    return status;
}

void Hand(Notifications& svc, NotificationStatus status, int32_t id, const std::string& title,
          const std::string& message, DateTime fire) {
    Notification n;
    n.title = title;
    n.text = message;
    n.smallIcon = "icon_0";
    n.largeIcon = "icon_1";
    n.fireTime = fire;
    if (status == NotificationStatus::Scheduled) svc.UpdateScheduledNotification(id, n, kChannel);
    else svc.SendNotification(n, kChannel, id);
}
}  // namespace

void Game::RegisterNotificationChannel() {
    Notifications* svc = CurrentPlatform().notifications;
    if (!svc) return;
    NotificationChannel c;
    c.id = kChannel;
    c.name = Tr("Default Channel");
    c.importance = NotificationImportance::Default;
    c.description = Tr("Generic notifications");
    svc->RegisterChannel(c);
}

Task Game::RequestNotificationPermission() {
    Notifications* svc = CurrentPlatform().notifications;
    if (!svc) co_return;
    auto request = svc->CreatePermissionRequest();
    // The answer is not used: the schedule goes ahead either way.
    while (request && request->GetStatus() == NotificationPermissionRequest::Status::NotDetermined)
        co_await NextFrame{};
}

void Game::SendNotifications() {
    for (const DateRow& r : kDateRows) SendNotification(r.id, std::string(r.date), Tr(r.title), Tr(r.text));
    for (const DelayRow& r : kDelayRows) SendNotification(r.id, r.delay, Tr(r.title), Tr(r.text));
    DateTime now = UtcNow();
    if (!isHourly) RemindOfBonus(Bonus::Hourly, player.due(Bonus::Hourly), now);
    if (!isDaily) RemindOfBonus(Bonus::Daily, player.due(Bonus::Daily), now);
}

void Game::RemindOfBonus(Bonus which, DateTime due, DateTime now) {
    const DelayRow& r = kBonusRows[static_cast<size_t>(which)];
    SendNotification(r.id, SecondsUntil(due, now), Tr(r.title), Tr(r.text));
}

void Game::SendNotification(int32_t id, const std::string& fireDate, const std::string& title,
                            const std::string& message) {
    Notifications* svc = CurrentPlatform().notifications;
    const Clock* clock = CurrentPlatform().clock;
    if (!svc || !clock) return;
    const DateTime localNow = clock->LocalNow();
    std::string date = fireDate;
    const size_t yearly = date.find("xxxx");
    if (yearly != std::string::npos) {
        char year[8];
        std::snprintf(year, sizeof year, "%04d", CivilOf(localNow).y);
        date.replace(yearly, 4, year);
    }
    int y = 0, m = 0, d = 0;
    char tail = 0;
    if (std::sscanf(date.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3) return;
    auto midnight = DateTime::FromCivil(y, m, d, 0, 0, 0);
    if (!midnight) return;
    const Civil today = CivilOf(localNow);
    const bool itsDay = today.y == y && today.m == m && today.d == d;
    const NotificationStatus status = svc->CheckScheduledNotificationStatus(id);
    // What the service holds for the id, asked before a delivered one is cancelled.
    std::optional<DateTime> held;
    if (itsDay && status != NotificationStatus::Unknown) held = svc->FireTimeOf(id);
    if (status == NotificationStatus::Delivered) svc->CancelNotification(id);
    if (held) {
        // On its day the greeting the service holds for today keeps its time: one still to come
        // is not moved (perhaps behind us), one already delivered is not posted again.
        const Civil heldDay = CivilOf(clock->Zone().ToLocal(*held));
        if (heldDay.y == y && heldDay.m == m && heldDay.d == d) {
            Hand(*svc, status, id, title, message, *held);
            return;
        }
    }
    // On its day, only an hour still ahead (while there is one, 20:00 at the latest).
    int lo = 12;
    if (itsDay) {
        const int64_t sinceMidnight = (localNow.ticks - midnight->ticks) / DateTime::TicksPerSecond;
        lo = std::max<int>(lo, static_cast<int>(sinceMidnight / 3600) + 1);
        if (lo > 20) lo = 12;
    }
    const int h = Rng().Range(lo, 21);
    DateTime fire = midnight->AddSeconds(h * 3600.0);
    if (yearly != std::string::npos) {
        // A holiday already behind us this year moves to next year; today's keeps today.
        if (DayOfYear(fire) < DayOfYear(localNow)) {
            auto next = DateTime::FromCivil(y + 1, m, d, h, 0, 0);
            if (!next) next = DateTime::FromCivil(y + 1, m, d - 1, h, 0, 0);  // February 29
            if (next) fire = *next;
        }
    } else if (fire < localNow) {
        return;
    }
    // The fire time is a local reading; the service wants the moment it names.
    Hand(*svc, status, id, title, message, clock->Zone().ToUtc(fire));
}

void Game::SendNotification(int32_t id, int64_t delaySecond, const std::string& title, const std::string& message) {
    if (delaySecond <= 0) return;
    Notifications* svc = CurrentPlatform().notifications;
    const Clock* clock = CurrentPlatform().clock;
    if (!svc || !clock) return;
    NotificationStatus status = StatusCancellingDelivered(*svc, id);
    // Counted in elapsed seconds from now, so a daylight-saving change on the way does not move
    // the reminder by an hour; the latest moment the calendar holds caps absurd delays.
    const DateTime now = clock->UtcNow();
    const int64_t last = DateTime::FromCivil(9999, 12, 31, 23, 59, 59)->ticks;
    DateTime fire = delaySecond >= (last - now.ticks) / DateTime::TicksPerSecond
                        ? DateTime{last}
                        : DateTime{now.ticks + delaySecond * DateTime::TicksPerSecond};
    Hand(*svc, status, id, title, message, fire);
}

void Game::OnBackground(bool paused) {
    if (paused) {
        SendNotifications();
        return;
    }
    const DateTime now = UtcNow();
    // Never shown (or unreadable): counted from this first resume.
    if (player.BannerShownSince(now).AddSeconds(4 * 3600) < now) {
        ++resumeFetches;
        StartTask(WWWBannerInfo());
    }
}
