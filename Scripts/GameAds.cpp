#include "Scripts/AdNetworkScript.h"
#include "Scripts/Game.h"
#include "Scripts/VideoAdsScript.h"

// The one way the game shows a full-screen ad: the ad network's interstitial, else the video-ad
// network's placement, else nothing, and the callback runs at once.
void Game::ShowInterstitial(std::function<void()> callback) {
    if (_adNetwork && _adNetwork->IsInterstitialLoaded()) {
        _adNetwork->ShowInterstitial(std::move(callback));
        return;
    }
    if (_videoAds && _videoAds->IsLoaded()) {
        _videoAds->ShowAd(std::move(callback));
        return;
    }
    // Nothing to show. The ad network's own call runs the callback at once as well, and asks for
    // a new interstitial, so one failed load does not leave the game without them for good.
    if (_adNetwork) _adNetwork->ShowInterstitial(std::move(callback));
    else if (callback) callback();
}
