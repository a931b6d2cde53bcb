/*
 * Simulates an ad network and its consent form with house ads drawn into the scene. Each request
 * is counted or noted, then its reply is put in a time queue; Pump runs the replies that are due
 * and then advances the full-screen ad on show, so game callbacks run from the frame loop. At most
 * one banner view, one consent form and one full-screen ad are tracked at a time. Handles given to
 * the game hold a weak token to the network, and SimSettings decides whether each step fills,
 * fails or is closed early.
 */
#include "platform/sim/SimAds.h"

#include "platform/Accessible.h"
#include "platform/Files.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/Clock.h"
#include "platform/Platform.h"
#include "platform/System.h"
#include "platform/scene/Graphics.h"
#include "platform/sim/HouseAd.h"
#include "platform/sim/Overlay.h"

namespace {
const Color kBacking(0.02f, 0.03f, 0.12f, 0.94f);
const Color kCaption(0.98f, 0.93f, 0.82f, 1);
// House ads earn nothing; the paid event still reports the impression.
const ads::AdValue kHouseValue{"USD", 0};

// Without a system in the current platform the message is dropped.
void Warn(const std::string& message) {
    if (CurrentPlatform().system) CurrentPlatform().system->DebugLog(System::Level::Warning, message);
}

// Seconds left, rounded up, as the countdowns show them.
int SecondsLeft(double left) { return std::max(0, static_cast<int>(std::ceil(left - 1e-9))); }
}  // namespace

// ---- handles ---------------------------------------------------------------------------------
// Handles may outlive the network (the game holds them); they reach it through a weak token.
static SimAds* Sim(const std::weak_ptr<SimAds*>& token) {
    // The raw pointer is meant for the current call only; handles store the token and come here
    // again each time.
    auto p = token.lock();
    return p ? *p : nullptr;
}

// Must be owned by a shared_ptr, as CreateBanner makes it: LoadAd and ShowBanner both take a weak
// pointer to it from shared_from_this.
class SimAds::Banner : public ads::BannerView, public std::enable_shared_from_this<Banner> {
public:
    Banner(SimAds& sim, std::string unitId, ads::AdSize size, ads::AdPosition position)
        : sim_(sim.token_), unitId_(std::move(unitId)), size_(size), position_(position) {}
    // A handle let go without Destroy leaves its view on screen, as a native view would.
    ~Banner() override { destroyed_ = true; }

    void LoadAd(const ads::AdRequest&) override {
        SimAds* sim = Sim(sim_);
        if (destroyed_ || !sim) return;
        ++sim->stats_.bannerRequests;
        // Weak, so a pending load does not keep the handle alive: if the game drops or destroys it
        // before the reply is due, no view appears and no callback runs. The network itself can be
        // captured plainly because its own Pump runs the reply.
        std::weak_ptr<Banner> self = shared_from_this();
        sim->Post(sim->settings_.adsLatency, [self, sim] {
            auto b = self.lock();
            if (!b || b->destroyed_) return;
            if (!sim->settings_.adsFill) {
                // The callback is copied before the call, here and in the other events, so a
                // handler may replace or clear the member while it runs.
                if (auto f = b->OnBannerAdLoadFailed) f(ads::AdError{3, "house", "No fill."});
                return;
            }
            // The view is put up before the loaded event, so a handler that calls Destroy finds a
            // view to remove.
            sim->ShowBanner(*b);
            if (auto f = b->OnBannerAdLoaded) f();
            if (auto f = b->OnAdPaid) f(kHouseValue);
        });
    }
    float GetHeightInPixels() const override { return static_cast<float>(size_.height) * Density(); }
    float GetWidthInPixels() const override { return static_cast<float>(size_.width) * Density(); }
    void Destroy() override {
        if (destroyed_) return;
        destroyed_ = true;
        // RemoveBanner takes the view down only if it belongs to this handle; a second Destroy
        // does not get this far.
        if (SimAds* sim = Sim(sim_)) sim->RemoveBanner(*this);
    }
    ads::AdPosition position() const { return position_; }
    void Clicked() {
        if (auto f = OnAdClicked) f();
    }

private:
    // Pixels per dp, with 160 dpi as 1: a banner 50 dp high is 100 pixels at 320 dpi. An unknown
    // dpi (0 or less) counts as 1.
    static float Density() {
        const float dpi = CurrentPlatform().screen.dpi;
        return dpi > 0 ? dpi / 160.0f : 1.0f;
    }
    std::weak_ptr<SimAds*> sim_;
    std::string unitId_;
    ads::AdSize size_;
    ads::AdPosition position_;
    bool destroyed_ = false;
};

