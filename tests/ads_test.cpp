// Consent, banner, interstitials, rewarded and video ads against the simulated networks, on the
// manual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "AdsFixture.h"
#include "Scripts/AdNetworkScript.h"
#include "Scripts/RewardedAdsScript.h"
#include "Scripts/VideoAdsScript.h"
#include "platform/Accessible.h"

namespace {
// Gives a path that carries the process id, so test processes running side by side do not share a
// consent record. The file itself is not created; a leftover of the same name is removed, which
// makes the first start find no record.
std::string TempFile(const std::string& name) {
    auto p = std::filesystem::temp_directory_path() / ("velmora-ads-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::remove(p);
    return p.string();
}
// Matches from the start of a line: `rfind` with position 0 can find the prefix nowhere else, so
// "E " does not match a line that merely contains it.
bool Logged(const System& s, const std::string& prefix) {
    for (auto& l : s.log)
        if (l.rfind(prefix, 0) == 0) return true;
    return false;
}
}  // namespace

// The whole first-start path: form, answer, second start of the network, second banner, and then a
// relaunch on the record the answer left behind.
TEST_F(AdsFixture, FirstStartAsksForConsentThenShowsTheBannerAndASecondStartDoesNotAsk) {
    consentFile = TempFile("consent");
    ScreenInfo notch{1125, 2436, 0, 102, 1125, 2202, 458};
    Launch(notch);
    // Read after the single frame that `Launch` plays, before the network has reported a height,
    // so this is still the layout's own guess. The real height later overwrites the same field.
    const float estimate = game->BANNER_HEIGHT;
    Step(1.2);
    EXPECT_EQ(Overlay(), "consent");
    EXPECT_TRUE(ads->raisesEventsOnMainThread());
    EXPECT_EQ(ads->consentParameters().consentDebugSettings.debugGeography, ads::DebugGeography::EEA);
    EXPECT_FALSE(ads->consentParameters().tagForUnderAgeOfConsent);
    EXPECT_EQ(ads->requestConfiguration().testDeviceIds.size(), 5u);
    EXPECT_EQ(ads->requestConfiguration().sameAppKeyEnabled, std::optional<bool>(false));
    // Ads do not wait for the answer: the banner is already up behind the form.
    EXPECT_EQ(ads->stats().sdkInits, 1);
    EXPECT_EQ(game->bannerHeightCalls, 1);
    EXPECT_FALSE(Click("Spin Button")) << "the form takes every press";

    ASSERT_TRUE(Click("Consent Accept Button"));
    EXPECT_FALSE(Click("Consent Decline Button")) << "one answer";
    // Kept to tell the two banners apart. It is compared and not followed, since the object may be
    // gone once the second banner has replaced it.
    SceneObject* first = ads->bannerObject();
    // This step and the next lie on either side of the second banner's arrival: 0.6 s after the
    // answer the old one must still be up, 2 s after it the new one.
    Step(0.6);
    EXPECT_EQ(ads->bannerObject(), first) << "the banner stays up while the second one loads";
    Step(1.4);
    EXPECT_NE(ads->bannerObject(), first) << "the second banner took its place";
    EXPECT_EQ(Overlay(), "");
    EXPECT_EQ(ads->consentAnswer(), "accepted");
    // Obtained means that the question was answered, not that the player agreed: a refusal is
    // recorded as "obtained declined".
    EXPECT_EQ(ads->GetConsentStatus(), ads::ConsentStatus::Obtained);
    // Dismissed without error: a second start of the network, a second banner, a new interstitial,
    // and still one call of the height handler.
    EXPECT_EQ(ads->stats().sdkInits, 2);
    EXPECT_EQ(ads->stats().bannerRequests, 2);
    EXPECT_EQ(ads->stats().interstitialLoads, 2);
    EXPECT_EQ(game->bannerHeightCalls, 1);
    EXPECT_TRUE(game->_adNetwork->IsInterstitialLoaded());

    // The banner: the network's reported height, in the layout's units, in the room kept for it,
    // on the safe area's bottom edge and below every button.
    SceneObject* banner = ads->bannerObject();
    ASSERT_NE(banner, nullptr);
    const float px = game->_adNetwork->bannerView->GetHeightInPixels();
    // The network reports pixels while the layout works in units, so the height is scaled by
    // layout height over screen height, 2436 being the pixel height of `notch`.
    EXPECT_FLOAT_EQ(game->BANNER_HEIGHT, game->WIN_SIZE.y * px / 2436.0f);
    EXPECT_NEAR(banner->size().y, game->BANNER_HEIGHT, 0.01f);
    // The layout was built around the estimate, so a taller banner would reach into the room of
    // the buttons above it.
    EXPECT_LE(game->BANNER_HEIGHT, estimate);
    // Positions are centres and y grows upwards, so half the height is taken off for a bottom edge
    // and added for a top edge.
    const float safeBottom = game->SAFE_POSITION.y - game->SAFE_SIZE.y * 0.5f;
    EXPECT_NEAR(banner->WorldPosition().y - banner->size().y * 0.5f, safeBottom, 0.01f);
    const float bannerTop = banner->WorldPosition().y + banner->size().y * 0.5f;
    for (const char* b : {"Spin Button", "Max Bet Button", "Bet+ Button"}) {
        SceneObject* o = tp->scene.Find(b);
        ASSERT_NE(o, nullptr) << b;
        EXPECT_GT(o->WorldPosition().y - o->size().y * 0.5f, bannerTop) << b;
    }

    // A relaunch makes a new `SimAds`, so its counters start again and the counts below belong to
    // this start alone. Only the record in `consentFile` and the preference store carry over.
    Launch(notch);
    Step(3);
    EXPECT_EQ(Overlay(), "");
    EXPECT_EQ(ads->stats().consentFormsShown, 0);
    EXPECT_EQ(ads->stats().sdkInits, 1);
    EXPECT_EQ(game->bannerHeightCalls, 1);
    std::filesystem::remove(consentFile);
}

// A screen wider than the game's column (a desktop window, a tablet on its side): the banner is as
// wide as the column, so its height is no more than the layout kept free, no button of the main view
// lies under it, and nothing laid out before it came moves. The phone presets keep their banner.
TEST_F(AdsFixture, OnAWideScreenTheBannerIsAsWideAsTheColumnAndCoversNoButton) {
    // Edges in canvas units, with x0 < x1 and y0 < y1. The comparisons are strict, so a button
    // whose bottom edge just touches the banner's top does not count as overlapping.
    struct Rect {
        float x0, y0, x1, y1;
        bool Overlaps(const Rect& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
    };
    // Size is taken with the world scale, so scaled parents count. `fabs` keeps the edges in order
    // for an object mirrored by a negative scale; rotation is not considered.
    auto rectOf = [](const SceneObject* o) {
        const Vec3 p = o->WorldPosition(), k = o->WorldScale();
        const float hw = o->size().x * std::fabs(k.x) * 0.5f, hh = o->size().y * std::fabs(k.y) * 0.5f;
        return Rect{p.x - hw, p.y - hh, p.x + hw, p.y + hh};
    };
    // Every pressable object of the main view, where it is.
    auto buttons = [&](SceneObject* root) {
        std::vector<std::pair<std::string, Rect>> out;
        std::vector<SceneObject*> todo{root};
        // Walks the tree with a stack of its own. A hidden object is dropped before its children
        // are pushed, so its whole subtree is left out. The same tree gives the same order each
        // time, which lets the two lists below be compared by index.
        while (!todo.empty()) {
            SceneObject* o = todo.back();
            todo.pop_back();
            if (!o->ShownInTree()) continue;
            // An object whose button cannot be pressed is not listed, but its children are still
            // visited.
            if (Button* b = o->Get<Button>(); b && b->pressable()) out.emplace_back(o->name(), rectOf(o));
            for (auto& c : o->children()) todo.push_back(c.get());
        }
        return out;
    };
    sim.consent = SimSettings::Consent::NotRequired;
    // The heights can be worked out. At 326 dpi a dp is 326/160 = 2.0375 pixels, so 640 pixels are
    // 314 dp; that gets the least height, 50 dp or 101.9 pixels, and a unit is a pixel there. At
    // 458 dpi 1125 pixels are 393 dp, the height is 61 dp or 174.6 pixels, and times 640/1125 that
    // is 99.3 units.
    struct Case {
        ScreenInfo screen;
        float bannerHeight;  // in units, as the network reports it
    } cases[] = {
        {{1600, 1000, 0, 0, 1600, 1000, 326}, 115.7f}, {{2400, 1000, 0, 0, 2400, 1000, 326}, 115.7f},
        {{1000, 1000, 0, 0, 1000, 1000, 326}, 115.7f}, {{1600, 1000, 0, 0, 1600, 1000, 96}, 61.3f},
        {{640, 1136, 0, 0, 640, 1136, 326}, 101.9f},   {{1125, 2436, 0, 102, 1125, 2202, 458}, 99.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.screen.width) + "x" + std::to_string(c.screen.height) + " at " +
                     std::to_string(static_cast<int>(c.screen.dpi)) + " dpi");
        Launch(c.screen);
        const float estimate = game->BANNER_HEIGHT;
        // Taken before the banner has loaded, as the reference for the check that its arrival
        // moves nothing.
        const auto before = buttons(game->gameView);
        // Guards the loop below, which would pass without checking anything if the walk found no
        // buttons.
        ASSERT_GE(before.size(), 6u) << "the five play buttons and the settings button";
        Step(2);
        SceneObject* banner = ads->bannerObject();
        ASSERT_NE(banner, nullptr);
        ASSERT_EQ(game->bannerHeightCalls, 1);
        const Rect b = rectOf(banner);
        // The tolerance is for widths in whole dp: 314 dp at 326 dpi make 639.8 pixels, not 640.
        EXPECT_NEAR(b.x1 - b.x0, 640, 3) << "as wide as the column";
        EXPECT_NEAR(b.y1 - b.y0, c.bannerHeight, 0.1f);
        EXPECT_LE(game->BANNER_HEIGHT, estimate);
        const auto after = buttons(game->gameView);
        // Has to hold before the loop, which reads `before[i]` for each index of `after`.
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < after.size(); ++i) {
            const auto& [name, r] = after[i];
            EXPECT_FALSE(r.Overlaps(b)) << name << " [" << r.x0 << ".." << r.x1 << " x " << r.y0 << ".." << r.y1
                                        << "] lies under the banner, whose top is at " << b.y1;
            EXPECT_EQ(name, before[i].first);
            EXPECT_FLOAT_EQ(r.y0, before[i].second.y0) << name << " moved";
            EXPECT_FLOAT_EQ(r.x0, before[i].second.x0) << name << " moved";
        }
    }
}

