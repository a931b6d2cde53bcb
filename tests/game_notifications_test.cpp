// The game's notification schedule, permission task and pause/resume handler, on manual clocks.
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <map>

#include "GameFixture.h"
#include "platform/Notifications.h"
#include "platform/sim/LocalNotifications.h"

namespace {
DateTime Civil(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return *DateTime::FromCivil(y, mo, d, h, mi, s);
}

// A scripted notification service: remembers every call, keeps one entry per id, and answers
// the permission request "not answered yet" for as many checks as told.
struct ScriptedNotifications : Notifications {
    struct Entry {
        Notification n;
        std::string channel;
        NotificationStatus status;
    };
    std::map<int32_t, Entry> entries;
    std::vector<std::string> calls;  // "status 1001", "cancel 1001", "update 1001", "send 1001"
    std::vector<NotificationChannel> channels;
    int undecidedChecks = 0;
    int permissionChecks = 0;

    struct Request : NotificationPermissionRequest {
        ScriptedNotifications* owner;
        explicit Request(ScriptedNotifications* o) : owner(o) {}
        Status GetStatus() const override {
            ++owner->permissionChecks;
            return owner->permissionChecks <= owner->undecidedChecks ? Status::NotDetermined : Status::Denied;
        }
    };
    void RegisterChannel(const NotificationChannel& c) override { channels.push_back(c); }
    std::unique_ptr<NotificationPermissionRequest> CreatePermissionRequest() override {
        calls.push_back("permission");
        return std::make_unique<Request>(this);
    }
    NotificationStatus CheckScheduledNotificationStatus(int32_t id) override {
        calls.push_back("status " + std::to_string(id));
        auto it = entries.find(id);
        return it == entries.end() ? NotificationStatus::Unknown : it->second.status;
    }
    void CancelNotification(int32_t id) override {
        calls.push_back("cancel " + std::to_string(id));
        entries.erase(id);
    }
    void UpdateScheduledNotification(int32_t id, const Notification& n, const std::string& ch) override {
        calls.push_back("update " + std::to_string(id));
        entries[id] = {n, ch, NotificationStatus::Scheduled};
    }
    void SendNotification(const Notification& n, const std::string& ch, int32_t id) override {
        calls.push_back("send " + std::to_string(id));
        entries[id] = {n, ch, NotificationStatus::Scheduled};
    }
    std::vector<std::string> CallsFor(int32_t id) const {
        std::vector<std::string> out;
        for (auto& c : calls)
            if (c.size() > 1 && c.substr(c.find(' ') + 1) == std::to_string(id)) out.push_back(c);
        return out;
    }
    void Deliver(int32_t id) { entries[id].status = NotificationStatus::Delivered; }
};

// Hands out the hours it is given for the notification draw (12 to 20) and the lowest value
// for every other draw.
struct ScriptedRandom : Random {
    std::deque<int32_t> hours;
    int32_t Range(int32_t lo, int32_t hi) override {
        if (lo == 12 && hi == 21 && !hours.empty()) {
            int32_t h = hours.front();
            hours.pop_front();
            return h;
        }
        return lo;
    }
};

struct NotifyFixture : GameFixture {
    ScriptedNotifications svc;
    ScriptedRandom random;
    Random* rng = &random;
    Notifications* service = &svc;

    // Starts the game at UTC `now` in `zone`, every notification hour `hour` unless told otherwise.
    void LaunchAt(DateTime now, std::shared_ptr<const TimeZone> zone = TimeZone::Fixed(0), int hour = 15) {
        game = nullptr;
        tp.reset();
        tp = std::make_unique<TestPlatform>(ScreenInfo{}, &store);
        tp->clock.SetUtc(now);
        tp->clock.SetZone(std::move(zone));
        tp->p.notifications = service;
        tp->p.random = rng;
        random.hours.assign(13, hour);
        game = BuildGameScene(tp->scene, &tp->resources);
        tp->Frame();
    }
    DateTime FireOf(int32_t id) { return svc.entries.at(id).n.fireTime; }
};
}  // namespace