// An interstitial is good for one Show. A refused Show uses it up as well, so the game has to load
// another after a failure.
class SimAds::Interstitial : public ads::InterstitialAd {
public:
    bool CanShowAd() const override { return !shown && !destroyed; }
    void Show() override;
    void Destroy() override { destroyed = true; }
    std::weak_ptr<SimAds*> sim;
    // Set by LoadInterstitial, so that Show can hand out a shared owner of this ad. It is weak
    // because a strong pointer to itself would keep the ad alive for good.
    std::weak_ptr<Interstitial> self;
    bool shown = false, destroyed = false;
};

class SimAds::Rewarded : public ads::RewardedAd {
public:
    bool CanShowAd() const override { return !shown && !destroyed; }
    void Show(std::function<void(const ads::Reward&)> onUserEarnedReward) override;
    void Destroy() override { destroyed = true; }
    std::weak_ptr<SimAds*> sim;
    std::weak_ptr<Rewarded> self;
    // Kept from an accepted Show until the video has run its length, when UpdateShowing posts the
    // reward to it.
    std::function<void(const ads::Reward&)> onReward;
    bool shown = false, destroyed = false;
};

class SimAds::Form : public ads::ConsentForm {
public:
    explicit Form(SimAds& s) : sim(s.token_) {}
    void Show(std::function<void(std::optional<ads::FormError>)> onDismissed) override;
    std::weak_ptr<SimAds*> sim;
};

// Full-screen events go out on the main thread, to a handle that is still wanted.
namespace {
// The order is fixed: opened, then impression, then paid. A handle destroyed between the posting
// and this call hears nothing.
template <class Ad>
void RaiseOpened(const std::shared_ptr<Ad>& ad) {
    if (ad->destroyed) return;
    if (auto f = ad->OnAdFullScreenContentOpened) f();
    if (auto f = ad->OnAdImpressionRecorded) f();
    if (auto f = ad->OnAdPaid) f(kHouseValue);
}
template <class Ad>
void RaiseClosed(const std::shared_ptr<Ad>& ad) {
    if (ad->destroyed) return;
    if (auto f = ad->OnAdFullScreenContentClosed) f();
}
template <class Ad>
void RaiseFailed(const std::shared_ptr<Ad>& ad, ads::AdError e) {
    if (ad->destroyed) return;
    if (auto f = ad->OnAdFullScreenContentFailed) f(e);
}

// Why a full-screen ad cannot show now; nothing when it can.
std::optional<ads::AdError> ShowRefusal(bool usable, bool busy, bool failing) {
    // The used-up test comes first: showing an ad again while it is itself on screen gives code 1,
    // not 2. A destroyed ad is refused here too, but RaiseFailed then drops the event.
    if (!usable) return ads::AdError{1, "house", "The ad has already been shown."};
    if (busy) return ads::AdError{2, "house", "Another full-screen ad is showing."};
    if (failing) return ads::AdError{0, "house", "The ad could not be shown."};
    return std::nullopt;
}
}  // namespace

void SimAds::Interstitial::Show() {
    SimAds* sim = Sim(this->sim);
    if (!sim) return;
    // Counts attempts, so refused ones are included.
    ++sim->stats_.interstitialShows;
    auto me = self.lock();
    if (auto e = ShowRefusal(CanShowAd(), sim->Busy(), sim->settings_.adsShow == SimSettings::Show::Fail)) {
        shown = true;
        // Posted, so the game's failure handler does not run inside its own call to Show; `me`
        // keeps the ad alive until then.
        sim->Post(0, [me, e = *e] { RaiseFailed(me, e); });
        return;
    }
    shown = true;
    sim->OpenFullScreen(me, nullptr);
}

