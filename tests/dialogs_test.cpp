// Dialogs, the information popup, the review prompt and the free-credits popup, on the manual clock.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "GameFixture.h"
#include "Scripts/Blink.h"
#include "Scripts/Number.h"
#include "Scripts/SecurityPrefs.h"
#include "platform/Http.h"
#include "platform/sim/LocalNotifications.h"

#include <unistd.h>
#include <filesystem>

namespace {
// Draws handed out in order, then a fixed value: lets a test choose the review draw.
struct ScriptedRandom : Random {
    std::deque<int32_t> next;
    int32_t fallback = 99;
    // The draw is clamped into lo..hi-1, so a scripted 99 asked for in the range 0 to 5 comes out
    // as 4; an empty range gives lo. The queue is used up in order before the fallback applies, so
    // a test must know which draw comes first.
    int32_t Range(int32_t lo, int32_t hi) override {
        int32_t v = fallback;
        if (!next.empty()) {
            v = next.front();
            next.pop_front();
        }
        return std::max(lo, std::min(hi - 1, v));
    }
};

// Remembers what was asked for and never answers.
struct RecordingHttp : Http {
    std::vector<std::string> urls;
    // Ids are the count of recorded addresses, so they run 1, 2, 3 until a test clears the list.
    // The Done callback is dropped, which leaves whoever asked waiting until its task is
    // cancelled.
    Id Get(const std::string& url, Done) override {
        urls.push_back(url);
        return urls.size();
    }
    void Cancel(Id) override {}
    size_t InFlight() const override { return 0; }
    void Pump() override {}
};

struct DialogsTest : GameFixture {
    ScriptedRandom draws;

    void SetUp() override { Launch(); }
    // Goes into the running platform, so it is to be called after Launch, as SetUp has done. The
    // generator belongs to the fixture and stays alive for the whole test body.
    void UseScriptedDraws() { tp->p.random = &draws; }

    // The topmost popup on the machine (the last child of the game view still alive).
    SceneObject* Top() const {
        // Destroy takes effect at the end of a frame, so popups already asked to go are passed
        // over. With no popup open the result is an ordinary part of the machine, which is why
        // tests check the name.
        const auto& kids = game->gameView->children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            if (!(*it)->destroyRequested()) return it->get();
        return nullptr;
    }
    // Looks at direct children alone and leaves out those already asked to go, so a closed popup
    // stops counting before the frame has removed it.
    int Count(const std::string& name) const {
        int n = 0;
        for (auto& c : game->gameView->children()) n += c->name() == name && !c->destroyRequested();
        return n;
    }
    SceneObject* In(SceneObject* root, const std::string& name) const { return root ? root->FindDeep(name) : nullptr; }
    // A missing object, or one without Text, gives a marker naming it, so a failed comparison
    // shows which label was absent and the test goes on.
    std::string TextOf(SceneObject* root, const std::string& name) const {
        SceneObject* o = In(root, name);
        Text* t = o ? o->Get<Text>() : nullptr;
        return t ? t->text() : "<missing " + name + ">";
    }
    bool Pressable(SceneObject* root, const std::string& name) const {
        SceneObject* o = In(root, name);
        return o && o->Get<Button>()->pressable();
    }
    bool Click(SceneObject* root, const std::string& name) { return tp->Click(In(root, name)); }
    SceneObject* OpenFreeCredits() {
        // EXPECT and not ASSERT, because the fatal macros need a function returning void.
        EXPECT_TRUE(Click(game->gameView, "Free Credit Button"));
        return Top();
    }
    DateTime Now() const { return tp->clock.UtcNow(); }
    DateTime Stored(const std::string& key) const {
        // A missing key reads as empty text, which does not parse; the failure is recorded under
        // the key and the default time returned.
        auto t = DateTime::ParseIso8601(SecurityPrefs::GetString(key, ""));
        EXPECT_TRUE(t.has_value()) << key;
        return t.value_or(DateTime{});
    }
};
}  // namespace

// ---------------------------------------------------------------- dialogs

