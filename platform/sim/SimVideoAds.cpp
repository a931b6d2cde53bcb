/*
 * Plays the part of a video-ad network inside the game. Initialize, Load and Show never call a
 * listener themselves: they post the answer to a queue, and Pump delivers what is due on the game
 * clock, then moves the running video on. A placement needs a successful initialisation and a load
 * before its show, which uses the load up. While showing_ is set a video is up; Update marks its
 * end, and Close, run by the button, takes it down and posts the result.
 */
#include "platform/sim/SimVideoAds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/Accessible.h"
#include "platform/Clock.h"
#include "platform/Platform.h"
#include "platform/scene/Graphics.h"
#include "platform/sim/HouseAd.h"
#include "platform/sim/Overlay.h"

namespace {
const Color kBacking(0.02f, 0.03f, 0.12f, 0.96f);
const Color kCaption(0.98f, 0.93f, 0.82f, 1);
}  // namespace

SimVideoAds::SimVideoAds(const SimSettings& settings) : settings_(settings) {}

SimVideoAds::~SimVideoAds() {
    // The overlay's button and creative call back into this object, so the overlay must not stay
    // on screen after it.
    if (showing_)
        if (auto* o = showing_->overlay.get()) o->Destroy();
}

double SimVideoAds::Now() const { return GameTime(); }

void SimVideoAds::Post(double delay, std::function<void()> fn) {
    queue_.At(Now() + std::max(0.0, delay), std::move(fn));
}

void SimVideoAds::Pump() {
    // Deliveries come first, since a listener may call Show from one; showing_ is tested after
    // them, so that video is updated in the same pump.
    if (!queue_.empty()) queue_.Pump(Now());
    if (showing_) Update(Now());
}

void SimVideoAds::Initialize(const std::string& gameId, bool testMode,
                             std::weak_ptr<videoads::InitializationListener> listener) {
    ++stats_.inits;
    gameId_ = gameId;
    testMode_ = testMode;
    Post(settings_.adsLatency, [this, listener] {
        // The settings and the game id are read when the answer falls due, so a change during the
        // latency counts. The flag is set before the listener is called, and even when the
        // listener has gone.
        const bool ok = settings_.videoInit && !gameId_.empty();
        initialized_ = ok;
        auto l = listener.lock();
        if (!l) return;
        if (ok) l->OnInitializationComplete();
        else if (gameId_.empty())
            l->OnInitializationFailed(videoads::InitializationError::InvalidArgument, "No game id.");
        else l->OnInitializationFailed(videoads::InitializationError::InternalError, "The ad service is unreachable.");
    });
}

void SimVideoAds::Load(const std::string& placementId, std::weak_ptr<videoads::LoadListener> listener) {
    ++stats_.loads;
    Post(settings_.adsLatency, [this, placementId, listener] {
        auto l = listener.lock();
        // Checked at delivery, so a Load right after Initialize works: with equal latency both
        // fall due together, and the queue delivers the earlier call first.
        if (!initialized_) {
            if (l) l->OnAdFailedToLoad(placementId, videoads::LoadError::InitializeFailed, "Not initialised.");
            return;
        }
        if (!settings_.videoFill || placementId.empty()) {
            if (l) l->OnAdFailedToLoad(placementId, videoads::LoadError::NoFill, "No fill for " + placementId + ".");
            return;
        }
        loaded_.insert(placementId);
        if (l) l->OnAdLoaded(placementId);
    });
}

void SimVideoAds::Show(const std::string& placementId, std::weak_ptr<videoads::ShowListener> listener) {
    ++stats_.videoShows;
    auto fail = [this, placementId, listener](videoads::ShowError e, const std::string& message) {
        Post(0, [placementId, listener, e, message] {
            if (auto l = listener.lock()) l->OnAdShowFailure(placementId, e, message);
        });
    };
    if (!initialized_) return fail(videoads::ShowError::NotInitialized, "Not initialised.");
    if (showing_) return fail(videoads::ShowError::AlreadyShowing, "A video is already showing.");
    if (!loaded_.count(placementId)) return fail(videoads::ShowError::NotReady, placementId + " is not loaded.");
    if (settings_.videoResult == SimSettings::VideoResult::Fail) {
        // A failed playback uses the load up too: the next Show answers NotReady until the
        // placement is loaded again.
        loaded_.erase(placementId);
        return fail(videoads::ShowError::VideoPlayerError, "The video could not be played.");
    }
    loaded_.erase(placementId);
    Open(placementId, listener);
}

