/*
 * Runs the consent request, the bottom banner and the interstitial as chains of callbacks from the
 * platform's ad interface. InitAds asks for consent information and, without waiting for the
 * answer, starts the network, whose completion requests both ads. A consent form that the player
 * closes without an error starts the network again, so both ads are requested anew. The two stored
 * callbacks link the chains to the caller: one waits for a banner height, the other for the
 * interstitial to end.
 */
#include "Scripts/AdNetworkScript.h"

#include <algorithm>
#include <string>
#include <vector>

#include "BuildSettings.h"
#include "platform/Platform.h"
#include "platform/System.h"

namespace {
// Looked up afresh at each use; null on a device without advertising, so callers test it before
// going on.
Ads* Sdk() { return CurrentPlatform().ads; }

// Splits at semicolons and drops empty items: "a;;b;" gives "a" and "b", and an empty list gives
// none. The list must not be null.
std::vector<std::string> SplitList(const char* list) {
    std::vector<std::string> out;
    std::string item;
    for (const char* c = list;; ++c) {
        // The terminator ends an item just as a semicolon does, so the last one is kept before the
        // loop breaks.
        if (*c == ';' || *c == '\0') {
            if (!item.empty()) out.push_back(item);
            item.clear();
            if (*c == '\0') break;
        } else {
            item.push_back(*c);
        }
    }
    return out;
}

// The consent flow's errors and the paid events always reach the device's debug log.
void DebugLog(System::Level level, const std::string& message) {
    if (CurrentPlatform().system) CurrentPlatform().system->DebugLog(level, message);
}
}  // namespace

// Holding an ad is not enough: the ad itself must also say that it can still be shown.
bool AdNetworkScript::IsInterstitialLoaded() const { return interstitialAd && interstitialAd->CanShowAd(); }

void AdNetworkScript::InitAds(std::function<void(float)> callback, int widthDp) {
    Ads* sdk = Sdk();
    if (!sdk) return;  // no advertising on this device
    bannerWidthDp = widthDp;

    ads::ConsentRequestParameters request;
    request.tagForUnderAgeOfConsent = false;
    request.consentDebugSettings.debugGeography = ads::DebugGeography::EEA;
    request.consentDebugSettings.testDeviceHashedIds = SplitList(build_settings::kConsentTestDevices);
    sdk->RequestConsentInfoUpdate(request,
                                  Guarded([this](std::optional<ads::FormError> e) { OnConsentInfoUpdated(e); }));

    sdk->SetRaiseAdEventsOnMainThread(true);

    ads::RequestConfiguration config;
    config.sameAppKeyEnabled = false;
    config.testDeviceIds = SplitList(build_settings::kAdTestDevices);
    sdk->SetRequestConfiguration(config);

    // Stored before the start below, so that it is in place when the first banner loads.
    _callback_init = std::move(callback);
    InitializeSdk();
}

// Uses the interface without a test, so callers must have found it non-null.
void AdNetworkScript::InitializeSdk() {
    Sdk()->Initialize(Guarded([this](const ads::InitializationStatus&) {
        RequestBanner();
        RequestAndLoadInterstitialAd();
    }));
}

void AdNetworkScript::OnConsentInfoUpdated(std::optional<ads::FormError> error) {
    if (error) {
        DebugLog(System::Level::Error, error->ToString());
        return;
    }
    if (Sdk() && Sdk()->IsConsentFormAvailable()) LoadConsentForm();
}

void AdNetworkScript::LoadConsentForm() {
    if (!Sdk()) return;
    Sdk()->LoadConsentForm(Guarded([this](std::shared_ptr<ads::ConsentForm> form, std::optional<ads::FormError> e) {
        OnLoadConsentForm(std::move(form), e);
    }));
}

void AdNetworkScript::OnLoadConsentForm(std::shared_ptr<ads::ConsentForm> consentForm,
                                        std::optional<ads::FormError> error) {
    if (error) {
        DebugLog(System::Level::Error, error->ToString());
        return;
    }
    _consentForm = std::move(consentForm);
    // The form is kept in either case but shown only while consent is still required.
    if (_consentForm && Sdk() && Sdk()->GetConsentStatus() == ads::ConsentStatus::Required)
        _consentForm->Show(Guarded([this](std::optional<ads::FormError> e) { OnShowForm(e); }));
}