TEST_F(NotifyFixture, ChannelAtCreationThenPermissionAndTheWholeSetAtTheFirstFrame) {
    svc.undecidedChecks = 3;
    LaunchAt(Civil(2027, 5, 1, 9));
    ASSERT_EQ(svc.channels.size(), 1u);
    const NotificationChannel& c = svc.channels[0];
    EXPECT_EQ(c.id, "default_channel");
    EXPECT_EQ(c.name, "Default Channel");
    EXPECT_EQ(c.description, "Generic notifications");
    EXPECT_EQ(c.importance, NotificationImportance::Default);
    EXPECT_FALSE(c.canShowBadge || c.enableLights || c.enableVibration || c.canBypassDnd);
    EXPECT_EQ(c.lockScreenVisibility, LockScreenVisibility::Private);
    // The permission request comes first, and the schedule does not wait for its answer.
    ASSERT_FALSE(svc.calls.empty());
    EXPECT_EQ(svc.calls[0], "permission");
    std::vector<int32_t> ids;
    for (auto& [id, e] : svc.entries) ids.push_back(id);
    // 2024's dated rows lie in the past; 101 and 102 wait for the first bonuses (10 min, 1 h).
    EXPECT_EQ(ids,
              (std::vector<int32_t>{101, 102, 201, 202, 203, 204, 205, 206, 1001, 1002, 1003, 1004, 1005, 1006, 1007}));
    for (auto& [id, e] : svc.entries) {
        EXPECT_EQ(e.channel, "default_channel");
        EXPECT_EQ(e.n.smallIcon, "icon_0");
        EXPECT_EQ(e.n.largeIcon, "icon_1");
    }
    EXPECT_EQ(svc.entries.at(1007).n.text, "We hope your Christmas🎁 be lucky with 🔆VELMORA! ");
    // The task asks once a frame while the user has not answered, then ends.
    EXPECT_LE(svc.permissionChecks, 2);
    Step(0.1);
    EXPECT_EQ(svc.permissionChecks, 4);
    Step(0.1);
    EXPECT_EQ(svc.permissionChecks, 4);
}

TEST_F(NotifyFixture, YearlyRowsOnTheirNextDatesAtTheDrawnHour) {
    struct Case {
        const char* why;
        DateTime now;
        int32_t id;
        DateTime fire;
    } cases[] = {
        {"December 31 moves New Year to next year", Civil(2027, 12, 31, 10), 1001, Civil(2028, 1, 1, 15)},
        {"the year's own holiday still ahead", Civil(2027, 12, 31, 10), 1005, Civil(2028, 10, 31, 15)},
        {"a holiday later this year", Civil(2027, 5, 1, 9), 1004, Civil(2027, 7, 4, 15)},
        {"a holiday passed this year", Civil(2027, 5, 1, 9), 1003, Civil(2028, 3, 17, 15)},
        {"a holiday today keeps today, though its hour has passed", Civil(2027, 12, 25, 21), 1007,
         Civil(2027, 12, 25, 15)},
        {"a holiday today before its hour", Civil(2027, 12, 25, 8), 1007, Civil(2027, 12, 25, 15)},
        {"Christmas Eve the day after", Civil(2027, 12, 25, 8), 1006, Civil(2028, 12, 24, 15)},
    };
    for (auto& c : cases) {
        svc = ScriptedNotifications{};
        LaunchAt(c.now);
        ASSERT_TRUE(svc.entries.count(c.id)) << c.why;
        EXPECT_EQ(FireOf(c.id), c.fire) << c.why;
    }
}

TEST_F(NotifyFixture, HoursAreDrawnFrom12To20ThroughTheGamesRandom) {
    LaunchAt(Civil(2027, 5, 1, 9), TimeZone::Fixed(0), 12);
    EXPECT_EQ(FireOf(1004), Civil(2027, 7, 4, 12));
    random.hours = {20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20};
    game->OnBackground(true);
    EXPECT_EQ(FireOf(1004), Civil(2027, 7, 4, 20));
    // A draw for every date row, the dated 2024 rows included: thirteen.
    random.hours = {12, 13, 14, 15, 16, 17, 18, 19, 20, 12, 13, 14, 15, 16};
    game->OnBackground(true);
    EXPECT_EQ(random.hours.size(), 1u);
    EXPECT_EQ(FireOf(1007), Civil(2027, 12, 25, 18));
}