void SimVideoAds::Open(const std::string& placementId, std::weak_ptr<videoads::ShowListener> listener) {
    showing_ = std::make_unique<Showing>();
    Showing& s = *showing_;
    s.placement = placementId;
    s.listener = listener;
    s.start = Now();
    if (CurrentPlatform().scene) {
        SceneObject* o = overlay::Open(*CurrentPlatform().scene, "video");
        o->Get<AccessibleName>()->textFrom = "Ad Tag";  // named as the player reads it
        houseads::AddBacking(o, kBacking);
        const houseads::Area safe = houseads::SafeArea();
        const float top = safe.Top() - 60;
        houseads::AddLabel(o, "Ad Tag", houseads::look().words.videoAd, 24, kCaption, Vec2(220, 40),
                           Vec3(safe.Left() + 130, top, 0), Align::MiddleLeft);
        // In a safe area of 720 by 1280 the creative is 560 by 760, as 84% would be 604.8 and 62%
        // would be 793.6. The bar lies 50 units under its lower edge.
        const float cw = std::min(safe.w * 0.84f, 560.0f), ch = std::min(safe.h * 0.62f, 760.0f);
        const float by = safe.cy - 10 - ch * 0.5f - 50;
        s.countdown = houseads::AddLabel(o, "Ad Countdown", "", 30, kCaption, Vec2(cw, 50), Vec3(safe.cx, by - 45, 0),
                                         Align::MiddleCenter, true);
        houseads::AddCreative(o, houseads::Area{safe.cx, safe.cy - 10, cw, ch}, [this, placementId, listener] {
            Post(0, [placementId, listener] {
                if (auto l = listener.lock()) l->OnAdShowClick(placementId);
            });
        });
        SceneObject* skip = houseads::AddButton(
            o, "Ad Close Button", houseads::look().secondaryButton, Vec2(140, 60), Vec3(safe.Right() - 90, top, 0),
            [this] { Close(); }, houseads::look().words.skip);
        s.skipLabel = skip->child(0)->Get<Text>();
        s.barWidth = cw;
        s.barX = safe.cx - cw * 0.5f;
        houseads::AddImage(o, "Ad Progress", "", Vec2(cw, 12), Vec3(safe.cx, by, 0), Color(1, 1, 1, 0.2f));
        s.bar = houseads::AddImage(o, "Ad Progress Fill", "", Vec2(0, 12), Vec3(s.barX, by, 0),
                                   Color(1.0f, 0.84f, 0.38f, 1));
        s.overlay = o;
    }
    Post(0, [placementId, listener] {
        if (auto l = listener.lock()) l->OnAdShowStart(placementId);
    });
    Update(Now());
}

void SimVideoAds::Close() {
    if (!showing_) return;
    // Taken out of showing_ first, so a second press finds nothing to close, while the placement
    // and listener last until the result is posted.
    std::unique_ptr<Showing> s = std::move(showing_);
    if (auto* o = s->overlay.get()) o->Destroy();
    // Closed before the end is a skip; after it, the network reports what the settings say.
    videoads::ShowCompletionState state = videoads::ShowCompletionState::SKIPPED;
    if (s->ended) {
        switch (settings_.videoResult) {
            case SimSettings::VideoResult::Skipped: state = videoads::ShowCompletionState::SKIPPED; break;
            case SimSettings::VideoResult::Unknown: state = videoads::ShowCompletionState::UNKNOWN; break;
            // Fail gets here only if the setting changed while the video ran, as Show turns it
            // away before Open.
            default: state = videoads::ShowCompletionState::COMPLETED; break;
        }
    }
    Post(0, [placement = s->placement, listener = s->listener, state] {
        if (auto l = listener.lock()) l->OnAdShowComplete(placement, state);
    });
}

void SimVideoAds::Update(double now) {
    Showing& s = *showing_;
    if (s.ended) return;
    const double length = std::max(0.0, settings_.adsDuration);
    const double elapsed = now - s.start;
    // The two labels are plain pointers into the overlay, so they are used only while its Ref
    // still finds it.
    const bool live = static_cast<bool>(s.overlay);
    if (auto* bar = s.bar.get()) {
        const float f = length > 0 ? static_cast<float>(std::min(1.0, elapsed / length)) : 1.0f;
        bar->SetSize(Vec2(s.barWidth * f, 12));
        // The position is the bar's centre, so it moves by half the width to hold the left edge
        // still: at a quarter of 560 the fill is 140 wide, centred 70 from barX.
        bar->SetLocalPosition(Vec3(s.barX + s.barWidth * f * 0.5f, bar->localPosition().y, 0));
    }
    if (elapsed >= length) {
        s.ended = true;
        if (live && s.countdown) s.countdown->SetText("");
        if (live && s.skipLabel) s.skipLabel->SetText(houseads::look().words.closeVideo);
        return;
    }
    // Rounds up, so 14.8 seconds left reads 15 and 0 waits for the end. The 1e-9 keeps a rounding
    // error just above 14 from showing 15. The label is set only when this number changes.
    const int left = std::max(0, static_cast<int>(std::ceil(length - elapsed - 1e-9)));
    if (left != s.shownSecond && live && s.countdown) {
        s.countdown->SetText(houseads::Filled(houseads::look().words.videoEndsIn, std::to_string(left)));
        s.shownSecond = left;
    }
}
