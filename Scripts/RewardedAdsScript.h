#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/Ads.h"
#include "platform/VideoAds.h"
#include "platform/scene/SceneObject.h"

// The video bonus's ad: offers the advertising network's rewarded format first, the video-ad
// network's rewarded placement second, and tells the caller whether the reward was earned.
// Added to the free-credits popup's video button; goes with the popup, and results that
// arrive after that reach nothing.
class RewardedAdsScript : public Component, public videoads::LoadListener, public videoads::ShowListener {
public:
    std::unique_ptr<Component> Clone() const override { return CopyMembers(*this); }
    std::shared_ptr<ads::RewardedAd> _rewardedAd;
    // What the game's rewarded ad unit is set up to pay on the advertising network.
    static constexpr const char* kRewardType = "credits";
    static constexpr double kRewardAmount = 1;
    std::string _androidAdUnitId = "Android_Rewarded";
    std::string _iOsAdUnitId = "iOS_Rewarded";
    std::string _adUnitId;
    bool _isLoaded = false;
    std::function<void(bool)> _callback;

    void LoadAd();
    // `callback(true)` when the reward was earned; false when nothing could be shown or it failed.
    void ShowAd(std::function<void(bool)> callback);
    bool IsLoaded() const;
    void RequestAndLoadRewardedAd();

    void OnAdLoaded(const std::string& adUnitId) override;
    void OnAdFailedToLoad(const std::string& adUnitId, videoads::LoadError error, const std::string& message) override;
    void OnAdShowFailure(const std::string& adUnitId, videoads::ShowError error, const std::string& message) override;
    void OnAdShowStart(const std::string& adUnitId) override;
    void OnAdShowClick(const std::string& adUnitId) override;
    void OnAdShowComplete(const std::string& adUnitId, videoads::ShowCompletionState showCompletionState) override;

    bool WantsUpdate() const override { return false; }

private:
    // Runs and clears the pending callback.
    void Finish(bool earned);
    template <class F>
    auto Guarded(F f) {
        return [life = std::weak_ptr<int>(life_), f = std::move(f)](auto&&... args) {
            if (life.lock()) f(std::forward<decltype(args)>(args)...);
        };
    }
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
    std::shared_ptr<RewardedAdsScript> self_{life_, this};
};