TEST_F(DialogsTest, ConfirmAnswersOnceThenGoes) {
    for (bool ok : {true, false}) {
        std::vector<bool> answers;
        // Stays at -1 if the callback is not run. The callback stores 1 when it runs while the
        // dialog still counts as open.
        int alive = -1;
        game->ShowConfirm("Sure?", "Really?", "Yes", "No", [&](bool a) {
            answers.push_back(a);
            alive = Count("Confirm Popup");  // the answer comes before the dialog goes
        });
        SceneObject* dlg = Top();
        ASSERT_EQ(dlg->name(), "Confirm Popup");
        SceneObject* panel = dlg->Find("Popup");
        ASSERT_NE(panel, nullptr);
        // Title and body are both named "Title".
        ASSERT_GE(panel->childCount(), 4u);
        EXPECT_EQ(panel->child(0)->name(), "Title");
        EXPECT_EQ(panel->child(1)->name(), "Title");
        EXPECT_EQ(panel->child(1)->Get<Text>()->text(), "Really?");
        EXPECT_EQ(TextOf(dlg, "Ok Label"), "Yes");
        EXPECT_EQ(TextOf(dlg, "Cancel Label"), "No");
        const std::string button = ok ? "Ok Button" : "Cancel Button";
        EXPECT_TRUE(Click(dlg, button));
        Click(dlg, button);  // a second press in the same frame reports nothing more
        tp->Frame();
        EXPECT_EQ(answers, std::vector<bool>{ok});
        EXPECT_EQ(alive, 1);
        EXPECT_EQ(Count("Confirm Popup"), 0);
    }
    // Without a callback the dialog still closes.
    game->ShowConfirm("a", "b", "c", "d");
    EXPECT_TRUE(Click(Top(), "Ok Button"));
    game->ShowAlert("a", "b", "OK");
    EXPECT_EQ(Top()->name(), "Alert Popup");
    EXPECT_EQ(In(Top(), "Cancel Button"), nullptr);
    EXPECT_TRUE(Click(Top(), "Ok Button"));
    tp->Frame();
    EXPECT_EQ(Count("Confirm Popup") + Count("Alert Popup"), 0);
}

TEST_F(DialogsTest, DialogsBlockWhatIsBelow) {
    // The main view under a dialog takes no presses.
    game->ShowAlert("Hello", "World", "OK", {});
    SceneObject* alert = Top();
    EXPECT_FALSE(Click(game->gameView, "Spin Button"));
    EXPECT_FALSE(Click(game->gameView, "Settings Button"));
    EXPECT_EQ(game->player.credit(), 700);
    int done = 0;
    game->ShowAlert("Second", "On top", "OK", [&] { ++done; });
    SceneObject* second = Top();
    EXPECT_FALSE(Click(alert, "Ok Button"));  // the later dialog covers the earlier one
    EXPECT_TRUE(Click(second, "Ok Button"));
    tp->Frame();
    EXPECT_EQ(done, 1);
    // With the upper dialog gone the earlier one takes presses again, and the machine below it
    // follows once that is closed too.
    EXPECT_TRUE(Click(alert, "Ok Button"));
    tp->Frame();
    EXPECT_TRUE(Click(game->gameView, "Settings Button"));
}

