#pragma once
#include <string>

// How the simulated services behave: what the local ad networks fill, how long they take and
// how their shows end, and what the game service answers. Set with `--sim NAME=VALUE`.
struct SimSettings {
    enum class Consent { Required, NotRequired, Error };
    enum class Show { Ok, Fail };
    enum class Rewarded { Earned, Closed, Fail };
    enum class VideoResult { Completed, Skipped, Unknown, Fail };
    enum class SignIn { Ok, Cancel, Fail };

    Consent consent = Consent::Required;
    bool adsFill = true;
    double adsLatency = 0.5;  // seconds of game time before a load or consent answer arrives
    Show adsShow = Show::Ok;
    bool rewardedFill = true;
    Rewarded rewardedResult = Rewarded::Earned;
    bool videoInit = true;
    bool videoFill = true;
    VideoResult videoResult = VideoResult::Completed;
    double adsDuration = 15;  // length of a simulated video; an interstitial may close after a third
    SignIn serviceSignIn = SignIn::Ok;

    // Applies one "NAME=VALUE"; false with `error` naming what is wrong, after `source` (how the
    // caller names these settings).
    bool Apply(const std::string& nameValue, std::string& error, const std::string& source = "setting");
    // The names and their values, for usage texts.
    static std::string Help();
};