TEST_F(NotifyFixture, DatedRowsInThePastScheduleNothingButCancelADeliveredOne) {
    LaunchAt(Civil(2027, 5, 1, 9));
    EXPECT_EQ(svc.CallsFor(2401), std::vector<std::string>{"status 2401"});
    svc.calls.clear();
    svc.Deliver(2402);
    game->OnBackground(true);
    EXPECT_EQ(svc.CallsFor(2402), (std::vector<std::string>{"status 2402", "cancel 2402"}));
    EXPECT_FALSE(svc.entries.count(2402));
    // A dated row of a day still ahead is scheduled like any other, today's too.
    random.hours = {15, 12, 20};
    game->SendNotification(2499, std::string("2027-06-01"), "t", "m");
    EXPECT_EQ(FireOf(2499), Civil(2027, 6, 1, 15));
    game->SendNotification(2497, std::string("2027-05-01"), "t", "m");
    EXPECT_EQ(FireOf(2497), Civil(2027, 5, 1, 12));
    // Yesterday, even at its latest hour: nothing.
    game->SendNotification(2498, std::string("2027-04-30"), "t", "m");
    EXPECT_FALSE(svc.entries.count(2498));
}

TEST_F(NotifyFixture, TwoPausesLeaveOneEntryPerIdWithNewHours) {
    LaunchAt(Civil(2027, 5, 1, 9));
    svc = ScriptedNotifications{};
    random.hours.assign(13, 13);
    game->OnBackground(true);
    auto first = svc.entries;
    random.hours.assign(13, 19);
    svc.calls.clear();
    game->OnBackground(true);
    EXPECT_EQ(svc.entries.size(), first.size());
    for (auto& [id, e] : first) {
        EXPECT_EQ(svc.CallsFor(id),
                  (std::vector<std::string>{"status " + std::to_string(id), "update " + std::to_string(id)}))
            << id;
    }
    EXPECT_EQ(FireOf(1001), Civil(2028, 1, 1, 19));
    EXPECT_EQ(first.at(1001).n.fireTime, Civil(2028, 1, 1, 13));
    // A delivered one is cancelled and sent anew instead of updated.
    svc.Deliver(201);
    svc.calls.clear();
    game->OnBackground(true);
    EXPECT_EQ(svc.CallsFor(201), (std::vector<std::string>{"status 201", "cancel 201", "send 201"}));
}

TEST_F(NotifyFixture, BonusRemindersFollowTheFlagsAndSkipDelaysNotAhead) {
    LaunchAt(Civil(2027, 5, 1, 9));
    const DateTime now = tp->clock.UtcNow();
    // First launch: hourly in 10 minutes, daily in an hour, both truncated to whole seconds.
    EXPECT_EQ(FireOf(101).ticks, now.ticks + (game->player.due(Game::Bonus::Hourly).ticks - now.ticks) /
                                                 DateTime::TicksPerSecond * DateTime::TicksPerSecond);
    EXPECT_LE(FireOf(101), game->player.due(Game::Bonus::Hourly));
    EXPECT_GT(FireOf(101), game->player.due(Game::Bonus::Hourly).AddSeconds(-1));
    EXPECT_EQ(svc.entries.at(102).n.title, "★Daily Free Credits are ready!");

    // The hourly bonus available: no reminder, not even a status check or a cancel.
    game->player.SetDue(Game::Bonus::Hourly, now.AddSeconds(-60));
    game->isHourly = true;
    svc.Deliver(101);
    svc.calls.clear();
    game->OnBackground(true);
    EXPECT_TRUE(svc.CallsFor(101).empty());
    EXPECT_EQ(svc.entries.at(101).status, NotificationStatus::Delivered);

    // Due but its flag still false (the frame has not looked yet): a delay of 0 or less does nothing.
    game->isHourly = false;
    for (int64_t delay : {0LL, -1LL, -86400LL}) {
        svc.calls.clear();
        game->SendNotification(101, delay, "★Time to pick your Hourly Free Credits!", "Play VELMORA!");
        EXPECT_TRUE(svc.calls.empty()) << delay;
    }
    game->OnBackground(true);
    EXPECT_TRUE(svc.CallsFor(101).empty());
    // One second ahead is a reminder.
    game->SendNotification(101, int64_t{1}, "★Time to pick your Hourly Free Credits!", "Play VELMORA!");
    EXPECT_EQ(FireOf(101), tp->clock.UtcNow().AddSeconds(1));
}

