#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The advertising SDK: consent information and form, an anchored banner, interstitial and
// rewarded full-screen ads. Shaped like a vendor's SDK: handles with events, results through
// callbacks. Once `SetRaiseAdEventsOnMainThread(true)` is set, every result and event is queued
// and delivered on the main thread at the start of a frame, never from inside a call.
namespace ads {

// Consent statuses as the SDK numbers them.
enum class ConsentStatus { Unknown = 0, NotRequired = 1, Required = 2, Obtained = 3 };
enum class DebugGeography { Disabled = 0, EEA = 1, NotEEA = 2 };

struct FormError {
    int errorCode = 0;
    std::string message;
    std::string ToString() const { return "FormError " + std::to_string(errorCode) + ": " + message; }
};

struct ConsentDebugSettings {
    DebugGeography debugGeography = DebugGeography::Disabled;
    std::vector<std::string> testDeviceHashedIds;
};

struct ConsentRequestParameters {
    bool tagForUnderAgeOfConsent = false;
    ConsentDebugSettings consentDebugSettings;
};

struct RequestConfiguration {
    std::optional<bool> sameAppKeyEnabled;  // unset leaves the SDK's default
    std::vector<std::string> testDeviceIds;
};

// One ad request; the default one carries no keywords or extras.
struct AdRequest {
    std::vector<std::string> keywords;
};

struct AdError {
    int code = 0;
    std::string domain;
    std::string message;
    std::string ToString() const { return domain + " " + std::to_string(code) + ": " + message; }
};

// What an impression earned, in micros of the currency.
struct AdValue {
    std::string currencyCode;
    int64_t value = 0;
};

struct Reward {
    std::string type;
    double amount = 0;
};

// Width and height in density-independent pixels.
struct AdSize {
    int width = 0, height = 0;
};
enum class AdPosition { Top, Bottom };

struct InitializationStatus {
    bool ready = false;
};

// Events every full-screen format raises.
struct FullScreenEvents {
    std::function<void()> OnAdFullScreenContentOpened;
    std::function<void()> OnAdFullScreenContentClosed;
    std::function<void(const AdError&)> OnAdFullScreenContentFailed;
    std::function<void()> OnAdImpressionRecorded;
    std::function<void()> OnAdClicked;
    std::function<void(const AdValue&)> OnAdPaid;
};

class ConsentForm {
public:
    virtual ~ConsentForm() = default;
    // Shows the form; `onDismissed` gets the error or none once the user has answered.
    virtual void Show(std::function<void(std::optional<FormError>)> onDismissed) = 0;
};

class BannerView {
public:
    virtual ~BannerView() = default;
    virtual void LoadAd(const AdRequest& request) = 0;
    virtual float GetHeightInPixels() const = 0;
    virtual float GetWidthInPixels() const = 0;
    virtual void Destroy() = 0;

    std::function<void()> OnBannerAdLoaded;
    std::function<void(const AdError&)> OnBannerAdLoadFailed;
    std::function<void()> OnAdFullScreenContentOpened;
    std::function<void()> OnAdFullScreenContentClosed;
    std::function<void()> OnAdClicked;
    std::function<void(const AdValue&)> OnAdPaid;
};

class InterstitialAd : public FullScreenEvents {
public:
    virtual ~InterstitialAd() = default;
    virtual bool CanShowAd() const = 0;
    virtual void Show() = 0;
    virtual void Destroy() = 0;
};

class RewardedAd : public FullScreenEvents {
public:
    virtual ~RewardedAd() = default;
    virtual bool CanShowAd() const = 0;
    // `onUserEarnedReward` runs when the user has watched long enough for the reward.
    virtual void Show(std::function<void(const Reward&)> onUserEarnedReward) = 0;
    virtual void Destroy() = 0;
};

}  // namespace ads

class Ads {
public:
    virtual ~Ads() = default;

    // ---- consent ----
    virtual void RequestConsentInfoUpdate(const ads::ConsentRequestParameters& params,
                                          std::function<void(std::optional<ads::FormError>)> onUpdated) = 0;
    virtual bool IsConsentFormAvailable() const = 0;
    virtual ads::ConsentStatus GetConsentStatus() const = 0;
    virtual void LoadConsentForm(
        std::function<void(std::shared_ptr<ads::ConsentForm>, std::optional<ads::FormError>)> onLoaded) = 0;

    // ---- start ----
    virtual void SetRaiseAdEventsOnMainThread(bool value) = 0;
    virtual void SetRequestConfiguration(const ads::RequestConfiguration& config) = 0;
    virtual void Initialize(std::function<void(const ads::InitializationStatus&)> onComplete) = 0;

    // ---- formats ----
    // The anchored adaptive size for portrait orientation at `widthDp`.
    virtual ads::AdSize PortraitAnchoredAdaptiveBannerAdSize(int widthDp) const = 0;
    // The full screen width in density-independent pixels.
    virtual int FullWidthDp() const = 0;
    virtual std::shared_ptr<ads::BannerView> CreateBanner(const std::string& adUnitId, ads::AdSize size,
                                                          ads::AdPosition position) = 0;
    virtual void LoadInterstitial(
        const std::string& adUnitId, const ads::AdRequest& request,
        std::function<void(std::shared_ptr<ads::InterstitialAd>, std::optional<ads::AdError>)> onLoaded) = 0;
    virtual void LoadRewarded(
        const std::string& adUnitId, const ads::AdRequest& request,
        std::function<void(std::shared_ptr<ads::RewardedAd>, std::optional<ads::AdError>)> onLoaded) = 0;
};
