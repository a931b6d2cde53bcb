#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/VideoAds.h"
#include "platform/scene/SceneObject.h"

// Starts the video-ad network for the whole game and keeps one non-rewarded placement loaded,
// the full-screen ad the controller falls back on when the ad network has no interstitial.
class VideoAdsScript : public Component,
                       public videoads::InitializationListener,
                       public videoads::LoadListener,
                       public videoads::ShowListener {
public:
    std::unique_ptr<Component> Clone() const override { return CopyMembers(*this); }
    VideoAdsScript();

    std::string _androidGameId;
    std::string _iOSGameId;
    bool _testMode = false;
    std::string _androidAdUnitId = "Android_Interstitial";
    std::string _iOsAdUnitId = "iOS_Interstitial";
    std::string _gameId;
    std::string _adUnitId;
    bool _isInitialized = false;
    bool _isLoaded = false;
    bool _isAutoLoad = false;
    std::function<void()> _callback;
    std::function<void()> _callback_init;

    bool IsLoaded() const { return _isLoaded; }

    void OnAdded() override;
    // Starts the network; `callback` runs each time it reports the start complete.
    void InitializeAds(std::function<void()> callback);
    void LoadAd();
    // Shows the placement (the caller checks `IsLoaded` first); `callback` runs once, when the
    // show ends or fails.
    void ShowAd(std::function<void()> callback);

    void OnInitializationComplete() override;
    void OnInitializationFailed(videoads::InitializationError error, const std::string& message) override;
    void OnAdLoaded(const std::string& adUnitId) override;
    void OnAdFailedToLoad(const std::string& adUnitId, videoads::LoadError error, const std::string& message) override;
    void OnAdShowFailure(const std::string& adUnitId, videoads::ShowError error, const std::string& message) override;
    void OnAdShowStart(const std::string& adUnitId) override;
    void OnAdShowClick(const std::string& adUnitId) override;
    void OnAdShowComplete(const std::string& adUnitId, videoads::ShowCompletionState showCompletionState) override;

    bool WantsUpdate() const override { return false; }

private:
    void ChooseIds();
    // The network holds listeners weakly: these expire with the component.
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
    std::shared_ptr<VideoAdsScript> self_{life_, this};
};
