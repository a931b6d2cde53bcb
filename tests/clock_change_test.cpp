// The device's clock moved under the game: back a day, forward a year, across a daylight-saving
// change, into another time zone; while the game runs and between two runs. The game keeps
// playing, every bonus waits at most its own period and is available exactly when its time has
// come, and every notification it schedules fires at a sane moment.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <tuple>

#include "Scripts/Game.h"
#include "Scripts/GameScene.h"
#include "Scripts/SecurityPrefs.h"
#include "TestPlatform.h"
#include "platform/sim/LocalNotifications.h"

namespace {
constexpr double kDay = 86400;
DateTime Utc(int y, int mo, int d, int h = 0, int mi = 0) { return *DateTime::FromCivil(y, mo, d, h, mi, 0); }
double SecondsBetween(DateTime a, DateTime b) {
    return static_cast<double>(b.ticks - a.ticks) / DateTime::TicksPerSecond;
}

struct ClockRig : ::testing::Test {
    MemoryPreferenceStore store;  // survives relaunches
    std::string dir;
    std::unique_ptr<TestPlatform> tp;
    std::unique_ptr<LocalNotifications> notes;
    Game* game = nullptr;

    void SetUp() override {
        dir = ::testing::TempDir() + "velmora_clock_" + std::to_string(getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        Quit();
        std::filesystem::remove_all(dir);
    }
    void Quit() {
        game = nullptr;
        tp.reset();
        notes.reset();
    }
    void Launch(DateTime utc, const std::string& zone) {
        Quit();
        tp = std::make_unique<TestPlatform>(ScreenInfo{}, &store);
        tp->clock.SetUtc(utc);
        SetZone(zone);
        notes = std::make_unique<LocalNotifications>(dir, &tp->clock,
                                                     [](const ScheduleEntry&, const NotificationChannel*) {
                                                         return true;
                                                     });
        tp->p.notifications = notes.get();
        tp->p.services.push_back(notes.get());
        game = BuildGameScene(tp->scene, &tp->resources);
        tp->Frame();
    }
    void SetZone(const std::string& name) {
        auto z = TimeZone::Named(name);
        ASSERT_TRUE(z) << name;
        tp->clock.SetZone(z);
    }

    // What must hold whatever the clock did.
    void CheckSane(const std::string& when) {
        SCOPED_TRACE(when);
        const DateTime now = tp->clock.UtcNow();
        game->ClampBonusTimes();
        EXPECT_LE(SecondsBetween(now, game->player.due(Game::Bonus::Hourly)), 3600);
        EXPECT_LE(SecondsBetween(now, game->player.due(Game::Bonus::Daily)), kDay);
        EXPECT_LE(SecondsBetween(now, game->player.due(Game::Bonus::Video)), 300);

        // The schedule written when the game goes to the background.
        game->OnBackground(true);
        int pending = 0;
        for (const ScheduleEntry& e : notes->Read().entries) {
            if (e.state != ScheduleEntry::State::Pending) continue;
            ++pending;
            const double in = SecondsBetween(now, e.n.fireTime);
            SCOPED_TRACE("notification " + std::to_string(e.id) + " in " + std::to_string(in) + " s");
            if (e.id == 101) EXPECT_TRUE(in > 0 && in <= 3600);
            else if (e.id == 102) EXPECT_TRUE(in > 0 && in <= kDay);
            else if (e.id >= 201 && e.id <= 206) EXPECT_TRUE(in > 0 && in <= 90 * kDay + 1);
            else EXPECT_TRUE(in > -kDay && in <= 367 * kDay);  // a greeting: today's may have passed
        }
        EXPECT_GE(pending, 6 + 7);  // the re-engagement reminders and the yearly greetings at least
        game->OnBackground(false);

        // A spin still plays and is counted.
        const int32_t spins = game->player.spinCount();
        game->StartSpin();
        for (int i = 0; i < 60 * 30 && game->isSpinning; ++i) tp->Frame();
        EXPECT_FALSE(game->isSpinning);
        EXPECT_EQ(game->player.spinCount(), spins + 1);

        // The popup offers a bonus exactly when its time has come.
        const DateTime at = tp->clock.UtcNow();
        game->ShowFreeCredits();
        EXPECT_EQ(game->isHourly, game->player.due(Game::Bonus::Hourly) <= at);
        EXPECT_EQ(game->isDaily, game->player.due(Game::Bonus::Daily) <= at);
        EXPECT_EQ(game->isVideo, game->player.due(Game::Bonus::Video) <= at);
        tp->Run(1);
    }
};

struct Change {
    const char* what;
    DateTime start;
    const char* zone;
    void (*apply)(ClockRig& rig);
};

const Change kChanges[] = {
    {"back a day", Utc(2027, 6, 1, 12), "Europe/Berlin", [](ClockRig& r) { r.tp->clock.ShiftWall(-kDay); }},
    {"forward a year", Utc(2027, 6, 1, 12), "Europe/Berlin", [](ClockRig& r) { r.tp->clock.ShiftWall(365 * kDay); }},
    // Spring forward in Berlin at 01:00 UTC, autumn back at 01:00 UTC: two hours of play across each.
    {"spring forward", Utc(2027, 3, 28, 0, 10), "Europe/Berlin", [](ClockRig& r) { r.tp->Run(2 * 3600, 1.0f); }},
    {"autumn back", Utc(2027, 10, 31, 0, 10), "Europe/Berlin", [](ClockRig& r) { r.tp->Run(2 * 3600, 1.0f); }},
    {"to a zone 14 hours east", Utc(2027, 12, 31, 11, 30), "America/New_York",
     [](ClockRig& r) { r.SetZone("Pacific/Kiritimati"); }},
    {"to a zone 11 hours west", Utc(2027, 12, 31, 11, 30), "Pacific/Kiritimati",
     [](ClockRig& r) { r.SetZone("Pacific/Pago_Pago"); }},
};
}  // namespace

TEST_F(ClockRig, WhileTheGameRuns) {
    for (const Change& c : kChanges) {
        SCOPED_TRACE(c.what);
        store.DeleteAll();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        Launch(c.start, c.zone);
        tp->Run(2);
        CheckSane("before");
        c.apply(*this);
        tp->Run(1);
        CheckSane("after");
    }
}

TEST_F(ClockRig, BetweenTwoRuns) {
    for (const Change& c : kChanges) {
        SCOPED_TRACE(c.what);
        store.DeleteAll();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        Launch(c.start, c.zone);
        tp->Run(2);
        game->OnBackground(true);
        // The next run starts on the moved clock.
        c.apply(*this);
        const DateTime then = tp->clock.UtcNow();
        const std::string zone = tp->clock.Zone().Name();
        Launch(then, zone);
        tp->Run(1);
        CheckSane("next run");
    }
}

// A bonus time beyond its period is brought back before anything is scheduled from it, and every
// such clamp moves the bonus reminders in the same frame: without a pause, 101 and 102 fire when
// the bonuses are ready again, not when the old times said.
TEST_F(ClockRig, ClampedBonusTimesMoveTheirRemindersInTheSameFrame) {
    struct Case {
        const char* what;
        bool relaunch;         // the moved clock meets the stored times at a start
        bool popupInTheFrame;  // the free-credit popup opens before the frame's update
        double shift;
    } cases[] = {
        {"a start 5 hours back", true, false, -5 * 3600},
        {"a start a day back", true, false, -kDay},
        {"back a day while running", false, false, -kDay},
        {"back a day while running, the popup opened at once", false, true, -kDay},
        {"back 2 hours while running", false, false, -2 * 3600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store.DeleteAll();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        Launch(Utc(2027, 6, 1, 12), "Europe/Berlin");
        tp->Run(2);
        const DateTime moved = tp->clock.UtcNow().AddSeconds(c.shift);
        if (c.relaunch) {
            Launch(moved, "Europe/Berlin");
        } else {
            tp->clock.SetUtc(moved);
            if (c.popupInTheFrame) game->ShowFreeCredits();
            tp->Frame();
        }
        const DateTime now = tp->clock.UtcNow();
        const Schedule s = notes->Read();
        for (auto [id, period, due] : {std::tuple{101, 3600.0, game->player.due(Game::Bonus::Hourly)},
                                       std::tuple{102, kDay, game->player.due(Game::Bonus::Daily)}}) {
            SCOPED_TRACE(id);
            const ScheduleEntry* e = s.Find(id);
            ASSERT_TRUE(e);
            EXPECT_EQ(e->state, ScheduleEntry::State::Pending);
            EXPECT_LE(SecondsBetween(now, e->n.fireTime), period);
            EXPECT_LE(std::fabs(SecondsBetween(due, e->n.fireTime)), 1.0);  // when the bonus is ready
        }
    }
}
