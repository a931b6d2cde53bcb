/*
 * Checks how SimSettings::Apply turns NAME=VALUE texts into fields, and how it reports the ones it
 * refuses. The good texts all go into one object, the bad ones each into a fresh object with its
 * own error text.
 */
#include <gtest/gtest.h>

#include "platform/sim/SimSettings.h"

TEST(SimSettingsTest, AcceptsEveryNameAndValue) {
    SimSettings s;
    std::string err;
    // The settings add up in s, so the checks after the loop also show that no later text undid an
    // earlier one.
    for (const char* nv : {"consent=not-required", "ads.fill=0", "ads.latency=2.5", "ads.show=fail", "rewarded.fill=0",
                           "rewarded.result=closed", "video.init=fail", "video.fill=0", "video.result=skipped",
                           "ads.duration=3", "service.signin=cancel"})
        EXPECT_TRUE(s.Apply(nv, err)) << nv << ": " << err;
    EXPECT_EQ(s.consent, SimSettings::Consent::NotRequired);
    EXPECT_FALSE(s.adsFill);
    EXPECT_DOUBLE_EQ(s.adsLatency, 2.5);
    EXPECT_EQ(s.rewardedResult, SimSettings::Rewarded::Closed);
    EXPECT_FALSE(s.videoInit);
    EXPECT_EQ(s.videoResult, SimSettings::VideoResult::Skipped);
    EXPECT_DOUBLE_EQ(s.adsDuration, 3);
    EXPECT_EQ(s.serviceSignIn, SimSettings::SignIn::Cancel);
}

TEST(SimSettingsTest, WrongNamesAndValuesSayWhich) {
    struct Case {
        const char* in;
        // A part of the error text that must appear: normally the setting's name, but the expected
        // form when the input has no equals sign. The nan case matters because NaN is not less
        // than zero, so a plain sign check would let it through.
        const char* mentions;
    } cases[] = {{"bogus=1", "bogus"},
                 {"ads.fill=yes", "ads.fill"},
                 {"ads.latency=-1", "ads.latency"},
                 {"ads.latency=nan", "ads.latency"},
                 {"consent", "NAME=VALUE"},
                 {"video.result=", "video.result"},
                 {"ads.duration=0", "ads.duration"}};
    for (const auto& c : cases) {
        SimSettings s;
        std::string err;
        EXPECT_FALSE(s.Apply(c.in, err)) << c.in;
        EXPECT_NE(err.find(c.mentions), std::string::npos) << c.in << " -> " << err;
    }
}