TEST_F(DialogsTest, InformationPopupOpensOnceAndClosesThroughTheInterstitial) {
    EXPECT_TRUE(Click(game->gameView, "Settings Button"));
    game->ShowInfo();
    EXPECT_EQ(Count("Info Popup"), 1);
    SceneObject* info = Top();
    EXPECT_TRUE(game->isInfoView);
    EXPECT_EQ(TextOf(info, "Write Review"), "Are you enjoying 'VELMORA'?\nPlease rate and review 'VELMORA'!");
    EXPECT_EQ(TextOf(info, "Achievement Label"), "Achievements");
    EXPECT_EQ(TextOf(info, "Leaderboard Label"), "Leaderboard");
    EXPECT_EQ(TextOf(info, "More Games Label"), "More Games");
    EXPECT_EQ(TextOf(info, "Loading"), "LOADING...");
    // The stars, right to left.
    std::vector<float> xs;
    // The stars are picked out by having a sprite and the name "object". The positions are
    // collected in child order, so the check covers both the spacing of 50 and the order among the
    // children.
    for (auto& c : info->Find("Popup")->children())
        if (Image* img = c->Get<Image>(); img && img->sprite() && c->name() == "object")
            xs.push_back(c->localPosition().x);
    EXPECT_EQ(xs, (std::vector<float>{100, 50, 0, -50, -100}));
    // The row buttons leave the popup open (More Games, with no picture to show, says so over it).
    for (const char* b : {"Achievement Button", "Leaderboard Button", "Write Review Button", "More Games Button"})
        EXPECT_TRUE(Click(info, b)) << b;
    // More Games is pressed last because its alert covers the popup. The alert has to be closed
    // below before Close can be reached.
    tp->Frame();
    EXPECT_EQ(Count("Info Popup"), 1);
    ASSERT_EQ(Count("Alert Popup"), 1);
    EXPECT_TRUE(Click(Top(), "Ok Button"));
    tp->Frame();

    EXPECT_TRUE(Click(info, "Close"));
    tp->Frame();
    EXPECT_EQ(Count("Info Popup"), 0);
    EXPECT_FALSE(game->isInfoView);
    EXPECT_TRUE(Click(game->gameView, "Settings Button"));
    EXPECT_EQ(Count("Info Popup"), 1);
}

// When the review prompt follows: closing the information or the free-credits popup, and the end
// of a spin.
TEST_F(DialogsTest, ReviewPromptOnlyForAKeenPlayerWhoHasNotReviewed) {
    UseScriptedDraws();
    // The prompt needs a draw under 5, more than 50 spins and no earlier review. The rows sit on
    // those edges: 4 with 51 spins prompts, 5 with 51 does not, 4 with 50 does not, and a player
    // who has reviewed is left alone.
    struct Case {
        int32_t r, spins;
        bool reviewed, shown;
    } cases[] = {
        {4, 51, false, true}, {0, 500, false, true}, {5, 51, false, false}, {4, 50, false, false}, {4, 51, true, false},
    };
    for (const char* popup : {"Info Popup", "FreeCredit Popup"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(popup) + " r=" + std::to_string(c.r) + " spins=" + std::to_string(c.spins));
            game->player.Change([&](Player::State& s) {
                s.spinCount = c.spins;
                s.reviewed = c.reviewed;
            });
            if (std::string(popup) == "Info Popup") game->ShowInfo();
            else game->ShowFreeCredits();
            SceneObject* p = Top();
            ASSERT_EQ(p->name(), popup);
            // Queued after the popup is open, so the first draw made by closing takes it; later
            // draws fall back to 99.
            draws.next = {c.r};
            EXPECT_TRUE(Click(p, "Close"));
            tp->Frame();
            EXPECT_EQ(Count(popup), 0);
            EXPECT_EQ(Count("Confirm Popup"), c.shown ? 1 : 0);
            // Closed before the next round, whose count of Confirm Popup would otherwise be one
            // too high.
            if (c.shown) {
                EXPECT_EQ(TextOf(Top(), "Title"), "Enjoying Velmora?");
                EXPECT_TRUE(Click(Top(), "Cancel Button"));  // "Later"
                tp->Frame();
            }
        }
    }
    EXPECT_EQ(SecurityPrefs::GetString("isReview1.2", "none"), "none");  // "Later" stores nothing

    // After a spin's result: r <= 2 with enough spins.
    game->player.Change([&](Player::State& s) {
        s.spinCount = 60;
        s.reviewed = false;
    });
    // Through the spin the draws are 50, clamped to the range asked for. Once the three reel
    // states read 0 they become 1, which is within the limit of 2, so the review draw at the
    // result says yes.
    draws.fallback = 50;
    EXPECT_TRUE(Click(game->gameView, "Spin Button"));
    // At 60 frames a second this allows 30 s, so a spin that hangs fails the check below and does
    // not stall the run.
    for (int i = 0; i < 60 * 30 && game->isSpinning; ++i) {
        if (game->_reelStatus == std::array<int32_t, 3>{0, 0, 0}) draws.fallback = 1;
        tp->Frame();
    }
    EXPECT_FALSE(game->isSpinning);
    tp->Frame();
    EXPECT_EQ(Count("Confirm Popup"), 1);
}