void SimAds::Rewarded::Show(std::function<void(const ads::Reward&)> onUserEarnedReward) {
    SimAds* sim = Sim(this->sim);
    if (!sim) return;
    ++sim->stats_.rewardedShows;
    auto me = self.lock();
    // A rewarded ad fails by rewardedResult, while an interstitial fails by adsShow; the two can
    // be set apart.
    if (auto e = ShowRefusal(CanShowAd(), sim->Busy(), sim->settings_.rewardedResult == SimSettings::Rewarded::Fail)) {
        shown = true;
        sim->Post(0, [me, e = *e] { RaiseFailed(me, e); });
        return;
    }
    shown = true;
    // Stored only once the show is accepted, so a refused ad has no reward callback to run.
    onReward = std::move(onUserEarnedReward);
    sim->OpenFullScreen(nullptr, me);
}

// ---- the network -----------------------------------------------------------------------------

SimAds::SimAds(const SimSettings& settings, std::string consentFile)
    : settings_(settings), consentFile_(std::move(consentFile)) {}

SimAds::~SimAds() {
    // The banner's press listener and the ad's close button hold a plain `this`, so their objects
    // are taken down with the network. The consent buttons go through the token instead.
    if (auto* o = bannerObject_.get()) o->Destroy();
    if (showing_) CloseFullScreen();
}

double SimAds::Now() const { return GameTime(); }

// The delay is in seconds of game time, and a negative one counts as 0. Even with a delay of 0 the
// function waits for Pump, so callers can finish changing their state before game code runs.
void SimAds::Post(double delay, std::function<void()> fn) {
    // Without a thread of its own the network always answers from the frame loop; the
    // main-thread flag only records that the game asked for it.
    queue_.At(Now() + std::max(0.0, delay), std::move(fn));
}

void SimAds::Pump() {
    // Replies go first: an ad that a callback opens or closes here is already reflected in
    // showing_ when the next line tests it.
    if (!queue_.empty()) queue_.Pump(Now());
    if (showing_) UpdateShowing(Now());
}

// ---- consent ---------------------------------------------------------------------------------

void SimAds::ReadAnswer() {
    // Cleared first, so a record that is missing or cannot be read leaves no answer from an
    // earlier read behind.
    answer_.clear();
    if (consentFile_.empty()) return;
    std::string text, why;  // a bounded read that never waits (a FIFO in its place)
    // A missing file is the normal first run and gives no warning. Other results go on to the
    // parse, where text that is not a full record is warned about. The read is limited to 1 MiB.
    if (files::Read(consentFile_, text, 1u << 20, &why) == files::ReadResult::Missing) return;  // never asked
    std::istringstream in(text);
    std::string word, choice;
    in >> word >> choice;
    // Both words must match: "obtained declined" gives "declined", while "obtained" alone leaves
    // the answer empty and warns.
    if (word == "obtained" && (choice == "accepted" || choice == "declined")) answer_ = choice;
    else Warn("ads: unreadable consent record " + consentFile_ + "; the form will ask again");
}

void SimAds::RequestConsentInfoUpdate(const ads::ConsentRequestParameters& params,
                                      std::function<void(std::optional<ads::FormError>)> onUpdated) {
    consentParams_ = params;
    ReadAnswer();  // the record of an earlier answer, read when the game asks
    Post(settings_.adsLatency, [this, cb = std::move(onUpdated)] {
        switch (settings_.consent) {
            case SimSettings::Consent::Error:
                // A failed update resets the status to Unknown even when an earlier answer was
                // read from the file.
                status_ = ads::ConsentStatus::Unknown;
                formAvailable_ = false;
                if (cb) cb(ads::FormError{2, "Error making the consent request: the network is unreachable."});
                return;
            case SimSettings::Consent::NotRequired:
                status_ = ads::ConsentStatus::NotRequired;
                formAvailable_ = false;
                break;
            case SimSettings::Consent::Required:
                // A declined form counts as Obtained too: the status tells that the user has
                // answered, and answer_ holds which way.
                status_ = answer_.empty() ? ads::ConsentStatus::Required : ads::ConsentStatus::Obtained;
                // Stays available after an answer, so the game can load the form again and let the
                // user change it.
                formAvailable_ = true;
                break;
        }
        if (cb) cb(std::nullopt);
    });
}