// Three ways to have no form: none is required, asking for the consent state fails, or an earlier
// answer is on record. Each must still start the network, and just once, so a failed consent
// request does not cost the game its ads.
TEST_F(AdsFixture, WithoutAFormToShowTheNetworkStartsOnce) {
    struct Case {
        SimSettings::Consent consent;
        const char* stored;  // consent record before the start
        bool logsError;
    } cases[] = {{SimSettings::Consent::NotRequired, nullptr, false},
                 {SimSettings::Consent::Error, nullptr, true},
                 {SimSettings::Consent::Required, "obtained declined\n", false}};
    for (const auto& c : cases) {
        consentFile = TempFile("consent-case");
        // The temporary stream closes at the end of the statement, so the record is on disk before
        // `Launch` reads it.
        if (c.stored) std::ofstream(consentFile) << c.stored;
        sim.consent = c.consent;
        Launch();
        Step(3);
        EXPECT_EQ(Overlay(), "") << static_cast<int>(c.consent);
        EXPECT_EQ(ads->stats().consentFormsShown, 0);
        EXPECT_EQ(ads->stats().sdkInits, 1);
        EXPECT_EQ(ads->stats().bannerRequests, 1);
        EXPECT_EQ(game->bannerHeightCalls, 1);
        // Of the three cases, the failed consent request alone may leave an error line; the other
        // two are ordinary starts.
        EXPECT_EQ(Logged(tp->system, "E "), c.logsError);
        std::filesystem::remove(consentFile);
    }
}