TEST_F(NotifyFixture, ResumeFetchesTheCrossPromotionOnlyAfterFourHours) {
    LaunchAt(Civil(2027, 5, 1, 9));
    SecurityPrefs::DeleteKey("banner");
    game->OnBackground(false);  // first resume: stores now, no fetch
    EXPECT_EQ(game->resumeFetches, 0);
    auto stored = DateTime::ParseIso8601(SecurityPrefs::GetString("banner", ""));
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, tp->clock.UtcNow());
    svc.calls.clear();
    tp->clock.ShiftWall(4 * 3600);  // exactly four hours: not yet
    game->OnBackground(false);
    EXPECT_EQ(game->resumeFetches, 0);
    tp->clock.ShiftWall(1);
    game->OnBackground(false);
    EXPECT_EQ(game->resumeFetches, 1);
    EXPECT_TRUE(svc.calls.empty());  // a resume neither cancels nor schedules
    EXPECT_EQ(SecurityPrefs::GetString("banner", ""), stored->ToIso8601());
    // An unreadable stored time counts as none.
    SecurityPrefs::SetString("banner", "yesterday");
    game->OnBackground(false);
    EXPECT_EQ(game->resumeFetches, 1);
    EXPECT_EQ(SecurityPrefs::GetString("banner", ""), tp->clock.UtcNow().ToIso8601());
}

TEST_F(NotifyFixture, DaylightSavingBetweenNowAndTheFireTime) {
    auto berlin = TimeZone::Named("Europe/Berlin");
    ASSERT_TRUE(berlin);
    // 2027-03-26 12:00 in Berlin (winter time); summer time starts on the 28th.
    LaunchAt(Civil(2027, 3, 26, 11), berlin);
    const DateTime now = tp->clock.UtcNow();
    // Reminders count elapsed time: three days later is 13:00 local summer time, not 12:00.
    EXPECT_EQ(FireOf(201), now.AddSeconds(259200));
    EXPECT_EQ(LocalIso8601(FireOf(201), *berlin).substr(19), "+02:00");
    // Holidays fire at the drawn hour on the local wall clock of their day, either side of the change.
    EXPECT_EQ(LocalIso8601(FireOf(1004), *berlin), "2027-07-04T15:00:00+02:00");
    EXPECT_EQ(FireOf(1004), Civil(2027, 7, 4, 13));
    EXPECT_EQ(LocalIso8601(FireOf(1006), *berlin), "2027-12-24T15:00:00+01:00");
    EXPECT_EQ(LocalIso8601(FireOf(1003), *berlin), "2028-03-17T15:00:00+01:00");
}

TEST_F(NotifyFixture, LocalDayDecidesNotTheUtcDay) {
    // 2027-12-31 23:30 UTC is already New Year's Day in Tokyo: the greeting is for today.
    auto tokyo = TimeZone::Named("Asia/Tokyo");
    ASSERT_TRUE(tokyo);
    LaunchAt(Civil(2027, 12, 31, 23, 30), tokyo);
    EXPECT_EQ(LocalIso8601(FireOf(1001), *tokyo), "2028-01-01T15:00:00+09:00");
    // And 2027-01-01 03:00 UTC is still New Year's Eve in New York: next day, not next year.
    svc = ScriptedNotifications{};
    auto ny = TimeZone::Named("America/New_York");
    LaunchAt(Civil(2027, 1, 1, 3), ny);
    EXPECT_EQ(LocalIso8601(FireOf(1001), *ny), "2027-01-01T15:00:00-05:00");
}

TEST_F(NotifyFixture, NoServiceNoTrouble) {
    service = nullptr;
    LaunchAt(Civil(2027, 5, 1, 9));
    game->OnBackground(true);
    game->SendNotification(101, int64_t{60}, "t", "m");
    game->OnBackground(false);
    EXPECT_TRUE(svc.calls.empty());
}