TEST_F(DialogsTest, RateNowIsRememberedForGood) {
    game->ShowReviewAlert(false);
    EXPECT_EQ(Count("Confirm Popup"), 0);
    game->ShowReviewAlert(true);
    SceneObject* dlg = Top();
    SceneObject* panel = dlg->Find("Popup");
    // Taken by index, since the title bears the same name as the body and would be found first.
    EXPECT_EQ(panel->child(1)->Get<Text>()->text(),
              "Please rate us or leave us a review!!\n<size=50><color=#ff9900>★★★★★</color></size>");
    EXPECT_EQ(TextOf(dlg, "Ok Label"), "Rate Now");
    EXPECT_EQ(TextOf(dlg, "Cancel Label"), "Later");
    EXPECT_TRUE(Click(dlg, "Ok Button"));
    tp->Frame();
    EXPECT_TRUE(game->player.reviewed());
    EXPECT_EQ(SecurityPrefs::GetString("isReview1.2", ""), "True");
    Launch();
    EXPECT_TRUE(game->player.reviewed());
}

// ---------------------------------------------------------------- free credits

TEST_F(DialogsTest, FreeCreditsOnAFirstStart) {
    SceneObject* p = OpenFreeCredits();
    ASSERT_EQ(p->name(), "FreeCredit Popup");
    EXPECT_TRUE(game->isFreeView);
    game->FreeCreditClicked();  // opening again does nothing
    EXPECT_EQ(Count("FreeCredit Popup"), 1);
    EXPECT_FALSE(Click(game->gameView, "Spin Button"));

    EXPECT_EQ(TextOf(p, "Hourly Bonus"), "Collect free 100 CREDITS every hour!");
    EXPECT_EQ(TextOf(p, "Daily Bonus"), "Collect free 500 CREDITS every day!");
    EXPECT_EQ(TextOf(p, "Video"), "Watch a Video ad\nand get free 50 CREDITS!");
    EXPECT_EQ(TextOf(p, "Credit Label"), "CURRENT CREDITS");
    EXPECT_EQ(TextOf(p, "Credit Shadow"), "700");
    // Video now, hourly in 10 minutes, daily in an hour.
    EXPECT_EQ(TextOf(p, "Hourly Label"), "00:09:59");
    EXPECT_EQ(TextOf(p, "Daily Timer"), "00:59:59");
    EXPECT_EQ(TextOf(p, "Video Label"), "WATCH AD & GET 50!");
    EXPECT_FALSE(Pressable(p, "Hourly Button"));
    EXPECT_FALSE(Pressable(p, "Daily Button"));
    EXPECT_TRUE(Pressable(p, "Video Button"));
    EXPECT_EQ(In(p, "Hourly Button")->Get<Button>()->pictures.disabled->path, "Images/bt_gray");

    // The countdowns run by the second; the hourly one comes due while the popup is open.
    Step(2);  // refreshed as the clock's second turns
    EXPECT_EQ(TextOf(p, "Hourly Label"), "00:09:58");
    // Moves past the hourly time, ten minutes after the start, yet leaves about 50 minutes on the
    // daily one, so just one of the two comes due.
    tp->clock.ShiftWall(600);
    tp->Frame();
    EXPECT_EQ(TextOf(p, "Hourly Label"), "Get 100 Credits");
    EXPECT_TRUE(Pressable(p, "Hourly Button"));
    // The count is one although FreeCreditClicked was called as well: a call that opens nothing is
    // not counted.
    EXPECT_EQ(SecurityPrefs::GetInt("OpenCount", 0), 1);
}

