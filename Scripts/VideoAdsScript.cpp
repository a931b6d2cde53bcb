/*
 * Starts the video-ad network, then loads and shows a single placement, telling the caller when a
 * show is over. InitializeAds must come first: LoadAd does nothing until the network has reported
 * that it is ready. ShowAd stores the callback, and the completion or failure handler takes it out
 * and runs it. A completed show also requests the next ad.
 */
#include "Scripts/VideoAdsScript.h"

#include "BuildSettings.h"
#include "platform/Platform.h"
#include "platform/System.h"

namespace {
// With no system service this is false, so the Android ids are used.
bool OnIPhone() { return CurrentPlatform().system && CurrentPlatform().system->IsIPhone(); }
}  // namespace

VideoAdsScript::VideoAdsScript()
    : _androidGameId(build_settings::kVideoGameIdAndroid), _iOSGameId(build_settings::kVideoGameIdIos) {}

void VideoAdsScript::ChooseIds() {
    const bool iphone = OnIPhone();
    _gameId = iphone ? _iOSGameId : _androidGameId;
    _adUnitId = iphone ? _iOsAdUnitId : _androidAdUnitId;
}

void VideoAdsScript::OnAdded() { ChooseIds(); }

void VideoAdsScript::InitializeAds(std::function<void()> callback) {
    // Chosen again here, so ids changed on the public fields since OnAdded still take effect.
    ChooseIds();
    _callback_init = std::move(callback);
    if (VideoAds* sdk = CurrentPlatform().videoAds) sdk->Initialize(_gameId, _testMode, self_);
}

void VideoAdsScript::OnInitializationComplete() {
    // Set before the callback, which can then call LoadAd and get past its check.
    _isInitialized = true;
    if (_callback_init) _callback_init();
}

void VideoAdsScript::OnInitializationFailed(videoads::InitializationError, const std::string&) {
    _isInitialized = false;
}

void VideoAdsScript::LoadAd() {
    if (!_isInitialized) return;
    if (VideoAds* sdk = CurrentPlatform().videoAds) sdk->Load(_adUnitId, self_);
}

void VideoAdsScript::OnAdLoaded(const std::string& adUnitId) {
    if (adUnitId == _adUnitId) _isLoaded = true;
}

void VideoAdsScript::OnAdFailedToLoad(const std::string&, videoads::LoadError, const std::string&) {}

void VideoAdsScript::ShowAd(std::function<void()> callback) {
    // Replaces a callback still pending from an earlier show without running it.
    _callback = std::move(callback);
    if (VideoAds* sdk = CurrentPlatform().videoAds) {
        sdk->Show(_adUnitId, self_);
        return;
    }
    // Without a network the show fails at once, as the network itself would report.
    OnAdShowFailure(_adUnitId, videoads::ShowError::NotInitialized, "no video-ad network");
}

// The completion state is ignored: a skipped show ends the same way as a watched one.
void VideoAdsScript::OnAdShowComplete(const std::string& adUnitId, videoads::ShowCompletionState) {
    if (adUnitId != _adUnitId) return;
    auto callback = std::move(_callback);
    _callback = nullptr;
    // Cleared before the new request, so a load reported from inside Load is not lost.
    _isLoaded = false;
    if (VideoAds* sdk = CurrentPlatform().videoAds) sdk->Load(_adUnitId, self_);
    if (callback) callback();
}

void VideoAdsScript::OnAdShowFailure(const std::string& adUnitId, videoads::ShowError, const std::string&) {
    if (adUnitId != _adUnitId) return;
    // Taken out before it runs, so a callback that calls ShowAd does not have its new callback
    // erased.
    auto callback = std::move(_callback);
    _callback = nullptr;
    if (callback) callback();
}

void VideoAdsScript::OnAdShowStart(const std::string&) {}
void VideoAdsScript::OnAdShowClick(const std::string&) {}