// A record that does not parse counts as no answer: a warning is logged, the form is shown again,
// and the new answer replaces the bad text.
TEST_F(AdsFixture, AnUnreadableConsentRecordAsksAgainAndDecliningIsRemembered) {
    consentFile = TempFile("consent-bad");
    std::ofstream(consentFile) << "garbage\n";
    Launch();
    Step(1.2);
    EXPECT_EQ(Overlay(), "consent");
    EXPECT_TRUE(Logged(tp->system, "W ads: unreadable consent record"));
    ASSERT_TRUE(Click("Consent Decline Button"));
    Step(1);
    EXPECT_EQ(ads->consentAnswer(), "declined");
    std::string word, choice;
    // Reads the record back as two words, the same form that the stored case of the test above
    // feeds in.
    std::ifstream(consentFile) >> word >> choice;
    EXPECT_EQ(word + " " + choice, "obtained declined");
    std::filesystem::remove(consentFile);
}

// The directory does not exist, so writing fails. The answer must still take effect for this run:
// the form closes and the network starts a second time.
TEST_F(AdsFixture, AnAnswerThatCannotBeWrittenStillClosesTheForm) {
    consentFile = "/nonexistent-velmora-dir/ads-consent.txt";
    Launch();
    Step(1.2);
    ASSERT_TRUE(Click("Consent Accept Button"));
    Step(1.5);
    EXPECT_EQ(Overlay(), "");
    EXPECT_EQ(ads->stats().sdkInits, 2);
    EXPECT_TRUE(Logged(tp->system, "W ads: cannot write the consent record"));
}