TEST_F(NotifyFixture, HolidayEveningPausesPostNothingWithTheLocalService) {
    // The greeting's hour passed today: handed over, it is delivered without being posted, and
    // pausing again does not post it either.
    std::string dir = ::testing::TempDir() + "velmora_notify_game_" + std::to_string(getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::vector<int32_t> posted;
    ManualClock clock(Civil(2027, 12, 25, 21));
    LocalNotifications local(dir, &clock, [&](const ScheduleEntry& e, const NotificationChannel*) {
        posted.push_back(e.id);
        return true;
    });
    service = &local;
    LaunchAt(Civil(2027, 12, 25, 21));
    clock.SetUtc(tp->clock.UtcNow());
    EXPECT_EQ(local.CheckScheduledNotificationStatus(1007), NotificationStatus::Delivered);
    for (int i = 0; i < 3; ++i) {
        game->OnBackground(true);
        game->OnBackground(false);
        Step(0.1);
        clock.SetUtc(tp->clock.UtcNow());
        local.Pump();
    }
    EXPECT_TRUE(posted.empty());
    auto s = local.Read();
    ASSERT_TRUE(s.Find(1007));
    EXPECT_EQ(s.Find(1007)->state, ScheduleEntry::State::Delivered);
    EXPECT_EQ(s.Find(1001)->state, ScheduleEntry::State::Pending);
    std::filesystem::remove_all(dir);
}

// A whole holiday on the manual clock, the game started at one hour of it and paused every 20
// minutes until midnight: the greeting is posted once, at an hour that was still ahead when it
// was drawn, and a pause never moves or drops one still to come; started after 20:00 it is
// recorded without being posted.
TEST_F(NotifyFixture, AHolidaysGreetingIsPostedOnceWhateverThePausesOfItsDay) {
    const std::string dir = ::testing::TempDir() + "velmora_notify_day_" + std::to_string(getpid());
    auto zone = TimeZone::Fixed(3600);  // local 12:00 is 11:00 UTC
    struct Case {
        int hour, minute;
        bool posted;
    } cases[] = {{0, 0, true},   {8, 30, true}, {11, 59, true}, {12, 0, true},  {13, 30, true},
                 {18, 10, true}, {19, 0, true}, {19, 59, true}, {20, 0, false}, {22, 0, false}};
    for (uint64_t seed : {1u, 7u, 42u}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.hour) + ":" + std::to_string(c.minute) + " seed " + std::to_string(seed));
            std::filesystem::remove_all(dir);
            std::filesystem::create_directories(dir);
            store.DeleteAll();
            SeededRandom seeded(seed);
            rng = &seeded;
            const DateTime start = Civil(2027, 1, 1, c.hour, c.minute).AddSeconds(-3600);
            ManualClock clock(start, zone);
            std::vector<DateTime> posts;
            LocalNotifications local(dir, &clock, [&](const ScheduleEntry& e, const NotificationChannel*) {
                if (e.id == 1001) posts.push_back(clock.UtcNow());
                return true;
            });
            service = &local;
            LaunchAt(start, zone);
            std::optional<DateTime> pending;  // the greeting's time while it is still to come
            auto look = [&] {
                clock.SetUtc(tp->clock.UtcNow());
                local.Pump();
                const Schedule s = local.Read();
                const ScheduleEntry* e = s.Find(1001);
                ASSERT_TRUE(e);
                const DateTime local1001 = zone->ToLocal(e->n.fireTime);
                EXPECT_EQ(local1001.ToIso8601().substr(0, 10), "2027-01-01");
                if (e->state == ScheduleEntry::State::Pending) {
                    EXPECT_GT(e->n.fireTime, clock.UtcNow());
                    if (pending) {
                        EXPECT_EQ(e->n.fireTime, *pending) << "a pause moved it";
                    }
                    pending = e->n.fireTime;
                } else if (pending) {
                    EXPECT_EQ(e->n.fireTime, *pending) << "one still to come was replaced";
                }
            };
            look();
            while (tp->clock.LocalNow() < Civil(2027, 1, 1, 23, 40)) {
                tp->clock.ShiftWall(20 * 60);
                Step(0.05);
                look();
                game->OnBackground(true);
                game->OnBackground(false);
                look();
            }
            ASSERT_EQ(posts.size(), c.posted ? 1u : 0u);
            if (c.posted) {
                ASSERT_TRUE(pending);
                EXPECT_GE(posts[0], *pending);
                EXPECT_LT(posts[0], pending->AddSeconds(20 * 60 + 60));
                const DateTime at = zone->ToLocal(*pending);
                EXPECT_GE(at, Civil(2027, 1, 1, 12));
                EXPECT_LE(at, Civil(2027, 1, 1, 20));
            }
            game = nullptr;
            tp.reset();
            service = &svc;
        }
    }
    rng = &random;
    std::filesystem::remove_all(dir);
}