void SimAds::LoadConsentForm(
    std::function<void(std::shared_ptr<ads::ConsentForm>, std::optional<ads::FormError>)> onLoaded) {
    Post(settings_.adsLatency, [this, cb = std::move(onLoaded)] {
        if (!cb) return;
        // Tested when the reply is due and not when the game asks, so an info update that finishes
        // in between counts.
        if (!formAvailable_) cb(nullptr, ads::FormError{4, "No available form can be built."});
        else cb(std::make_shared<Form>(*this), std::nullopt);
    });
}

void SimAds::Form::Show(std::function<void(std::optional<ads::FormError>)> onDismissed) {
    SimAds* live = Sim(sim);
    if (!live) return;
    SimAds& s = *live;
    // Having no scene to draw in is refused with the same error as a form already on screen.
    // Refusals are not counted in consentFormsShown.
    if (s.consentOverlay_ || !CurrentPlatform().scene) {
        s.Post(0, [cb = std::move(onDismissed)] {
            if (cb) cb(ads::FormError{5, "The consent form is already showing."});
        });
        return;
    }
    ++s.stats_.consentFormsShown;
    SceneObject* o = overlay::Open(*CurrentPlatform().scene, "consent");
    // Names the title label added below; the two strings must stay the same.
    o->Get<AccessibleName>()->textFrom = "Consent Title";
    houseads::AddBacking(o, kBacking);
    const houseads::Area safe = houseads::SafeArea();
    // Fractions of the safe area with an upper limit: in an area of 800 by 1000 the panel is 600
    // wide (720 cut down) and 700 high.
    const float w = std::min(safe.w * 0.9f, 600.0f), h = std::min(safe.h * 0.7f, 720.0f);
    SceneObject* panel = houseads::AddImage(o, "Consent Panel", houseads::look().panel, Vec2(w, h),
                                            Vec3(safe.cx, safe.cy, 0));
    houseads::AddImage(panel, "Consent Icon", houseads::look().icon, Vec2(120, 120), Vec3(0, h * 0.5f - 115, 0),
                       Color(1, 1, 1, 1), Image::Type::Simple);
    houseads::AddLabel(panel, "Consent Title", houseads::look().words.consentTitle, 44, Color(1.0f, 0.84f, 0.38f, 1),
                       Vec2(w * 0.8f, 60), Vec3(0, h * 0.5f - 215, 0), Align::MiddleCenter, true);
    houseads::AddLabel(panel, "Consent Text", houseads::look().consentText, 26, kCaption, Vec2(w * 0.8f, h * 0.38f),
                       Vec3(0, -h * 0.04f, 0));
    // The callback sits behind a shared_ptr because both buttons keep a copy of this lambda;
    // emptying it after one press has to be seen by the other.
    auto answer = [token = sim, cb = std::make_shared<std::function<void(std::optional<ads::FormError>)>>(
                                    std::move(onDismissed))](bool accepted) {
        // The two buttons share one callback: the first press answers, the form goes.
        SimAds* network = Sim(token);
        if (!*cb || !network) return;
        // Moving a std::function leaves it in an unspecified state, so it is set to null
        // afterwards for the test above to work.
        network->Answer(accepted, std::move(*cb));
        *cb = nullptr;
    };
    // Positions in the panel are measured from its centre, so this is 90 above its lower edge.
    // With a width of 600 the buttons are 228 wide and centred at -126 and 126, which leaves 24
    // between them.
    const float by = -h * 0.5f + 90;
    houseads::AddButton(
        panel, "Consent Decline Button", houseads::look().secondaryButton, Vec2(w * 0.38f, 80), Vec3(-w * 0.21f, by, 0),
        [answer] { answer(false); }, houseads::look().words.decline);
    houseads::AddButton(
        panel, "Consent Accept Button", houseads::look().primaryButton, Vec2(w * 0.38f, 80), Vec3(w * 0.21f, by, 0),
        [answer] { answer(true); }, houseads::look().words.accept);
    // From here until Answer clears it, another Show is refused.
    s.consentOverlay_ = o;
}