// The banner is requested but none arrives, so the height handler does not run and the layout
// keeps the room it set aside at the start.
TEST_F(AdsFixture, ABannerThatDoesNotFillKeepsTheEstimatedHeight) {
    sim.consent = SimSettings::Consent::NotRequired;
    sim.adsFill = false;
    Launch();
    const float estimate = game->BANNER_HEIGHT;
    Step(3);
    EXPECT_EQ(ads->stats().bannerRequests, 1);
    EXPECT_EQ(ads->bannerObject(), nullptr);
    EXPECT_EQ(game->bannerHeightCalls, 0);
    EXPECT_FLOAT_EQ(game->BANNER_HEIGHT, estimate);
    EXPECT_FALSE(game->_adNetwork->IsInterstitialLoaded());
}

TEST_F(AdsFixture, NoFillAnywhereRunsTheCallbackAtOnce) {
    sim.consent = SimSettings::Consent::NotRequired;
    sim.adsFill = false;
    sim.videoFill = false;
    Launch();
    Step(3);
    // Loads that brought nothing are counted too, so the check below compares with this number and
    // not with a fixed one.
    const int loads = ads->stats().interstitialLoads;
    int calls = 0;
    // No frame is played between the call and the check: with nothing to show, the callback runs
    // inside `ShowInterstitial`. Callers must be ready for it to run before the call returns.
    game->ShowInterstitial([&] { ++calls; });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Overlay(), "");
    EXPECT_EQ(ads->stats().interstitialLoads, loads + 1) << "the next show asks for a new one";
    game->ShowInterstitial({});  // an absent callback is skipped
    Step(1);
    EXPECT_EQ(calls, 1);
}

TEST_F(AdsFixture, AnInterstitialClosesAfterItsCountdownAndRunsItsCallbackOnce) {
    sim.consent = SimSettings::Consent::NotRequired;
    sim.adsDuration = 9;  // closable after 3 s
    Launch();
    Step(2);
    ASSERT_TRUE(game->_adNetwork->IsInterstitialLoaded());
    int calls = 0;
    game->ShowInterstitial([&] { ++calls; });
    Step(0.1);
    EXPECT_EQ(Overlay(), "interstitial");
    EXPECT_FALSE(OnScreen("Ad Close Button"));
    // A 9 s ad gives a 3 s countdown, and a few frames in the text still reads 3.
    EXPECT_EQ(tp->scene.Find("Ad Countdown")->Get<Text>()->text(), "Close in 3");
    Step(3);
    ASSERT_TRUE(Click("Ad Close Button"));
    EXPECT_EQ(calls, 0) << "the closed event arrives on the next frame";
    Step(0.1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Overlay(), "");
    // Further frames must not deliver the closed event again. The second load counted below is the
    // replacement for the ad just used.
    Step(1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ads->stats().interstitialLoads, 2);
    EXPECT_TRUE(game->_adNetwork->IsInterstitialLoaded());
    EXPECT_TRUE(Logged(tp->system, "I Interstitial ad received a paid event. (currency: USD, value: 0"));
}

