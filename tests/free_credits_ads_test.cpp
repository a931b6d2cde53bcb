// The free-credits popup with the simulated ad networks: the paid video and the closing interstitial.
#include <gtest/gtest.h>

#include "AdsFixture.h"
#include "Scripts/Number.h"
#include "Scripts/SecurityPrefs.h"

namespace {
struct FreeCreditsAds : AdsFixture {
    SceneObject* popup = nullptr;

    // Sets the simulation's values before launching, then opens the popup and gives each ad time
    // to load. An ASSERT in this helper returns only from the helper, so the calling test would
    // still run on after a failure.
    void Open(double duration = 6) {
        sim.consent = SimSettings::Consent::NotRequired;
        sim.adsDuration = duration;
        Launch();
        Step(2);  // the interstitial is loaded
        ASSERT_TRUE(Click("Free Credit Button"));
        popup = tp->scene.Find("FreeCredit Popup");
        ASSERT_NE(popup, nullptr);
        Step(1);  // and the popup's rewarded video
    }
    // An absent object, or one without Text, yields a marker carrying its name, so a failed
    // comparison prints what was not found.
    std::string TextOf(const std::string& name) const {
        SceneObject* o = tp->scene.Find(name);
        return o && o->Get<Text>() ? o->Get<Text>()->text() : "<missing " + name + ">";
    }
    // False covers both an absent object and a button that cannot be pressed; an object that is
    // found must have a Button.
    bool Pressable(const std::string& name) const {
        SceneObject* o = tp->scene.Find(name);
        return o && o->Get<Button>()->pressable();
    }
    // Watches the video to its end and closes the ad.
    void Watch() {
        ASSERT_TRUE(Click("Video Button"));
        Step(0.1);
        ASSERT_EQ(Overlay(), "rewarded");
        Step(sim.adsDuration);
        ASSERT_TRUE(Click("Ad Close Button"));
        Step(0.1);
        ASSERT_EQ(Overlay(), "");
    }
};
}  // namespace

TEST_F(FreeCreditsAds, PaidVideoIsStoredBeforeItsAlertAndShownOnCollect) {
    Open();
    Watch();
    // Paid and stored at once; the counters wait for COLLECT.
    EXPECT_EQ(game->player.credit(), 750);
    // The fallback of 0 differs from the expected 750 (700 plus the video's 50), so an entry that
    // was not stored fails here.
    EXPECT_EQ(SecurityPrefs::GetLong("Credit", 0), 750);
    auto video = DateTime::ParseIso8601(SecurityPrefs::GetString("video", ""));
    ASSERT_TRUE(video.has_value());
    EXPECT_GT(video->ticks, tp->clock.UtcNow().ticks);
    EXPECT_TRUE(game->isAdWatched);
    // The targets, not just the displayed values, must still be 700: no counting may have begun
    // under the alert.
    EXPECT_EQ(game->credit_main->target(), 700);
    EXPECT_EQ(game->credit_free->target(), 700);
    EXPECT_FALSE(Pressable("Video Button"));
    EXPECT_EQ(TextOf("Video Label"), "Next Ad In 04:59");
    SceneObject* alert = tp->scene.Find("Alert Popup");
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->FindDeep("Title")->Get<Text>()->text(), "Earned Credits");
    EXPECT_EQ(alert->FindDeep("Ok Label")->Get<Text>()->text(), "COLLECT");
    EXPECT_FALSE(Click("Close"));  // the alert is on top

    ASSERT_TRUE(Click("Ok Button"));
    // Checked with no step after the click, so the main counter must jump to 750, while the
    // popup's own gets three seconds to arrive.
    EXPECT_EQ(game->credit_main->current(), 750);
    Step(3);
    EXPECT_EQ(game->credit_free->current(), 750);

    // Closing after a paid video: gone at once, no interstitial.
    const int shown = ads->stats().interstitialShows;
    ASSERT_TRUE(Click("Close"));
    tp->Frame();
    EXPECT_FALSE(OnScreen("FreeCredit Popup"));
    EXPECT_FALSE(game->isFreeView);
    // An extra second, so that an interstitial arriving late would be caught by the two checks
    // below.
    Step(1);
    EXPECT_EQ(Overlay(), "");
    EXPECT_EQ(ads->stats().interstitialShows, shown);
}

TEST_F(FreeCreditsAds, UnfinishedVideoPaysNothingAndThePopupStaysUsable) {
    for (auto result : {SimSettings::Rewarded::Closed, SimSettings::Rewarded::Fail}) {
        sim.rewardedResult = result;
        // Clears what the previous pass stored before Open launches again, so both passes are
        // checked against the same 700 credits.
        store.DeleteAll();
        Open();
        ASSERT_TRUE(Click("Video Button"));
        Step(0.1);
        // The overlay is closed only if one came up; when it did, that is about 0.1 seconds into a
        // six-second video.
        if (Overlay() == "rewarded") {
            ASSERT_TRUE(Click("Ad Close Button"));
        }
        // Runs past the video's full length, so a payment made on a timer despite the early close
        // would show up.
        Step(sim.adsDuration + 1);
        EXPECT_EQ(Overlay(), "");
        EXPECT_EQ(game->player.credit(), 700);
        EXPECT_FALSE(game->isAdWatched);
        EXPECT_TRUE(game->isVideo);
        EXPECT_EQ(TextOf("Video Label"), "WATCH AD & GET 50!");
        // Another alert may be on screen; only the one announcing earned credits is ruled out.
        EXPECT_FALSE(OnScreen("Alert Popup") && TextOf("Title") == "Earned Credits");
        EXPECT_TRUE(Click("Close")) << "nothing covers the popup";
    }
}

TEST_F(FreeCreditsAds, ClosingShowsLoadingUntilTheInterstitialHasClosed) {
    Open();
    ASSERT_TRUE(Click("Close"));
    Step(0.1);
    EXPECT_EQ(Overlay(), "interstitial");
    EXPECT_TRUE(OnScreen("FreeCredit Popup"));
    SceneObject* panel = popup->Find("Popup");
    // The panel may be gone already or only marked for destruction; either counts as removed.
    EXPECT_TRUE(!panel || panel->destroyRequested());
    SceneObject* loading = popup->Find("Loading");
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->Get<Text>()->text(), "LOADING...");
    // The flag must hold while the ad covers the popup, and drops only once the interstitial has
    // been closed.
    EXPECT_TRUE(game->isFreeView);
    Step(sim.adsDuration);
    ASSERT_TRUE(Click("Ad Close Button"));
    Step(0.1);
    EXPECT_FALSE(OnScreen("FreeCredit Popup"));
    EXPECT_FALSE(game->isFreeView);
}
