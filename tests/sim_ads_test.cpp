// The simulated networks on their own: what they answer, when, and to whom.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestPlatform.h"
#include "platform/scene/Graphics.h"
#include "platform/sim/Overlay.h"
#include "platform/sim/SimAds.h"
#include "platform/sim/SimVideoAds.h"

namespace {
// Writes down every listener call as one line.
struct Recorder : videoads::InitializationListener, videoads::LoadListener, videoads::ShowListener {
    // All three listener roles write to this one list, so a test can check the order of calls
    // across them.
    std::vector<std::string> calls;
    void OnInitializationComplete() override { calls.push_back("init ok"); }
    // Neither the error nor the message is kept, so a failed start looks the same whatever its
    // cause.
    void OnInitializationFailed(videoads::InitializationError, const std::string&) override {
        calls.push_back("init failed");
    }
    void OnAdLoaded(const std::string& p) override { calls.push_back("loaded " + p); }
    void OnAdFailedToLoad(const std::string& p, videoads::LoadError e, const std::string&) override {
        // Enum values are recorded as integers, so the expected lines below depend on the numeric
        // values of the enumerators.
        calls.push_back("load failed " + p + " " + std::to_string(static_cast<int>(e)));
    }
    void OnAdShowFailure(const std::string& p, videoads::ShowError e, const std::string&) override {
        calls.push_back("show failed " + p + " " + std::to_string(static_cast<int>(e)));
    }
    void OnAdShowStart(const std::string& p) override { calls.push_back("start " + p); }
    void OnAdShowClick(const std::string& p) override { calls.push_back("click " + p); }
    void OnAdShowComplete(const std::string& p, videoads::ShowCompletionState s) override {
        calls.push_back("complete " + p + " " + std::to_string(static_cast<int>(s)));
    }
};
}  // namespace

TEST(SimVideoAdsTest, AnswersOnTheGameClockAndNeverFromInsideACall) {
    TestPlatform tp;
    SimSettings s;
    s.adsLatency = 1;
    SimVideoAds net(s);
    // The test never updates the network itself. Being listed as a service is what lets the frames
    // of tp drive it.
    tp.p.services = {&net};
    auto r = std::make_shared<Recorder>();
    // Both requests come before Initialize. The refused show is answered on the next frame, while
    // the load waits out its latency and only then fails.
    net.Load("P", r);
    net.Show("P", r);
    EXPECT_TRUE(r->calls.empty()) << "nothing from inside a call";
    tp.Frame();
    EXPECT_EQ(r->calls, (std::vector<std::string>{"show failed P 0"})) << "not initialised";
    net.Initialize("123", true, r);
    // One frame plus 0.9 s is still short of the 1 s latency. The further 0.2 s passes it for both
    // the load and the start, and the load's answer comes first because it was asked first.
    tp.Run(0.9);
    EXPECT_EQ(r->calls.size(), 1u) << "the latency is game time";
    tp.Run(0.2);
    ASSERT_EQ(r->calls.size(), 3u);
    EXPECT_EQ(r->calls[1], "load failed P 1") << "the load was asked before the start";
    EXPECT_EQ(r->calls[2], "init ok");
    EXPECT_TRUE(net.testMode());
    net.Load("P", r);
    tp.Run(1.1);
    EXPECT_EQ(r->calls.back(), "loaded P");
    net.Show("Q", r);
    tp.Frame();
    EXPECT_EQ(r->calls.back(), "show failed Q 1") << "Q was never loaded";
    // Two shows before a single frame: the first starts and the second gets error 5, both on that
    // frame and in call order.
    net.Show("P", r);
    net.Show("P", r);
    tp.Frame();
    EXPECT_EQ(r->calls[r->calls.size() - 2], "start P");
    EXPECT_EQ(r->calls.back(), "show failed P 5") << "one video at a time";
    EXPECT_EQ(overlay::Top(tp.scene), "video");
    // Enough game time for the close button to appear at the default ad duration. The assertion
    // below stops the test before a null button is used.
    tp.Run(16);
    SceneObject* close = tp.scene.Find("Ad Close Button");
    ASSERT_NE(close, nullptr);
    // The click is made from test code, and the completion is looked for only after the next
    // frame.
    close->Get<Button>()->OnClick();
    tp.Frame();
    EXPECT_EQ(r->calls.back(), "complete P 1");
    EXPECT_FALSE(net.IsLoaded("P")) << "a shown placement is used up";
    // Objects marked for destruction stay in the scene until this flush, so the overlay is checked
    // after it.
    tp.scene.FlushDestroyed();
    EXPECT_EQ(overlay::Top(tp.scene), "");
}

