#include "Scripts/Game.h"

#include <algorithm>

#include "BuildSettings.h"
#include "Scripts/AdNetworkScript.h"
#include "Scripts/Blink.h"
#include "Scripts/GameServiceIds.h"
#include "Scripts/Logger.h"
#include "Scripts/ReelText.h"
#include "Scripts/Translation.h"
#include "Scripts/VideoAdsScript.h"
#include "platform/Accessible.h"
#include "platform/Clock.h"
#include "platform/Platform.h"
#include "platform/Random.h"
#include "platform/scene/SceneObject.h"

const std::string Game::APP_ID = build_settings::kAppId;
const std::string Game::CROSS_URL = std::string("https://") + build_settings::kCrossHost + "/cross/?title=velmora";
// Has to stay below `APP_ID`: statics of one source file are initialized in the order of their
// definitions.
const std::string Game::REVIEW_URL = "market://details?id=" + Game::APP_ID;

Game::Game() : Game(GameSetup{}) {}

Game::Game(GameSetup setup) : setup_(std::move(setup)) {
    TEXT_COLOR = Color(0.95f, 0.85f, 0.95f, 1);
    for (const auto& a : GameServiceIds::achievements) achievementID.push_back(a.id);
    buttonSound = setup_.buttonSound;
    stopSound = setup_.stopSound;
    winSound = setup_.winSound;
    adjustSound = setup_.adjustSound;
    creditSound = setup_.creditSound;
    reelSound = setup_.reelSound;
    _resultTitle = setup_.resultTitle;
    _adNetwork = setup_.adNetwork;
    _videoAds = setup_.videoAds;
}

// One generator is created on first use and kept, so successive draws continue its sequence
// instead of restarting it.
Random& Game::FallbackRandom() {
    static SeededRandom fallback;
    return fallback;
}

// With no task runner installed the task is dropped without being started.
void Game::StartTask(Task t) {
    if (CurrentPlatform().tasks) CurrentPlatform().tasks->Start(this, std::move(t));
}

void Game::OnAdded() {
    Platform& p = CurrentPlatform();
    const ScreenInfo& s = p.screen;
    float a = (s.safeWidth / s.safeHeight > 640.0f / 1136.0f) ? 1136.0f / s.safeHeight : 640.0f / s.safeWidth;
    SAFE_SIZE = Vec2(s.safeWidth * a, s.safeHeight * a);
    WIN_SIZE = Vec2(static_cast<float>(s.width) * a, static_cast<float>(s.height) * a);
    SAFE_POSITION = Vec2(s.safeX * a, s.safeY * a) - (WIN_SIZE - SAFE_SIZE) * 0.5f;
    p.viewHalfHeight = WIN_SIZE.y * 0.5f;
    p.targetFrameRate = 60;
    p.fixedStep = 0.005f;
    BANNER_HEIGHT = std::max(100.0f, std::min(a * (s.dpi * 90.0f / 160.0f), WIN_SIZE.y * 0.15f));
    if (_adNetwork) {
        // The banner's real height replaces the estimate; what is already laid out stays. The
        // banner is as wide as the game's column (640 units, the safe area's width on a phone
        // held upright): an adaptive banner's height grows with its width, and one across a
        // landscape screen would rise over the buttons.
        const float screenHeight = static_cast<float>(s.height > 0 ? s.height : 1);
        const float density = s.dpi > 0 ? s.dpi / 160.0f : 1.0f;
        const int columnDp = static_cast<int>(640.0f / a / density + 1e-3f);
        _adNetwork->InitAds(
            [this, screenHeight](float h) {
                BANNER_HEIGHT = WIN_SIZE.y * h / screenHeight;
                ++bannerHeightCalls;
            },
            columnDp);
    }

    audioSource = object()->Add<SoundPlayer>();
    reelSource = object()->Add<SoundPlayer>();
    reelSource->volume = 0.5f;
    reelSource->loop = true;
    if (!reelSound.empty()) reelSource->clip = reelSound[0];
    RegisterNotificationChannel();
}

void Game::FirstFrame() {
    const bool reelsRead = player.Load(UtcNow());
    // Times stored beyond their period are brought back before anything is scheduled from them.
    ClampBonusTimes();
    clampReminds_ = true;  // the whole schedule follows below
    player.SaveDueTimes();
    isHourly = player.Ready(Bonus::Hourly, UtcNow());
    isDaily = player.Ready(Bonus::Daily, UtcNow());
    isVideo = player.Ready(Bonus::Video, UtcNow());
    readyTold_ = {isHourly, isDaily, isVideo};  // what is ready at the start shows as the glow
    readyKnown_ = true;

    isSpinning = false;
    isRunLineEffect = false;
    isFreeView = false;
    isInfoView = false;
    // No spin yet: the reels where the last one left them, nine lines of no kind.
    static_assert(kReelTextStripLength == Machine::STRIP_LENGTH);
    spin = Machine::Outcome{};
    spin.kinds.n = 9;
    spin.stops = player.reels();
    if (!reelsRead) LOG_INFO("unreadable reel positions, showing the defaults");

    _reelStatus = {0, 0, 0};
    _reelAdjust = {0, 0, 0};

    gameView = CurrentPlatform().scene ? CurrentPlatform().scene->Find("GameView") : nullptr;
    bannerView = CurrentPlatform().scene ? CurrentPlatform().scene->Find("BannerView") : nullptr;
    if (gameView) InitGameView();

    if (player.CountLaunch() > 0) StartTask(WWWBannerInfo());
    SignInSilently();

    // The permission prompt runs on its own; the schedule does not wait for its answer.
    StartTask(RequestNotificationPermission());
    SendNotifications();

    if (_videoAds) _videoAds->InitializeAds([this] { _videoAds->LoadAd(); });
}

void Game::Update() {
    ClampBonusTimes();
    const DateTime now = UtcNow();
    isHourly = player.Ready(Bonus::Hourly, now);
    isDaily = player.Ready(Bonus::Daily, now);
    isVideo = player.Ready(Bonus::Video, now);
    if ((isHourly || isDaily || isVideo) && freeCreditBlink) freeCreditBlink->ResumeBlink();
    AnnounceReadyBonuses();
}

void Game::AnnounceReadyBonuses() {
    static constexpr const char* kReady[3] = {N_("The hourly bonus is ready: {0} free credits"),
                                              N_("The daily bonus is ready: {0} free credits"),
                                              N_("The video bonus is ready: {0} free credits for watching an ad")};
    static constexpr Bonus kWhich[3] = {Bonus::Hourly, Bonus::Daily, Bonus::Video};
    const bool ready[3] = {isHourly, isDaily, isVideo};
    for (size_t i = 0; i < 3; ++i) {
        if (ready[i] && !readyTold_[i] && readyKnown_)
            Announce(Fill(Tr(kReady[i]), {FormatN0(Player::RuleOf(kWhich[i]).reward)}));
        readyTold_[i] = ready[i];
    }
}

void Game::Announce(const std::string& text) {
    if (AccessibleLayer* layer = CurrentPlatform().accessible) layer->Announce(text);
}

void Game::PlaySound(const std::shared_ptr<Sound>& clip, float volumn, float delay) {
    if (!player.sound() || !audioSource) return;
    if (delay > 0) {
        audioSource->clip = clip;
        audioSource->PlayAfter(delay);
        return;
    }
    audioSource->PlayOnce(clip, volumn);
}