void AdNetworkScript::OnShowForm(std::optional<ads::FormError> error) {
    if (error) {
        DebugLog(System::Level::Error, error->ToString());
        return;
    }
    if (Sdk()) InitializeSdk();
}

void AdNetworkScript::RequestBanner() {
    Ads* sdk = Sdk();
    if (!sdk) return;
    // The earlier banner stays up until the network puts the new one in its place.
    const int full = sdk->FullWidthDp();
    // With a full width of 800, a request for 360 gives 360, one for 1000 gives 800, and 0 gives
    // 800.
    const int width = bannerWidthDp > 0 ? std::min(bannerWidthDp, full) : full;
    bannerView = sdk->CreateBanner(build_settings::kAdBannerId, sdk->PortraitAnchoredAdaptiveBannerAdSize(width),
                                   ads::AdPosition::Bottom);
    // The handlers are attached before LoadAd, so no result can arrive ahead of them.
    bannerView->OnBannerAdLoaded = Guarded([this] { HandleAdLoaded(); });
    bannerView->OnBannerAdLoadFailed = Guarded([this](const ads::AdError& e) { HandleAdFailedToLoad(e); });
    bannerView->OnAdFullScreenContentOpened = Guarded([this] { HandleAdOpened(); });
    bannerView->OnAdFullScreenContentClosed = Guarded([this] { HandleAdClosed(); });
    bannerView->LoadAd(ads::AdRequest{});
}

void AdNetworkScript::HandleAdLoaded() {
    // Later banners find no callback and stop here.
    if (!_callback_init || !bannerView) return;
    // Moved out and cleared before the call, which makes it run once even if another banner loads
    // meanwhile.
    auto callback = std::move(_callback_init);
    _callback_init = nullptr;
    callback(bannerView->GetHeightInPixels());
}

void AdNetworkScript::HandleAdFailedToLoad(const ads::AdError&) {}
void AdNetworkScript::HandleAdOpened() {}
void AdNetworkScript::HandleAdClosed() {}

void AdNetworkScript::RequestAndLoadInterstitialAd() {
    // The held ad is destroyed first, so until the new load succeeds IsInterstitialLoaded returns
    // false.
    if (interstitialAd) {
        interstitialAd->Destroy();
        interstitialAd = nullptr;
    }
    if (!Sdk()) return;
    Sdk()->LoadInterstitial(build_settings::kAdInterstitialId, ads::AdRequest{},
                            Guarded([this](std::shared_ptr<ads::InterstitialAd> ad, std::optional<ads::AdError> error) {
                                if (!ad || error) return;  // no retry: the next show asks again
                                interstitialAd = ad;
                                // Shared by closing and failing to show: either way the caller
                                // continues, then the next ad is requested.
                                auto finished = Guarded([this] {
                                    // Emptying the member before the call lets the callback store
                                    // a new one through ShowInterstitial without it being wiped
                                    // here.
                                    auto callback = std::move(_callback_interstitial);
                                    _callback_interstitial = nullptr;
                                    if (callback) callback();
                                    RequestAndLoadInterstitialAd();
                                });
                                ad->OnAdFullScreenContentClosed = finished;
                                ad->OnAdFullScreenContentFailed = [finished](const ads::AdError&) { finished(); };
                                ad->OnAdPaid = [](const ads::AdValue& v) {
                                    DebugLog(System::Level::Info,
                                             "Interstitial ad received a paid event. (currency: " + v.currencyCode +
                                                 ", value: " + std::to_string(v.value));
                                };
                                ad->OnAdFullScreenContentOpened = [] {};
                                ad->OnAdImpressionRecorded = [] {};
                                ad->OnAdClicked = [] {};
                            }));
}

void AdNetworkScript::ShowInterstitial(std::function<void()> callback) {
    _callback_interstitial = nullptr;
    if (IsInterstitialLoaded()) {
        // Must be stored before Show, because the closing handler takes it from the member.
        _callback_interstitial = std::move(callback);
        interstitialAd->Show();
        return;
    }
    if (callback) callback();
    RequestAndLoadInterstitialAd();
}
