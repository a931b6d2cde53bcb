/*
 * Keeps a rewarded ad ready from two networks and turns whichever one is shown into a single yes
 * or no for the caller. LoadAd asks both; ShowAd stores the caller's callback and shows one ad;
 * the network's later events reach Finish, which answers at most once per stored callback.
 * Handlers that use this object are wrapped in Guarded or go through self_, both tied to life_.
 */
#include "Scripts/RewardedAdsScript.h"

#include "BuildSettings.h"
#include "platform/Platform.h"
#include "platform/System.h"

void RewardedAdsScript::LoadAd() {
    const bool iphone = CurrentPlatform().system && CurrentPlatform().system->IsIPhone();
    _adUnitId = iphone ? _iOsAdUnitId : _androidAdUnitId;
    // The id and the cleared flag have to be in place before Load, since OnAdLoaded compares the
    // id and sets the flag.
    _isLoaded = false;
    // The video-ad network was started by the game's VideoAdsScript.
    if (VideoAds* sdk = CurrentPlatform().videoAds) sdk->Load(_adUnitId, self_);
    RequestAndLoadRewardedAd();
}

void RewardedAdsScript::RequestAndLoadRewardedAd() {
    Ads* sdk = CurrentPlatform().ads;
    if (!sdk) return;
    sdk->LoadRewarded(build_settings::kAdRewardedId, ads::AdRequest{},
                      Guarded([this](std::shared_ptr<ads::RewardedAd> ad, std::optional<ads::AdError> error) {
                          // A failed request keeps whatever ad was held before and does not ask
                          // again.
                          if (!ad || error) return;
                          _rewardedAd = ad;
                          ad->OnAdFullScreenContentClosed = Guarded([this] { RequestAndLoadRewardedAd(); });
                          ad->OnAdFullScreenContentFailed = Guarded([this](const ads::AdError&) {
                              Finish(false);
                              RequestAndLoadRewardedAd();
                          });
                          // Captures nothing of this object, so it needs no Guarded.
                          ad->OnAdPaid = [](const ads::AdValue& v) {
                              if (CurrentPlatform().system)
                                  CurrentPlatform().system->DebugLog(System::Level::Info,
                                                                     "Rewarded ad received a paid event. (currency: " +
                                                                         v.currencyCode +
                                                                         ", value: " + std::to_string(v.value));
                          };
                          ad->OnAdFullScreenContentOpened = [] {};
                          ad->OnAdImpressionRecorded = [] {};
                          ad->OnAdClicked = [] {};
                      }));
}

bool RewardedAdsScript::IsLoaded() const { return _isLoaded || (_rewardedAd && _rewardedAd->CanShowAd()); }

void RewardedAdsScript::Finish(bool earned) {
    // Taken out before it runs: the callback may call ShowAd and store a new one, and a second
    // result for the same show finds nothing to call.
    auto callback = std::move(_callback);
    _callback = nullptr;
    if (callback) callback(earned);
}

void RewardedAdsScript::ShowAd(std::function<void(bool)> callback) {
    // A callback left from an earlier show is dropped without being run.
    _callback = nullptr;
    if (_rewardedAd && _rewardedAd->CanShowAd()) {
        // Stored before Show, so that a result arriving during that call still finds it.
        _callback = std::move(callback);
        _rewardedAd->Show(Guarded([this](const ads::Reward&) { Finish(true); }));
        return;
    }
    if (_isLoaded && CurrentPlatform().videoAds) {
        _callback = std::move(callback);
        CurrentPlatform().videoAds->Show(_adUnitId, self_);
        return;
    }
    // With nothing to show, the caller gets its answer before ShowAd returns.
    if (callback) callback(false);
}

void RewardedAdsScript::OnAdLoaded(const std::string& adUnitId) {
    if (adUnitId == _adUnitId) _isLoaded = true;
}

void RewardedAdsScript::OnAdFailedToLoad(const std::string&, videoads::LoadError, const std::string&) {
    _isLoaded = false;
}

void RewardedAdsScript::OnAdShowComplete(const std::string& adUnitId, videoads::ShowCompletionState state) {
    if (adUnitId == _adUnitId && state == videoads::ShowCompletionState::COMPLETED) {
        // The next ad is requested before the callback runs, so the request does not depend on
        // what the callback does to this object.
        if (VideoAds* sdk = CurrentPlatform().videoAds) sdk->Load(_adUnitId, self_);
        Finish(true);
        return;
    }
    // Skipped, an unknown ending or another placement: no reward, and no new load.
    Finish(false);
}

void RewardedAdsScript::OnAdShowFailure(const std::string&, videoads::ShowError, const std::string&) {
    if (VideoAds* sdk = CurrentPlatform().videoAds) sdk->Load(_adUnitId, self_);
    Finish(false);
}

void RewardedAdsScript::OnAdShowStart(const std::string&) {}
void RewardedAdsScript::OnAdShowClick(const std::string&) {}