TEST_F(DialogsTest, CollectPaysPersistsAndRestartsItsCountdown) {
    const std::string dir = ::testing::TempDir() + "velmora_collect_" + std::to_string(getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    LocalNotifications reminders(dir, &tp->clock, {});
    tp->p.notifications = &reminders;
    tp->clock.ShiftWall(3601);  // hourly and daily both due
    tp->Frame();
    SceneObject* p = OpenFreeCredits();
    EXPECT_EQ(TextOf(p, "Hourly Label"), "Get 100 Credits");
    EXPECT_EQ(TextOf(p, "Daily Timer"), "Get 500 Credits");
    const std::string video = TextOf(p, "Video Label");

    struct Case {
        const char* button;
        const char* label;
        const char* key;
        // The total after this collect, so the rows build on each other and their order matters:
        // 700 + 100 = 800, then 800 + 500 = 1300.
        int64_t credit;
        const char* countdown;
        double period;
        int32_t reminder;
    } cases[] = {{"Hourly Button", "Hourly Label", "hourly", 800, "00:59:59", 3600, 101},
                 {"Daily Button", "Daily Timer", "daily", 1300, "23:59:59", 86400, 102}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Collecting one bonus must leave the other's label as it was. The text is read just
        // before the click and compared again before time moves on, so a running countdown cannot
        // differ by itself.
        const std::string other = TextOf(p, c.label == std::string("Hourly Label") ? "Daily Timer" : "Hourly Label");
        EXPECT_TRUE(Click(p, c.button));
        EXPECT_EQ(game->player.credit(), c.credit);
        EXPECT_EQ(SecurityPrefs::GetLong("Credit", 0), c.credit);
        // The new wait starts from the moment of collecting, not from the old due time. A full
        // period reads one second less on the label: 3600 s ahead shows as 00:59:59.
        EXPECT_EQ(Stored(c.key), Now().AddSeconds(c.period));
        EXPECT_EQ(TextOf(p, c.label), c.countdown);
        EXPECT_FALSE(Pressable(p, c.button));
        // The reminder fires when the bonus is back.
        const Schedule schedule = reminders.Read();
        const ScheduleEntry* note = schedule.Find(c.reminder);
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->n.fireTime, tp->clock.LocalNow().AddSeconds(c.period));
        EXPECT_EQ(TextOf(p, c.label == std::string("Hourly Label") ? "Daily Timer" : "Hourly Label"), other);
        Click(p, c.button);  // not pressable any more: pays once
        EXPECT_EQ(game->player.credit(), c.credit);
        // The main counter shows the total at once; the popup's counts up to it.
        EXPECT_EQ(game->credit_main->current(), c.credit);
        EXPECT_LT(game->credit_free->current(), c.credit);
        Step(3);
        EXPECT_EQ(game->credit_free->current(), c.credit);
    }
    EXPECT_EQ(TextOf(p, "Video Label"), video);
    // The service is a local that works in this directory, so the platform lets go of it before
    // the directory is removed and before the next Launch.
    tp->p.notifications = nullptr;
    std::filesystem::remove_all(dir);
    // Both survive a restart.
    Launch();
    EXPECT_EQ(game->player.credit(), 1300);
    EXPECT_FALSE(game->isHourly);
    EXPECT_FALSE(game->isDaily);
}

TEST_F(DialogsTest, BlinkPausedByTheLastCollectResumedByAnExpiry) {
    // 601 s passes the hourly wait of 600 s but not the daily one of 3600 s. The video bonus, on
    // offer from a first start, is put 120 s ahead so that it does not keep the blink going.
    tp->clock.ShiftWall(601);
    game->player.SetDue(Game::Bonus::Video, Now().AddSeconds(120));  // only the hourly bonus is due
    tp->Frame();
    SceneObject* p = OpenFreeCredits();
    EXPECT_FALSE(game->freeCreditBlink->paused());
    EXPECT_EQ(TextOf(p, "Video Label"), "Next Ad In 01:59");
    EXPECT_TRUE(Click(p, "Hourly Button"));
    // Nothing is left to collect, so the blink stops at the press itself, without waiting for a
    // frame.
    EXPECT_TRUE(game->freeCreditBlink->paused());
    Step(1);
    EXPECT_TRUE(game->freeCreditBlink->paused());
    // Brings the video time due; the next frame finds the change, renews the label and sets the
    // blink going again.
    tp->clock.ShiftWall(120);
    tp->Frame();
    EXPECT_EQ(TextOf(p, "Video Label"), "WATCH AD & GET 50!");
    EXPECT_TRUE(Pressable(p, "Video Button"));
    EXPECT_FALSE(game->freeCreditBlink->paused());
}