// A caller can lose its callback: when a second show comes in while an ad is up, the first
// callback does not run, not even once that ad is closed.
TEST_F(AdsFixture, ASecondShowWhileOneShowsDropsTheFirstCallback) {
    sim.consent = SimSettings::Consent::NotRequired;
    // The close button comes after a third of the duration, here 1 s, so it is there after the 1.6
    // s stepped below.
    sim.adsDuration = 3;
    Launch();
    Step(2);
    int first = 0, second = 0;
    // Goes straight to the ad network's script. Through `game->ShowInterstitial` the second show
    // could be taken by the video network, which stands in when no interstitial is loaded.
    game->_adNetwork->ShowInterstitial([&] { ++first; });
    Step(0.1);
    game->_adNetwork->ShowInterstitial([&] { ++second; });
    EXPECT_EQ(second, 1) << "nothing loaded: at once";
    Step(1.5);
    ASSERT_TRUE(Click("Ad Close Button"));
    Step(2);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(Overlay(), "");
}

// Here the ad loads but cannot be shown. The callback still runs, so whatever waits for it goes
// on, and the failed ad is replaced by a fresh load.
TEST_F(AdsFixture, AnInterstitialThatFailsToShowRunsItsCallbackAndLoadsAnother) {
    sim.consent = SimSettings::Consent::NotRequired;
    sim.adsShow = SimSettings::Show::Fail;
    Launch();
    Step(2);
    int calls = 0;
    game->ShowInterstitial([&] { ++calls; });
    Step(0.1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Overlay(), "");
    Step(1);
    EXPECT_EQ(ads->stats().interstitialLoads, 2);
    EXPECT_TRUE(game->_adNetwork->IsInterstitialLoaded());
}

TEST_F(AdsFixture, TheVideoNetworkStandsInAndCallsBackAfterASkip) {
    sim.consent = SimSettings::Consent::NotRequired;
    sim.adsFill = false;
    Launch();
    EXPECT_EQ(video->stats().loads, 0) << "no load before the network has started";
    // A load asked for before the network has started is dropped, as the unchanged count shows;
    // the ad found loaded after the next step comes from the start itself.
    game->_videoAds->LoadAd();
    EXPECT_EQ(video->stats().loads, 0);
    Step(2);
    ASSERT_TRUE(game->_videoAds->IsLoaded());
    EXPECT_EQ(video->gameId(), "5174031");
    EXPECT_EQ(game->_videoAds->_adUnitId, "Android_Interstitial");
    int calls = 0;
    AccessibleLayer layer;
    tp->p.accessible = &layer;
    game->ShowInterstitial([&] { ++calls; });
    Step(0.1);
    EXPECT_EQ(Overlay(), "video");
    // A screen reader names it as the player reads it (not by the network's kind of overlay).
    ASSERT_NE(layer.dialog(), nullptr);
    EXPECT_EQ(layer.dialog()->name, "VIDEO AD");
    std::vector<std::string> labels;
    for (const AccessibleNode& n : layer.nodes()) labels.push_back(n.Label());
    EXPECT_NE(std::find(labels.begin(), labels.end(), "SKIP"), labels.end());
    // The layer is a local of this test, so the platform has to let go of it before it goes out of
    // scope.
    tp->p.accessible = nullptr;
    EXPECT_EQ(video->stats().videoShows, 1);
    // Results for another placement are not ours.
    game->_videoAds->OnAdShowComplete("Android_Rewarded", videoads::ShowCompletionState::COMPLETED);
    game->_videoAds->OnAdShowFailure("Android_Rewarded", videoads::ShowError::Unknown, "");
    EXPECT_EQ(calls, 0);
    ASSERT_TRUE(Click("Ad Close Button"));  // skip at once
    Step(0.1);
    EXPECT_EQ(calls, 1);
    // The reload has been asked for but not answered yet; the ad is ready again after the further
    // second below.
    EXPECT_FALSE(game->_videoAds->IsLoaded());
    EXPECT_EQ(video->stats().loads, 2) << "reloaded after the skip";
    Step(1);
    EXPECT_TRUE(game->_videoAds->IsLoaded());
}