void SimAds::Answer(bool accepted, std::function<void(std::optional<ads::FormError>)> onDismissed) {
    // Memory is updated before the file is written, so the answer holds for this run even if the
    // write fails.
    answer_ = accepted ? "accepted" : "declined";
    status_ = ads::ConsentStatus::Obtained;
    if (!consentFile_.empty()) {
        // Whole or not at all, so a killed process never leaves half a record.
        std::string why;
        if (!files::WriteFileReplace(consentFile_, "obtained " + answer_ + "\n", &why))
            Warn("ads: cannot write the consent record " + consentFile_ + " (" + why +
                 "); the form will ask again next time");
    }
    if (auto* o = consentOverlay_.get()) o->Destroy();
    // Cleared before the callback is posted, so a handler may show the form again.
    consentOverlay_ = Ref<SceneObject>();
    Post(0, [cb = std::move(onDismissed)] {
        if (cb) cb(std::nullopt);
    });
}

// ---- start -----------------------------------------------------------------------------------

void SimAds::Initialize(std::function<void(const ads::InitializationStatus&)> onComplete) {
    ++stats_.sdkInits;
    Post(settings_.adsLatency, [cb = std::move(onComplete)] {
        if (cb) cb(ads::InitializationStatus{true});
    });
}

// ---- banner ----------------------------------------------------------------------------------

int SimAds::FullWidthDp() const {
    // The fraction is cut off, so the result never exceeds the screen: 1080 pixels at 420 dpi are
    // 411 dp.
    const ScreenInfo& s = CurrentPlatform().screen;
    const float density = s.dpi > 0 ? s.dpi / 160.0f : 1.0f;
    return static_cast<int>(static_cast<float>(s.width) / density);
}

// A width of 320 gives 50 and 411 gives 64; 200 would give 31 and is raised to 50, and 600 would
// give 94 and is lowered to 90.
ads::AdSize SimAds::PortraitAnchoredAdaptiveBannerAdSize(int widthDp) const {
    // As adaptive banners do: a height in proportion to the width, kept between 50 and 90 dp.
    const int h = std::clamp(static_cast<int>(std::lround(widthDp * 50.0 / 320.0)), 50, 90);
    return {widthDp, h};
}

std::shared_ptr<ads::BannerView> SimAds::CreateBanner(const std::string& adUnitId, ads::AdSize size,
                                                      ads::AdPosition position) {
    // Only the handle is made here; nothing is drawn until LoadAd gets its reply.
    return std::make_shared<Banner>(*this, adUnitId, size, position);
}

