// Credits and totals at the top of their range: every path that adds to them stops at the edge,
// in the game, in the save, on the counters and on the leaderboard.
#include <gtest/gtest.h>

#include <unistd.h>
#include <climits>
#include <filesystem>
#include <functional>

#include "AdsFixture.h"
#include "GameFixture.h"
#include "Scripts/GameServiceIds.h"
#include "Scripts/Number.h"
#include "Scripts/SecurityPrefs.h"
#include "platform/sim/SimGameService.h"

namespace {
// The cases below count down from this edge, so the award lands just under it, exactly on it or
// past it, while the sums written in the tests stay in range.
constexpr int64_t kMax = INT64_MAX;

// Runs `write` while a temporary platform sits over `store`, so that SecurityPrefs has a place to
// write. The platform is gone on return, before the caller launches the game on the same store.
void Store(MemoryPreferenceStore& store, const std::function<void()>& write) {
    TestPlatform tmp({}, &store);
    write();
}

struct FreeCreditsAtTheTop : AdsFixture {
    // The credit is seeded into an emptied store before Launch, so the game loads it as an earlier
    // save and nothing carries over from the previous case.
    void OpenWithCredit(int64_t credit) {
        store.DeleteAll();
        Store(store, [credit] { SecurityPrefs::SetLong("Credit", credit); });
        sim.consent = SimSettings::Consent::NotRequired;
        sim.adsDuration = 3;
        Launch();
        // One second more than a day of 86400 seconds.
        tp->clock.ShiftWall(86401);  // every bonus due
        Step(2);
        ASSERT_TRUE(Click("Free Credit Button"));
        Step(1);
    }
    // The player's credit and the saved value must be right straight after the collect. The two
    // counters are read only after Step(5), which gives them time to arrive.
    void ExpectEverywhere(int64_t credit) {
        EXPECT_EQ(game->player.credit(), credit);
        EXPECT_EQ(SecurityPrefs::GetLong("Credit", 0), credit);
        Step(5);
        EXPECT_EQ(game->credit_main->current(), credit);
        EXPECT_EQ(game->credit_free->current(), credit);
    }
};
}  // namespace

TEST_F(FreeCreditsAtTheTop, BonusCollectStopsAtTheEdge) {
    // The hourly bonus adds 100 and the daily 500. From kMax - 100 the hourly sum is exactly kMax;
    // from kMax - 99 it would be one past, so it has to stop.
    struct Case {
        const char* button;
        int64_t before, after;
    } cases[] = {
        {"Hourly Button", 1000, 1100},    {"Hourly Button", kMax - 100, kMax},    {"Hourly Button", kMax - 99, kMax},
        {"Hourly Button", kMax, kMax},    {"Daily Button", kMax - 501, kMax - 1}, {"Daily Button", kMax - 500, kMax},
        {"Daily Button", kMax - 1, kMax}, {"Daily Button", kMax, kMax},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " from " + std::to_string(c.before));
        OpenWithCredit(c.before);
        ASSERT_TRUE(Click(c.button));
        ExpectEverywhere(c.after);
    }
}

TEST_F(FreeCreditsAtTheTop, VideoRewardStopsAtTheEdge) {
    // The reward is 50: kMax - 51 ends one short of the edge, kMax - 50 lands on it, and kMax - 49
    // would pass it by one.
    struct Case {
        int64_t before, after;
    } cases[] = {{700, 750}, {kMax - 51, kMax - 1}, {kMax - 50, kMax}, {kMax - 49, kMax}, {kMax, kMax}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        OpenWithCredit(c.before);
        ASSERT_TRUE(Click("Video Button"));
        Step(0.1);
        ASSERT_EQ(Overlay(), "rewarded");
        // Lets the ad run its full length, set in OpenWithCredit, before closing it.
        Step(sim.adsDuration);
        ASSERT_TRUE(Click("Ad Close Button"));
        Step(0.1);
        ASSERT_TRUE(Click("Ok Button"));  // COLLECT
        ExpectEverywhere(c.after);
    }
}