// If the start fails, the initialized flag stays false and no load is made. With the ad network
// empty as well, the show falls through to the callback at once.
TEST_F(AdsFixture, AVideoNetworkThatFailsToStartLoadsNothing) {
    sim.consent = SimSettings::Consent::NotRequired;
    sim.adsFill = false;
    sim.videoInit = false;
    Launch();
    Step(2);
    EXPECT_FALSE(game->_videoAds->_isInitialized);
    EXPECT_EQ(video->stats().loads, 0);
    int calls = 0;
    game->ShowInterstitial([&] { ++calls; });
    EXPECT_EQ(calls, 1);
}

namespace {
// A rewarded button as a popup would hold it, with a record of what came back. `earned` is also
// false when nothing called back, so it says something only together with `calls`.
struct Rewarded {
    RewardedAdsScript* script = nullptr;
    SceneObject* host = nullptr;
    int calls = 0;
    bool earned = false;
    void Add(Scene& scene) {
        host = scene.Create("Video Button");
        script = host->Add<RewardedAdsScript>();
        script->LoadAd();
    }
    void Show() {
        // The callback keeps `this`, so a `Rewarded` must stay where it is, neither moved nor
        // copied, while its ad can still report.
        script->ShowAd([this](bool e) {
            ++calls;
            earned = e;
        });
    }
};
}  // namespace

TEST_F(AdsFixture, RewardedPrefersTheAdNetworkAndPaysOnCompletion) {
    sim.consent = SimSettings::Consent::NotRequired;
    sim.adsDuration = 6;
    Launch();
    Step(2);
    Rewarded r;
    r.Add(tp->scene);
    Step(1);
    ASSERT_TRUE(r.script->_isLoaded);
    ASSERT_TRUE(r.script->_rewardedAd && r.script->_rewardedAd->CanShowAd());
    r.Show();
    Step(0.1);
    EXPECT_EQ(Overlay(), "rewarded");
    EXPECT_EQ(ads->stats().rewardedShows, 1);
    // The video network had ads to give as well, so the zero shows a preference and not a lack of
    // choice.
    EXPECT_EQ(video->stats().videoShows, 0);
    EXPECT_TRUE(OnScreen("Ad Close Button")) << "a rewarded video may be closed at once";
    // Plays past the 6 s duration. The reward comes when the video has run out, with the overlay
    // still open, so closing it afterwards must not pay again.
    Step(6);
    EXPECT_EQ(r.calls, 1);
    EXPECT_TRUE(r.earned);
    ASSERT_TRUE(Click("Ad Close Button"));
    Step(0.1);
    EXPECT_EQ(Overlay(), "");
    EXPECT_EQ(r.calls, 1);
    EXPECT_EQ(ads->stats().rewardedLoads, 2) << "a new rewarded ad after the close";
}