void SimAds::ShowBanner(Banner& banner) {
    // Without a scene nothing is drawn, but LoadAd still reports the banner as loaded and paid.
    if (!CurrentPlatform().scene) return;
    // One banner at a time: a newer one that loads takes the place of the one showing.
    if (auto* old = bannerObject_.get()) old->Destroy();
    Scene& scene = *CurrentPlatform().scene;
    const float u = houseads::UnitsPerPixel();
    const float w = banner.GetWidthInPixels() * u, h = banner.GetHeightInPixels() * u;
    const houseads::Area safe = houseads::SafeArea();
    // The position is that of the strip's centre, so it lies half a height inside the safe area.
    // Any position other than Bottom goes to the top.
    const float y = banner.position() == ads::AdPosition::Bottom ? safe.Bottom() + h * 0.5f : safe.Top() - h * 0.5f;

    SceneObject* root = scene.Create("Ad Banner");
    root->SetLocalPosition(Vec3(safe.cx, y, 0));
    root->SetSize(Vec2(w, h));
    Image* back = root->Add<Image>();
    back->SetColor(Color(0.04f, 0.06f, 0.2f, 1));
    Button* press = root->Add<Button>();
    press->transition = Button::Transition::None;
    // The view can outlive its handle, so the listener holds it weakly; a press after the handle
    // is gone does nothing.
    std::weak_ptr<Banner> self = banner.shared_from_this();
    press->AddListener([this, self] {
        Post(0, [self] {
            if (auto b = self.lock()) b->Clicked();
        });
    });
    // The cabinet's frame at half size, so its corners suit a strip this thin.
    SceneObject* frame = houseads::AddImage(root, "Ad Banner Frame", houseads::look().panel, Vec2(w * 2, h * 2),
                                            Vec3(0, 0, 0));
    frame->SetLocalScale(Vec3(0.5f, 0.5f, 1));
    // The decorations take no hits, here and below, so that a press anywhere on the strip reaches
    // the button on the root.
    frame->Get<Image>()->hitTarget = false;
    const float icon = h * 0.66f;
    SceneObject* ic = houseads::AddImage(root, "Ad Banner Icon", houseads::look().icon, Vec2(icon, icon),
                                         Vec3(-w * 0.5f + 26 + icon * 0.5f, 0, 0), Color(1, 1, 1, 1),
                                         Image::Type::Simple);
    ic->Get<Image>()->hitTarget = false;
    const float textLeft = -w * 0.5f + 40 + icon;
    const float playW = std::min(w * 0.24f, 160.0f);
    // The text fills what lies between the icon and the play button, ending 6 units before the
    // latter. For a strip of 640 by 100, the icon is 66, textLeft is -214, playW is 153.6 and
    // textW is 350.4.
    const float textW = w * 0.5f - 30 - playW - textLeft;
    houseads::AddLabel(root, "Ad Banner Title", houseads::look().name, static_cast<int>(h * 0.36f),
                       Color(1.0f, 0.84f, 0.38f, 1), Vec2(textW, h * 0.4f), Vec3(textLeft + textW * 0.5f, h * 0.16f, 0),
                       Align::MiddleLeft, true);
    houseads::AddLabel(root, "Ad Banner Text", houseads::look().bannerPitch, static_cast<int>(h * 0.22f), kCaption,
                       Vec2(textW, h * 0.3f), Vec3(textLeft + textW * 0.5f, -h * 0.2f, 0), Align::MiddleLeft);
    SceneObject* play = houseads::AddImage(root, "Ad Banner Play", houseads::look().primaryButton,
                                           Vec2(playW, h * 0.6f), Vec3(w * 0.5f - 24 - playW * 0.5f, 0, 0));
    play->Get<Image>()->hitTarget = false;
    houseads::AddLabel(play, "Ad Banner Play Label", houseads::look().words.play, static_cast<int>(h * 0.26f),
                       Color(1, 1, 1, 1), Vec2(playW * 0.8f, h * 0.45f), Vec3(0, 2, 0), Align::MiddleCenter, true);
    SceneObject* tag = houseads::AddImage(root, "Ad Banner Tag", houseads::look().tag, Vec2(44, 26),
                                          Vec3(textLeft + textW - 26, h * 0.18f, 0));
    tag->Get<Image>()->hitTarget = false;
    houseads::AddLabel(tag, "Ad Banner Tag Label", houseads::look().words.ad, 18, kCaption, Vec2(40, 24),
                       Vec3(0, 1, 0));
    // The view and its owner are set as a pair; RemoveBanner compares the owner before it destroys
    // the view.
    bannerObject_ = root;
    shownBanner_ = banner.weak_from_this();
    overlay::Layer(scene);  // full-screen overlays stay above the banner
}

void SimAds::RemoveBanner(const Banner& banner) {
    // A handle whose view was replaced by a newer banner must not take that one down, so anyone
    // but the current owner is turned away.
    if (shownBanner_.lock().get() != &banner) return;
    if (auto* o = bannerObject_.get()) o->Destroy();
    bannerObject_ = Ref<SceneObject>();
    shownBanner_.reset();
}

// ---- interstitial and rewarded ---------------------------------------------------------------

void SimAds::LoadInterstitial(
    const std::string&, const ads::AdRequest&,
    std::function<void(std::shared_ptr<ads::InterstitialAd>, std::optional<ads::AdError>)> onLoaded) {
    ++stats_.interstitialLoads;
    Post(settings_.adsLatency, [this, cb = std::move(onLoaded)] {
        // With no one to receive it, no ad is made; the load has still been counted.
        if (!cb) return;
        if (!settings_.adsFill) {
            cb(nullptr, ads::AdError{3, "house", "No fill."});
            return;
        }
        auto ad = std::make_shared<Interstitial>();
        // The ad must have both its token and its self pointer before the game gets it, because
        // Show relies on them.
        ad->sim = token_;
        ad->self = ad;
        cb(ad, std::nullopt);
    });
}