TEST(SimVideoAdsTest, AListenerThatHasGoneMissesItsResults) {
    TestPlatform tp;
    SimVideoAds net(SimSettings{});
    tp.p.services = {&net};
    auto r = std::make_shared<Recorder>();
    net.Initialize("123", false, r);
    net.Load("P", r);
    // Drops the test's only reference while both answers are still due. The network must go on
    // changing its own state, which the two checks below read.
    r.reset();
    tp.Run(1);  // under ASan: nothing reaches the freed listener
    EXPECT_TRUE(net.IsInitialized());
    EXPECT_TRUE(net.IsLoaded("P")) << "answered after the start, to nobody";
}

TEST(SimAdsTest, AShownInterstitialCannotShowAgainAndOneFullScreenAdAtATime) {
    TestPlatform tp;
    SimSettings s;
    // Even with no latency the answer waits for a frame, hence the Frame() before got is read.
    s.adsLatency = 0;
    SimAds net(s, "");
    tp.p.services = {&net};
    std::vector<std::shared_ptr<ads::InterstitialAd>> got;
    for (int i = 0; i < 2; ++i)
        net.LoadInterstitial("unit", ads::AdRequest{},
                             [&](std::shared_ptr<ads::InterstitialAd> ad, std::optional<ads::AdError> e) {
                                 // An ASSERT inside a lambda leaves only the lambda, so the size
                                 // check after the frame is what protects got[0] and got[1].
                                 ASSERT_FALSE(e);
                                 got.push_back(ad);
                             });
    tp.Frame();
    ASSERT_EQ(got.size(), 2u);
    std::vector<std::string> events;
    for (int i = 0; i < 2; ++i) {
        // The index is captured by value because the loop variable is gone by the time the events
        // fire.
        got[i]->OnAdFullScreenContentOpened = [&events, i] { events.push_back("opened " + std::to_string(i)); };
        got[i]->OnAdFullScreenContentClosed = [&events, i] { events.push_back("closed " + std::to_string(i)); };
        got[i]->OnAdFullScreenContentFailed = [&events, i](const ads::AdError& e) {
            events.push_back("failed " + std::to_string(i) + " " + std::to_string(e.code));
        };
    }
    got[0]->Show();
    // The ad counts as used as soon as Show is called, before any frame has run.
    EXPECT_FALSE(got[0]->CanShowAd());
    got[1]->Show();  // while the first shows
    got[0]->Show();  // already shown
    tp.Frame();
    // Code 2 is the refusal while another ad is up, code 1 the refusal of an ad already shown. The
    // events keep the order of the calls.
    EXPECT_EQ(events, (std::vector<std::string>{"opened 0", "failed 1 2", "failed 0 1"}));
    // Refused shows count too: three calls, though only one ad opened.
    EXPECT_EQ(net.stats().interstitialShows, 3);
}

// A watched rewarded video pays what the program set its ad unit up to pay.
TEST(SimAdsTest, ARewardedVideoPaysWhatTheProgramSetUp) {
    TestPlatform tp;
    SimSettings s;
    s.adsLatency = 0;
    s.adsDuration = 1;
    SimAds net(s, "");
    tp.p.services = {&net};
    // Set before the load, and expected unchanged in the callback passed to Show.
    net.SetReward({"gems", 5});
    std::shared_ptr<ads::RewardedAd> ad;
    net.LoadRewarded("unit", ads::AdRequest{}, [&](std::shared_ptr<ads::RewardedAd> a, std::optional<ads::AdError> e) {
        ASSERT_FALSE(e);
        ad = a;
    });
    tp.Frame();
    ASSERT_TRUE(ad);
    std::vector<ads::Reward> paid;
    ad->Show([&](const ads::Reward& r) { paid.push_back(r); });
    // Half a second more than the one-second video. The reward must arrive exactly once, without
    // any click on a close button.
    tp.Run(1.5);
    ASSERT_EQ(paid.size(), 1u);
    EXPECT_EQ(paid[0].type, "gems");
    EXPECT_EQ(paid[0].amount, 5);
}
