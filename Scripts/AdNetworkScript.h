#pragma once
#include <functional>
#include <memory>
#include <optional>

#include "platform/Ads.h"
#include "platform/scene/SceneObject.h"

// Talks to the advertising network: gathers consent through its form, starts it, keeps the
// adaptive banner at the bottom of the screen and one interstitial loaded. Placed beside the
// controller in the scene; nothing happens until `InitAds`.
class AdNetworkScript : public Component {
public:
    std::unique_ptr<Component> Clone() const override { return CopyMembers(*this); }
    std::shared_ptr<ads::BannerView> bannerView;
    std::shared_ptr<ads::InterstitialAd> interstitialAd;
    std::function<void()> _callback_interstitial;
    std::function<void(float)> _callback_init;
    std::shared_ptr<ads::ConsentForm> _consentForm;
    int bannerWidthDp = 0;

    bool IsInterstitialLoaded() const;

    // `callback` gets the first loaded banner's height in pixels, once. The banner is `widthDp`
    // wide (at most the screen's width; 0: the whole width).
    void InitAds(std::function<void(float)> callback, int widthDp = 0);
    // Shows the loaded interstitial; `callback` runs when it closes or fails, or at once when
    // none is loaded. A later call drops a callback still pending.
    void ShowInterstitial(std::function<void()> callback);
    void RequestBanner();
    void RequestAndLoadInterstitialAd();

    void OnConsentInfoUpdated(std::optional<ads::FormError> error);
    void LoadConsentForm();
    void OnLoadConsentForm(std::shared_ptr<ads::ConsentForm> consentForm, std::optional<ads::FormError> error);
    void OnShowForm(std::optional<ads::FormError> error);

    void HandleAdLoaded();
    void HandleAdFailedToLoad(const ads::AdError& args);
    void HandleAdOpened();
    void HandleAdClosed();

    bool WantsUpdate() const override { return false; }

private:
    void InitializeSdk();
    // Wraps a handler so that it does nothing once this component is gone.
    template <class F>
    auto Guarded(F f) {
        return [life = std::weak_ptr<int>(life_), f = std::move(f)](auto&&... args) {
            if (life.lock()) f(std::forward<decltype(args)>(args)...);
        };
    }
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};