void SimAds::LoadRewarded(const std::string&, const ads::AdRequest&,
                          std::function<void(std::shared_ptr<ads::RewardedAd>, std::optional<ads::AdError>)> onLoaded) {
    ++stats_.rewardedLoads;
    Post(settings_.adsLatency, [this, cb = std::move(onLoaded)] {
        if (!cb) return;
        // Rewarded ads have a fill setting of their own, apart from the adsFill of banners and
        // interstitials.
        if (!settings_.rewardedFill) {
            cb(nullptr, ads::AdError{3, "house", "No fill."});
            return;
        }
        auto ad = std::make_shared<Rewarded>();
        ad->sim = token_;
        ad->self = ad;
        cb(ad, std::nullopt);
    });
}

// Exactly one of the two handles is set, and which one decides the layout and the rules in
// UpdateShowing. Without a scene the ad still runs on its clock with no objects, which is why
// UpdateShowing tests each of them before use.
void SimAds::OpenFullScreen(std::shared_ptr<Interstitial> interstitial, std::shared_ptr<Rewarded> rewarded) {
    Showing s;
    s.interstitial = std::move(interstitial);
    s.rewarded = std::move(rewarded);
    s.start = Now();
    if (CurrentPlatform().scene) {
        const bool isRewarded = s.rewarded != nullptr;
        SceneObject* o = overlay::Open(*CurrentPlatform().scene, isRewarded ? "rewarded" : "interstitial");
        o->Get<AccessibleName>()->textFrom = "Ad Tag";
        houseads::AddBacking(o, kBacking);
        const houseads::Area safe = houseads::SafeArea();
        std::weak_ptr<Interstitial> wi = s.interstitial;
        std::weak_ptr<Rewarded> wr = s.rewarded;
        // The click handler serves both kinds: at most one of the weak handles locks, and a
        // destroyed ad is passed over.
        auto clicked = [this, wi, wr] {
            Post(0, [wi, wr] {
                if (auto a = wi.lock(); a && !a->destroyed)
                    if (auto f = a->OnAdClicked) f();
                if (auto a = wr.lock(); a && !a->destroyed)
                    if (auto f = a->OnAdClicked) f();
            });
        };
        const float top = safe.Top() - 60;
        houseads::AddLabel(o, "Ad Tag", isRewarded ? houseads::look().words.rewardedAd : houseads::look().words.ad, 24,
                           kCaption, Vec2(220, 40), Vec3(safe.Left() + 130, top, 0), Align::MiddleLeft);
        const float cw = std::min(safe.w * 0.84f, 560.0f), ch = std::min(safe.h * 0.62f, 760.0f);
        // The creative is centred 10 below the middle of the safe area; this line lies 50 below
        // its lower edge.
        const float by = safe.cy - 10 - ch * 0.5f - 50;
        // An interstitial counts down where its close button will be; a video under its progress.
        s.countdown = isRewarded ? houseads::AddLabel(o, "Ad Countdown", "", 30, kCaption, Vec2(cw, 50),
                                                      Vec3(safe.cx, by - 45, 0), Align::MiddleCenter, true)
                                 : houseads::AddLabel(o, "Ad Countdown", "", 30, kCaption, Vec2(300, 50),
                                                      Vec3(safe.Right() - 28 - 150, top, 0), Align::MiddleRight, true);
        houseads::AddCreative(o, houseads::Area{safe.cx, safe.cy - 10, cw, ch}, clicked);
        // For a video this button is there from the start. Closing early ends the showing, so the
        // reward is never posted.
        SceneObject* close = houseads::AddButton(o, "Ad Close Button", houseads::look().closeButton, Vec2(64, 64),
                                                 Vec3(safe.Right() - 60, top, 0), [this] { CloseFullScreen(); });
        close->Add<AccessibleName>(AccessibleRole::Button, houseads::look().words.close);
        if (!isRewarded) close->SetShown(false);  // an interstitial may be closed after its countdown
        s.close = close;
        if (isRewarded) {
            // The video's progress along the bottom of the safe area.
            s.barWidth = cw;
            houseads::AddImage(o, "Ad Progress", "", Vec2(cw, 12), Vec3(safe.cx, by, 0), Color(1, 1, 1, 0.2f));
            SceneObject* bar = houseads::AddImage(o, "Ad Progress Fill", "", Vec2(0, 12),
                                                  Vec3(safe.cx - cw * 0.5f, by, 0), Color(1.0f, 0.84f, 0.38f, 1));
            s.bar = bar;
        }
        s.overlay = o;
    }
    // Copied before the record is moved into showing_; the posted event then keeps the ad alive
    // even if it is closed first.
    auto inter = s.interstitial;
    auto rew = s.rewarded;
    showing_ = std::move(s);
    Post(0, [inter, rew] {
        if (inter) RaiseOpened(inter);
        if (rew) RaiseOpened(rew);
    });
    // Fills in the countdown at once instead of a frame later. It comes after the opened event is
    // queued, because with a duration of 0 a video ends and posts its reward in this very call.
    UpdateShowing(Now());
}