namespace {
// The game with the local game service, signed in; its record kept in a folder of its own.
struct WinsAtTheTop : GameFixture {
    // The process id keeps test processes running side by side out of each other's folder.
    std::string dir = (std::filesystem::temp_directory_path() / ("velmora-sat-" + std::to_string(::getpid()))).string();
    std::unique_ptr<SimGameService> service;
    SimSettings sim;

    ~WinsAtTheTop() override {
        // The order matters: `game` belongs to the platform's scene, and the platform holds plain
        // pointers to the service, so the service goes after both. The folder with its record goes
        // last.
        game = nullptr;
        tp.reset();
        service.reset();
        std::filesystem::remove_all(dir);
    }
    // Called once per case, so it first takes down the previous run in the destructor's order.
    // Removing the folder also drops the old record, whose best could otherwise satisfy the next
    // case.
    void LaunchSignedIn(int64_t credit, int64_t winAll) {
        game = nullptr;
        tp.reset();
        service.reset();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        store.DeleteAll();
        Store(store, [&] {
            SecurityPrefs::SetInt("PlayCount", 1);
            SecurityPrefs::SetLong("Credit", credit);
            SecurityPrefs::SetLong("WinAll", winAll);
        });
        tp = std::make_unique<TestPlatform>(ScreenInfo{}, &store);
        SimGameService::Catalogue cat;
        cat.leaderboardId = GameServiceIds::leaderboard_total_wins;
        service = std::make_unique<SimGameService>(cat, dir + "/gameservice.txt", sim);
        // The fixture keeps ownership; the platform only borrows the pointer. It is set before the
        // scene is built, so the game finds the service from its first frame.
        tp->p.gameService = service.get();
        tp->p.services.push_back(service.get());
        game = BuildGameScene(tp->scene, &tp->resources);
        tp->Frame();
        Step(0.1);
    }
};
}  // namespace

TEST_F(WinsAtTheTop, WinCreditedAndTotalSubmittedStopAtTheEdge) {
    // Stops 0 0 0 on nine lines win 2020 for a bet of 9.
    constexpr int64_t kWin = 2020, kBet = 9;
    // The bet comes off before the win is added. From kMax the credit falls to kMax - 9 and then
    // stops at kMax; adding first would leave kMax - 9.
    struct Case {
        int64_t credit, winAll;
        int64_t creditAfter, totalAfter;
    } cases[] = {
        {700, 0, 700 - kBet + kWin, kWin},
        {kMax - kWin + kBet, kMax - kWin, kMax, kMax},
        {kMax - kWin + kBet + 1, kMax - kWin + 1, kMax, kMax},
        {kMax, kMax - 1, kMax, kMax},
        {kMax, kMax, kMax, kMax},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.credit) + " / " + std::to_string(c.winAll));
        LaunchSignedIn(c.credit, c.winAll);
        ASSERT_TRUE(service->IsSignedIn());
        game->forcedStops = std::array<int32_t, 3>{0, 0, 0};
        game->StartSpin();
        ASSERT_TRUE(RunUntilIdle());
        // Checks the assumed win first, so a change in the payouts fails here and not as a
        // puzzling edge result.
        ASSERT_EQ(game->spin.win, kWin);
        Step(5);
        EXPECT_EQ(game->player.credit(), c.creditAfter);
        EXPECT_EQ(SecurityPrefs::GetLong("Credit", 0), c.creditAfter);
        EXPECT_EQ(game->credit_main->current(), c.creditAfter);
        EXPECT_EQ(SecurityPrefs::GetLong("WinAll", 0), c.totalAfter);
        EXPECT_EQ(service->LocalProfile().best, c.totalAfter);
        // And on the leaderboard's own screen, as the number it is.
        game->OnLeaderBoard();
        tp->Frame();
        SceneObject* score = tp->scene.Find("Leaderboard Score");
        ASSERT_NE(score, nullptr);
        // Compares every digit: INT64_MAX ends in 807, and a trip through a double would round it
        // to 808.
        EXPECT_EQ(score->Get<Text>()->text(), Game::FormatN0(c.totalAfter));
    }
}
