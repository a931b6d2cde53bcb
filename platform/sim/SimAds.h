#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/Ads.h"
#include "platform/FrameService.h"
#include "platform/scene/SceneObject.h"
#include "platform/sim/SimQueue.h"
#include "platform/sim/SimSettings.h"

class Text;

// A complete local advertising network: its consent form, banner, interstitials and rewarded
// videos are house ads drawn over the game, with the fill, latency, length and outcomes that
// `SimSettings` asks for. Time is the game clock's, so a manual clock drives every wait. The
// user's consent answer is kept in its own file, so a later start does not ask again.
class SimAds : public Ads, public FrameService {
public:
    // What the network was asked to do, for tools and tests.
    struct Stats {
        int sdkInits = 0, bannerRequests = 0, interstitialLoads = 0, interstitialShows = 0, rewardedLoads = 0,
            rewardedShows = 0, consentFormsShown = 0;
    };

    // `consentFile` empty keeps the answer in memory only.
    SimAds(const SimSettings& settings, std::string consentFile);
    ~SimAds() override;

    void Pump() override;

    void RequestConsentInfoUpdate(const ads::ConsentRequestParameters& params,
                                  std::function<void(std::optional<ads::FormError>)> onUpdated) override;
    bool IsConsentFormAvailable() const override { return formAvailable_; }
    ads::ConsentStatus GetConsentStatus() const override { return status_; }
    void LoadConsentForm(
        std::function<void(std::shared_ptr<ads::ConsentForm>, std::optional<ads::FormError>)> onLoaded) override;
    void SetRaiseAdEventsOnMainThread(bool value) override { mainThread_ = value; }
    void SetRequestConfiguration(const ads::RequestConfiguration& config) override { config_ = config; }
    void Initialize(std::function<void(const ads::InitializationStatus&)> onComplete) override;
    ads::AdSize PortraitAnchoredAdaptiveBannerAdSize(int widthDp) const override;
    int FullWidthDp() const override;
    std::shared_ptr<ads::BannerView> CreateBanner(const std::string& adUnitId, ads::AdSize size,
                                                  ads::AdPosition position) override;
    void LoadInterstitial(
        const std::string& adUnitId, const ads::AdRequest& request,
        std::function<void(std::shared_ptr<ads::InterstitialAd>, std::optional<ads::AdError>)> onLoaded) override;
    void LoadRewarded(
        const std::string& adUnitId, const ads::AdRequest& request,
        std::function<void(std::shared_ptr<ads::RewardedAd>, std::optional<ads::AdError>)> onLoaded) override;

    // What a watched rewarded video pays, as the program set its ad unit up on the network.
    void SetReward(ads::Reward reward) { reward_ = std::move(reward); }
    const Stats& stats() const { return stats_; }
    SimSettings& settings() { return settings_; }
    bool raisesEventsOnMainThread() const { return mainThread_; }
    const ads::RequestConfiguration& requestConfiguration() const { return config_; }
    const ads::ConsentRequestParameters& consentParameters() const { return consentParams_; }
    // The banner on screen, if any.
    SceneObject* bannerObject() const { return bannerObject_.get(); }
    // "accepted", "declined" or "" (not asked yet).
    const std::string& consentAnswer() const { return answer_; }

    class Banner;
    class Interstitial;
    class Rewarded;
    class Form;

private:
    friend class Banner;
    friend class Interstitial;
    friend class Rewarded;
    friend class Form;

    struct Showing {
        std::shared_ptr<Interstitial> interstitial;
        std::shared_ptr<Rewarded> rewarded;
        double start = 0;
        Ref<SceneObject> overlay;
        Ref<SceneObject> close;
        Ref<SceneObject> bar;
        Text* countdown = nullptr;
        float barWidth = 0;
        int shownSecond = -1;
        bool ended = false;
    };

    double Now() const;
    // Queues `fn` for the main thread, `delay` seconds of game time from now.
    void Post(double delay, std::function<void()> fn);
    void ReadAnswer();
    void Answer(bool accepted, std::function<void(std::optional<ads::FormError>)> onDismissed);
    void ShowBanner(Banner& banner);
    void RemoveBanner(const Banner& banner);
    bool Busy() const { return showing_.has_value(); }
    void OpenFullScreen(std::shared_ptr<Interstitial> interstitial, std::shared_ptr<Rewarded> rewarded);
    void CloseFullScreen();
    void UpdateShowing(double now);

    std::shared_ptr<SimAds*> token_ = std::make_shared<SimAds*>(this);
    SimSettings settings_;
    std::string consentFile_;
    SimQueue queue_;
    Stats stats_;
    bool mainThread_ = false;
    ads::RequestConfiguration config_;
    ads::ConsentRequestParameters consentParams_;
    ads::ConsentStatus status_ = ads::ConsentStatus::Unknown;
    bool formAvailable_ = false;
    std::string answer_;
    Ref<SceneObject> consentOverlay_;
    std::weak_ptr<const Banner> shownBanner_;
    Ref<SceneObject> bannerObject_;
    std::optional<Showing> showing_;
    ads::Reward reward_{"reward", 1};
};