TEST_F(DialogsTest, ClockSetBackNeverStretchesAWait) {
    // Times stored before the device's clock went back by two days.
    game->player.SetDue(Game::Bonus::Hourly, Now().AddSeconds(2 * 86400));
    game->player.SetDue(Game::Bonus::Daily, Now().AddSeconds(3 * 86400));
    game->player.SetDue(Game::Bonus::Video, Now().AddSeconds(2 * 86400));
    // Opening cuts a time beyond its period back to now plus that period: two days become 3600 s
    // for the hourly bonus, three days 86400 s for the daily one, two days 300 s for the video.
    SceneObject* p = OpenFreeCredits();
    EXPECT_EQ(TextOf(p, "Hourly Label"), "00:59:59");
    EXPECT_EQ(TextOf(p, "Daily Timer"), "23:59:59");
    EXPECT_EQ(TextOf(p, "Video Label"), "Next Ad In 04:59");
    // The cut times are stored as well, so a restart does not bring the long waits back.
    EXPECT_EQ(Stored("hourly"), Now().AddSeconds(3600));
    EXPECT_EQ(Stored("daily"), Now().AddSeconds(86400));
    EXPECT_EQ(Stored("video"), Now().AddSeconds(300));
}

TEST_F(DialogsTest, VideoNotReadyAlertBlocksThePopup) {
    SceneObject* p = OpenFreeCredits();
    EXPECT_TRUE(Click(p, "Video Button"));
    SceneObject* alert = Top();
    ASSERT_EQ(alert->name(), "Alert Popup");
    EXPECT_EQ(TextOf(alert, "Title"), "Ads Not Ready");
    EXPECT_EQ(TextOf(alert, "Ok Label"), "OK");
    EXPECT_FALSE(Click(p, "Close"));
    EXPECT_FALSE(Click(p, "Video Button"));
    EXPECT_TRUE(Click(alert, "Ok Button"));
    tp->Frame();
    // Without a watched ad no credit is paid, and the button stays pressable because no new wait
    // has begun.
    EXPECT_EQ(game->player.credit(), 700);
    EXPECT_TRUE(Pressable(p, "Video Button"));
    EXPECT_FALSE(game->isAdWatched);
    EXPECT_TRUE(Click(p, "Close"));
    tp->Frame();
    EXPECT_EQ(Count("FreeCredit Popup"), 0);
    EXPECT_FALSE(game->isFreeView);
}

TEST_F(DialogsTest, SpinAndMaxBetWithoutCreditsOpenThePopup) {
    // Spin needs credit for the whole bet, so 5 credits at 9 lines open the popup. Max Bet is
    // content with fewer lines: 5 credits are enough at the same setting, 0 are not.
    struct Case {
        int64_t credit;
        int32_t bet;
        const char* button;
        bool opens;
    } cases[] = {{0, 1, "Spin Button", true},
                 {5, 9, "Spin Button", true},
                 {0, 9, "Max Bet Button", true},
                 {5, 9, "Max Bet Button", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button + std::string(" credit=") + std::to_string(c.credit));
        game->player.Change([&](Player::State& s) {
            s.credit = c.credit;
            s.bet = c.bet;
        });
        EXPECT_TRUE(Click(game->gameView, c.button));
        EXPECT_EQ(Count("FreeCredit Popup"), c.opens ? 1 : 0);
        if (c.opens) {
            EXPECT_FALSE(game->isSpinning);
            EXPECT_TRUE(Click(Top(), "Close"));
        }
        RunUntilIdle();
        tp->Frame();
    }
}