TEST_F(AdsFixture, RewardedOutcomesOfBothSources) {
    // For `videoLoadsAfter`, two loads are made before the show: the game's own placement and the
    // one of `Rewarded`. So 2 means no reload, and 3 means that the video network loaded again
    // after the show.
    struct Case {
        const char* what;
        bool adsFill;
        SimSettings::Rewarded adsResult;
        SimSettings::VideoResult videoResult;
        bool clickClose;  // the player closes at once
        int calls;        // callback runs
        bool earned;
        int videoLoadsAfter;  // video-network loads once the show is over
    } cases[] = {
        {"ad network, closed early: never calls back", true, SimSettings::Rewarded::Earned,
         SimSettings::VideoResult::Completed, true, 0, false, 2},
        {"ad network gives up by itself", true, SimSettings::Rewarded::Closed, SimSettings::VideoResult::Completed,
         false, 0, false, 2},
        {"ad network fails to show", true, SimSettings::Rewarded::Fail, SimSettings::VideoResult::Completed, false, 1,
         false, 2},
        {"video network completed", false, SimSettings::Rewarded::Earned, SimSettings::VideoResult::Completed, false, 1,
         true, 3},
        {"video network skipped: no reload", false, SimSettings::Rewarded::Earned, SimSettings::VideoResult::Completed,
         true, 1, false, 2},
        {"video network unknown ending", false, SimSettings::Rewarded::Earned, SimSettings::VideoResult::Unknown, false,
         1, false, 2},
        {"video network fails to show: reload", false, SimSettings::Rewarded::Earned, SimSettings::VideoResult::Fail,
         false, 1, false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts from the defaults each time, so no setting of the case before leaks into this
        // one.
        sim = SimSettings{};
        sim.consent = SimSettings::Consent::NotRequired;
        sim.adsFill = false;  // no interstitial to get in the way
        sim.rewardedFill = c.adsFill;
        sim.rewardedResult = c.adsResult;
        sim.videoResult = c.videoResult;
        sim.adsDuration = 3;
        Launch();
        Step(2);
        Rewarded r;
        r.Add(tp->scene);
        Step(1);
        ASSERT_TRUE(r.script->IsLoaded());
        const int loadsBefore = ads->stats().rewardedLoads;
        r.Show();
        Step(0.1);
        if (c.clickClose) {
            ASSERT_TRUE(Click("Ad Close Button"));
        } else if (Overlay() != "") {
            Step(3.2);
            // Some endings take the overlay down by themselves and others wait for the player, so
            // the button is pressed only if it is still there.
            if (OnScreen("Ad Close Button")) {
                ASSERT_TRUE(Click("Ad Close Button"));
            }
        }
        Step(0.2);
        EXPECT_EQ(Overlay(), "");
        EXPECT_EQ(r.calls, c.calls);
        EXPECT_EQ(r.earned, c.earned);
        EXPECT_EQ(video->stats().loads, c.videoLoadsAfter);
        // The ad network loads a new rewarded ad after each of its endings here, whether closed
        // early, given up or failed to show.
        if (c.adsFill) {
            EXPECT_EQ(ads->stats().rewardedLoads, loadsBefore + 1);
        }
    }
}

// After a skip the script still says it is loaded although the placement is used up. `IsLoaded` is
// therefore no promise that the next show will work; that show may come back with false.
TEST_F(AdsFixture, ASkippedVideoIsNotReloadedAndTheNextShowTriesTheSamePlacement) {
    sim.consent = SimSettings::Consent::NotRequired;
    sim.rewardedFill = false;
    Launch();
    Step(2);
    Rewarded r;
    r.Add(tp->scene);
    Step(1);
    r.Show();
    Step(0.1);
    ASSERT_TRUE(Click("Ad Close Button"));
    Step(0.1);
    EXPECT_EQ(r.calls, 1);
    EXPECT_FALSE(r.earned);
    EXPECT_TRUE(r.script->IsLoaded()) << "left as it was";
    r.Show();  // the placement was used up: the network says so, and the placement loads again
    Step(0.1);
    EXPECT_EQ(r.calls, 2);
    EXPECT_FALSE(r.earned);
    // The second show is counted too: it did reach the network, which then refused it.
    EXPECT_EQ(video->stats().videoShows, 2);
}

TEST_F(AdsFixture, RewardedWithNothingLoadedCallsBackFalseAtOnce) {
    sim.consent = SimSettings::Consent::NotRequired;
    sim.rewardedFill = false;
    sim.videoFill = false;
    Launch();
    Step(2);
    Rewarded r;
    r.Add(tp->scene);
    Step(1);
    EXPECT_FALSE(r.script->IsLoaded());
    r.Show();
    // As with interstitials, the answer comes inside the call, with no frame played in between.
    EXPECT_EQ(r.calls, 1);
    EXPECT_FALSE(r.earned);
}

// A video may outlast the component that started it. Its late result must reach neither the old
// callback nor another component that is alive by then.
TEST_F(AdsFixture, ResultsForAComponentThatHasGoneReachNothing) {
    sim.consent = SimSettings::Consent::NotRequired;
    sim.adsDuration = 2;
    for (bool adNetwork : {true, false}) {
        SCOPED_TRACE(adNetwork ? "ad network" : "video network");
        sim.rewardedFill = adNetwork;
        sim.adsFill = false;
        Launch();
        Step(2);
        Rewarded r;
        r.Add(tp->scene);
        Step(1);
        r.Show();
        Step(0.1);
        ASSERT_NE(Overlay(), "");
        // The popup goes with its component while the video plays; a second one loads meanwhile.
        r.host->Destroy();
        Rewarded pending;
        pending.Add(tp->scene);
        // Plays frames so that the requested destruction is carried out while the video is still
        // running; the next step then takes it past its 2 s.
        Step(0.1);
        Step(2.5);
        if (OnScreen("Ad Close Button")) {
            ASSERT_TRUE(Click("Ad Close Button"));
        }
        Step(1);
        // Only the counter of `r` is read from here on, as its `script` and `host` went with the
        // destroyed object.
        EXPECT_EQ(r.calls, 0);
        EXPECT_EQ(pending.calls, 0);
        // The second component keeps the ad it loaded, so the end of the first one's show did not
        // touch its state.
        EXPECT_TRUE(pending.script->IsLoaded());
    }
}

TEST_F(AdsFixture, WithoutAdNetworksTheGameRunsAsBefore) {
    // Built by hand because `Launch` would install both networks. Here the platform's ad pointers
    // stay unset, and each show has to answer at once.
    tp = std::make_unique<TestPlatform>();
    game = BuildGameScene(tp->scene, &tp->resources);
    tp->Frame();
    Step(3);
    EXPECT_EQ(game->bannerHeightCalls, 0);
    int calls = 0;
    game->ShowInterstitial([&] { ++calls; });
    EXPECT_EQ(calls, 1);
    Rewarded r;
    r.Add(tp->scene);
    r.Show();
    EXPECT_EQ(r.calls, 1);
}

// The heights fit 50 dp for each 320 dp of width, held between 50 and 90: 480 gives 75, 393 gives
// 61.4 and so 61, 200 would give 31 and is raised to 50, 1280 would give 200 and is cut to 90.
TEST(SimAdsTest, AdaptiveBannersGrowWithTheScreenWidthBetween50And90Dp) {
    SimAds ads(SimSettings{}, "");
    struct Case {
        int widthDp, heightDp;
    } cases[] = {{200, 50}, {320, 50}, {393, 61}, {480, 75}, {576, 90}, {1280, 90}};
    for (const auto& c : cases) {
        const ads::AdSize s = ads.PortraitAnchoredAdaptiveBannerAdSize(c.widthDp);
        EXPECT_EQ(s.width, c.widthDp);
        EXPECT_EQ(s.height, c.heightDp) << c.widthDp;
    }
}

// Deliveries go by due time and not by the order of queueing: the entry for 0.5 runs before the
// one for 1.0, which was queued first.
TEST(SimQueueTest, WhatADeliveryQueuesWaitsForTheNextPump) {
    SimQueue q;
    std::vector<int> order;
    q.At(1.0, [&] { order.push_back(2); });
    q.At(0.5, [&] {
        order.push_back(1);
        // Already due when it is queued, yet left for the next pump. Otherwise a delivery that
        // keeps queueing another one at once could hold a single pump for ever.
        q.At(0.0, [&] { order.push_back(3); });
    });
    q.At(5.0, [&] { order.push_back(9); });
    q.Pump(0.4);
    EXPECT_TRUE(order.empty());
    q.Pump(1.0);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    q.Pump(1.0);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    // What is left is the entry for 5.0, which has not come due; delivered entries are gone from
    // the queue.
    EXPECT_EQ(q.size(), 1u);
}