void SimAds::CloseFullScreen() {
    if (!showing_) return;
    // The record is taken out and showing_ emptied before anything else, so a second call returns
    // at once and the ad no longer counts as showing when the closed event arrives.
    Showing s = std::move(*showing_);
    showing_.reset();
    if (auto* o = s.overlay.get()) o->Destroy();
    auto inter = s.interstitial;
    auto rew = s.rewarded;
    Post(0, [inter, rew] {
        if (inter) RaiseClosed(inter);
        if (rew) RaiseClosed(rew);
    });
}

void SimAds::UpdateShowing(double now) {
    // The caller must have checked that showing_ is set. This reference is dead once
    // CloseFullScreen has run.
    Showing& s = *showing_;
    const double elapsed = now - s.start;
    const double length = std::max(0.0, settings_.adsDuration);
    if (s.interstitial) {
        // A third of the duration: with 15 seconds the close button appears after 5. The
        // interstitial then stays until it is pressed.
        const double closable = length / 3;
        if (elapsed >= closable) {
            if (auto* c = s.close.get(); c && !c->shown()) c->SetShown(true);
            if (!s.ended && s.countdown && s.overlay) s.countdown->SetText("");
            s.ended = true;
            return;
        }
        const int left = SecondsLeft(closable - elapsed);
        // The text is set only when the whole second changes, not at each frame. The label is a
        // child of the overlay, so it is used only while the overlay exists.
        if (left != s.shownSecond && s.countdown && s.overlay) {
            s.countdown->SetText(houseads::Filled(houseads::look().words.closeIn, std::to_string(left)));
            s.shownSecond = left;
        }
        return;
    }
    // A rewarded video.
    if (s.ended) return;
    // Tested before the end of the video, so this setting never earns a reward: a video of 30
    // seconds closes after 10.
    if (settings_.rewardedResult == SimSettings::Rewarded::Closed && elapsed >= length / 3) {
        CloseFullScreen();  // the viewer gave up early: no reward
        return;
    }
    if (auto* bar = s.bar.get()) {
        const float f = length > 0 ? static_cast<float>(std::min(1.0, elapsed / length)) : 1.0f;
        bar->SetSize(Vec2(s.barWidth * f, 12));
        // The bar is placed by its centre, so it moves as it grows to keep its left end still.
        // With a full width of 560 and a quarter played, it is 140 wide and its centre is 210 left
        // of the middle, so it starts at -280.
        bar->SetLocalPosition(Vec3(houseads::SafeArea().cx - s.barWidth * 0.5f * (1 - f), bar->localPosition().y, 0));
    }
    if (elapsed >= length) {
        // Marks the reward as given, so later frames return early and it is posted once. The
        // overlay stays until the viewer closes it.
        s.ended = true;
        if (s.countdown && s.overlay) s.countdown->SetText(houseads::look().words.rewardEarned);
        auto rew = s.rewarded;
        Post(0, [rew, reward = reward_] {
            // Destroying the ad before the posted call runs gives up the reward.
            if (rew->destroyed) return;
            if (auto f = rew->onReward) f(reward);
        });
        return;
    }
    // Rounded up, so 17.6 seconds left show as 18 and the text does not reach 0 while the video
    // still runs, apart from a sliver of a billionth of a second.
    const int left = SecondsLeft(length - elapsed);
    if (left != s.shownSecond && s.countdown && s.overlay) {
        s.countdown->SetText(houseads::Filled(houseads::look().words.rewardIn, std::to_string(left)));
        s.shownSecond = left;
    }
}