// Openings are counted; past five of them, closing may offer the cross-promotion banner instead
// of the review prompt. "More Games" always asks for it.
TEST_F(DialogsTest, OpeningsCountAndTheCrossPromotionBranch) {
    UseScriptedDraws();
    RecordingHttp http;
    tp->p.http = &http;
    struct Case {
        // The count before opening. ShowFreeCredits adds one, so 5 stored makes this the sixth
        // opening and 4 the fifth.
        int32_t storedCount;
        int32_t spins, review, banner;
        bool fetched;
    } cases[] = {
        {5, 0, 50, 29, true},   // sixth opening, 29 < 30
        {5, 0, 50, 30, false},  // the second draw says no
        {4, 0, 50, 0, false},   // fifth opening: not yet
        {9, 60, 0, 0, false},   // the review prompt comes instead
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("count " + std::to_string(c.storedCount) + " banner draw " + std::to_string(c.banner));
        SecurityPrefs::SetInt("OpenCount", c.storedCount);
        game->player.Change([&](Player::State& s) {
            s.spinCount = c.spins;
            s.reviewed = false;
        });
        http.urls.clear();
        game->ShowFreeCredits();
        EXPECT_EQ(SecurityPrefs::GetInt("OpenCount", 0), c.storedCount + 1);
        // Closing draws for the review first and for the banner second, so the order here matters.
        // In the last row the review draw of 0 with 60 spins wins, and the banner is not fetched
        // although its draw of 0 is under 30.
        draws.next = {c.review, c.banner};
        ASSERT_TRUE(Click(Top(), "Close"));
        tp->Frame();
        EXPECT_EQ(http.urls.size(), c.fetched ? 1u : 0u);
        if (Count("Confirm Popup")) {
            ASSERT_TRUE(Click(Top(), "Cancel Button"));
            tp->Frame();
        }
    }
    http.urls.clear();
    game->ShowInfo();
    ASSERT_TRUE(Click(Top(), "More Games Button"));
    tp->Frame();
    ASSERT_EQ(http.urls.size(), 1u);
    EXPECT_NE(http.urls[0].find("/cross/"), std::string::npos);
    tp->tasks.CancelAll();  // the fetches still wait on `http`
    // The recorder is a local of this test, so the platform must not keep pointing at it after the
    // body ends.
    tp->p.http = nullptr;
}

// Spin or Max Bet short of credits opens the free credits saying why, in one line; the FREE button
// opens them without it. Nothing is bet either way.
TEST_F(DialogsTest, ShortOfCreditsTheFreeCreditsSayWhy) {
    struct Case {
        int64_t credit;
        int32_t bet;
        const char* button;
        // Spin names the lines of the current bet. Max Bet names a single line even when the bet
        // is 9, as one line is the least it could play, and the word turns singular for 1.
        const char* says;  // "" nothing
    } cases[] = {
        {5, 9, "Spin Button", "Not enough credits for 9 lines"},
        {0, 1, "Spin Button", "Not enough credits for 1 line"},
        {0, 9, "Max Bet Button", "Not enough credits for 1 line"},
        {0, 9, "Free Credit Button", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " at " + std::to_string(c.credit) + " credits");
        game->player.Change([&](Player::State& s) {
            s.credit = c.credit;
            s.bet = c.bet;
        });
        ASSERT_TRUE(Click(game->gameView, c.button));
        SceneObject* popup = Top();
        ASSERT_EQ(popup->name(), "FreeCredit Popup");
        EXPECT_FALSE(game->isSpinning);
        EXPECT_EQ(game->player.credit(), c.credit);
        // With no reason to give, the label must not exist at all; one that is there but empty
        // would fail.
        if (*c.says) {
            EXPECT_EQ(TextOf(popup, "Short Credits"), c.says);
        } else {
            EXPECT_EQ(In(popup, "Short Credits"), nullptr);
        }
        ASSERT_TRUE(Click(popup, "Close"));
        tp->Run(0.2);
        ASSERT_EQ(Count("FreeCredit Popup"), 0);
    }
}
