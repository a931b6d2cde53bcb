#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Scripts/Machine.h"
#include "Scripts/Player.h"
#include "Scripts/SavedPlayer.h"
#include "platform/Audio.h"
#include "platform/DateTime.h"
#include "platform/Math.h"
#include "platform/Platform.h"
#include "platform/Random.h"
#include "platform/Resources.h"
#include "platform/scene/Graphics.h"
#include "platform/scene/SceneObject.h"
#include "platform/tasks/Task.h"

namespace picture {
struct Fit;
}

class Reel;
class Number;
class Blink;
class Effect;
class AdNetworkScript;
class VideoAdsScript;
enum class SignInStatus;

// What the scene hands the controller before it wakes: clips, the win-title template.
struct GameSetup {
    std::shared_ptr<Sound> buttonSound, stopSound, winSound, adjustSound, creditSound;
    std::vector<std::shared_ptr<Sound>> reelSound;
    SceneObject* resultTitle = nullptr;
    AdNetworkScript* adNetwork = nullptr;  // the components placed beside the controller
    VideoAdsScript* videoAds = nullptr;
};

// The one controller: builds the screen and runs the spin cycle of the player's state
// (Scripts/Player.h) on the machine's rules (Scripts/Machine.h).
class Game : public Component {
public:
    std::unique_ptr<Component> Clone() const override { return CopyMembers(*this); }
    // ---- constants ----
    static constexpr const char* PROJECT_NAME = "VELMORA";
    static constexpr const char* PROJECT_ID = "velmora";
    static constexpr const char* PROJECT_VERSION = "1.2";
    static constexpr const char* COMMON_FONT = "Fonts/Rambla-Bold";
    static constexpr const char* NUMBER_FONT = "Fonts/Digital-7MonoA";
    static const std::string APP_ID;
    static const std::string CROSS_URL;
    static const std::string REVIEW_URL;

    Game();
    explicit Game(GameSetup setup);

    // ---- lifecycle ----
    void OnAdded() override;     // creation routine
    void FirstFrame() override;  // first-frame routine
    void Update() override;      // every frame
    void PlaySound(const std::shared_ptr<Sound>& clip, float volumn, float delay);
    // The app goes to the background (true) or comes back (false).
    void OnBackground(bool paused);

    // ---- spin cycle ----
    void StartSpin();
    void SpinReels();
    void OnReelBroken(int32_t gap, int32_t index);
    void OnReelStopped(int32_t tag);
    Task AdjustReel(int32_t index);
    void OnReelAdjusted(int32_t index);
    void StopSpin();
    void UpdateResult();
    Task RunLineEffect(int32_t payline);
    Task HighlightLine(int32_t lines);
    void OnMaxBet();
    void OnBetOne();
    // The draw of one spin without the screen: takes the bet, decides lucky, draws the stops,
    // forms the window and evaluates it. Returns false (changing nothing) when credits are short.
    bool TakeBetAndDraw();
    void OnCountFinished();

    // ---- interface element factory ----
    static SceneObject* CreateImage(const std::string& name, const std::string& file, Vec2 size,
                                    Image::Type type = Image::Type::Sliced);
    static SceneObject* CreateImage(const std::string& name, const std::string& file, Vec2 size, Color color,
                                    Image::Type type = Image::Type::Sliced);
    static SceneObject* CreateButton(const std::string& name, const std::string& file, Vec2 size,
                                     std::function<void()> callback = {}, const std::string& pressed = "",
                                     const std::string& disabled = "");
    static SceneObject* CreateButton(const std::string& name, std::shared_ptr<Sprite> sprite, Vec2 size,
                                     std::function<void()> callback = {}, const std::string& pressed = "",
                                     const std::string& disabled = "");
    static SceneObject* CreateLabel(const std::string& name, const std::string& font, const std::string& label,
                                    int32_t font_size, Color color, bool bestFit = true,
                                    Align anchor = Align::MiddleCenter, float line_space = 1);
    static SceneObject* CreateLabel(const std::string& name, const std::string& font, const std::string& label,
                                    int32_t font_size, Color color, Vec2 label_size, Align anchor = Align::MiddleCenter,
                                    float line_space = 1);
    static bool IsZeroSize(Vec2 size);
    static std::string FormatN0(int64_t value);
    // A spin's result as a screen reader says it ("Win 40 credits: three sevens on line 3").
    static std::string ResultWords(const Machine::Outcome& spin, int32_t bet);
    // Said to a screen reader (the page's live region, the desktop's speech).
    static void Announce(const std::string& text);

    // ---- main view ----
    void InitGameView();
    struct ViewLayout {
        float machineHeight, slack, lift, reelRow, meterRow, buttonRow;
    };
    ViewLayout ComputeLayout() const;

    // ---- dialogs (GameDialogs.cpp) ----
    void ShowConfirm(const std::string& title, const std::string& body, const std::string& ok,
                     const std::string& cancel, std::function<void(bool)> callback = {});
    void ShowAlert(const std::string& title, const std::string& body, const std::string& ok,
                   std::function<void()> callback = {});
    void ShowInfo();
    void ShowReviewAlert(bool wanted);

    // ---- rules and sound (GameRules.cpp) ----
    // The rules screen: what pays at the current bet, the nine lines, the super symbol, the
    // return to player and the free credits, all from the machine's own tables. `onClosed` runs
    // when it closes.
    void ShowRules(std::function<void()> onClosed = {});
    // Sound off or on, remembered under "isSound": the M key and the information popup's button.
    void SetSound(bool on);
    bool isRulesView = false;
    Ref<Image> soundIcon;  // the information popup's sound button while it is open

    // ---- free credits (GameFreeCredits.cpp) ----
    // `shortOfLines`: opened because the credits do not cover a bet of that many lines, which
    // the popup then says in one line.
    void ShowFreeCredits(int32_t shortOfLines = 0);
    void FreeCreditClicked();
    // Brings a bonus time back to at most one period ahead (the clock was set back), and its
    // reminder with it (after the first frame's schedule); true if any moved.
    bool ClampBonusTimes();

    // ---- notifications (GameNotifications.cpp) ----
    void RegisterNotificationChannel();
    Task RequestNotificationPermission();
    void SendNotifications();
    void SendNotification(int32_t id, const std::string& fireDate, const std::string& title,
                          const std::string& message);
    void SendNotification(int32_t id, int64_t delaySecond, const std::string& title, const std::string& message);
    using Bonus = Player::Bonus;
    // The reminder that a bonus is ready at `due` (none when that is not a whole second after `now`).
    void RemindOfBonus(Bonus which, DateTime due, DateTime now);

    // ---- advertising (GameAds.cpp) ----
    // Shows a full-screen ad when one is ready; `callback` runs once, when it has closed or at once.
    void ShowInterstitial(std::function<void()> callback);

    // ---- game service, review link, cross-promotion (GameServices.cpp) ----
    void OnLeaderBoard();
    void OnAchievement();
    void OnReview();
    bool IsSignedIn() const;
    std::string Language() const;
    // The cross-promotion banner, asked of the server; `asked` (the player pressed More Games):
    // an alert says so when there is none to show.
    Task WWWBannerInfo(bool asked = false);
    Task WWWBannerImage(std::string imageUrl, std::string bannerLink, bool asked = false);
    void NoOtherGames();
    void ShowBanner(std::shared_ptr<Sprite> texture, const std::string& bannerLink);
    // The most screen pixels the banner shows its picture with, each way: a bigger picture is
    // decoded to that, not kept at its own size.
    picture::Fit BannerFit() const;
    // The height of the box the banner's picture is fitted into, in canvas units.
    float BannerBoxHeight() const { return (WIN_SIZE.y * 0.5f - BANNER_HEIGHT - 3) * 2; }
    // Where the banner's close button and Download go, in the picture's own units, for a picture
    // of w × h (pixelHeight rows) shown at scale s: the close button at its top right corner.
    struct BannerControls {
        Vec3 close, download;
    };
    static BannerControls BannerControlsAt(float w, float h, float s, int32_t pixelHeight);
    // The sign-in result handler of the silent sign-in at the first frame and of a sign-in
    // through the prompt (before its screen opens).
    void OnSignInResult(SignInStatus status);
    void SignInSilently();
    // After a win, when signed in: the new total to the leaderboard, the winning lines' achievements.
    void ReportWin(int64_t total);
    // The cache file name of a banner picture: the URL's last segment; none when that could
    // leave the cache directory or name no file.
    static std::optional<std::string> BannerFileName(const std::string& imageUrl);
    static bool BannerIsPng(const std::string& fileName);
    std::string BannerCacheDir() const;
    void OpenBannerLink(const std::string& link);
    std::string crossUrl = CROSS_URL;  // where the banner is asked for (a player's own server may replace it)
    std::string bannerPicturePath;     // cache path of the last banner picture shown
    // The stops of the next spin, set by a scripted session to play a chosen outcome.
    std::optional<std::array<int32_t, 3>> forcedStops;
    // Starts a task owned by the controller (it ends when the controller goes).
    void StartTask(Task t);

    // ---- state ----
    // The player's state, kept in the save; the last spin's outcome; whether a spin is under
    // way (from the bet taken until its count-up has finished).
    Player player{&SavedPlayer::Instance()};
    Machine::Outcome spin;
    bool isSpinning = false;

    // ---- the screen (names as the rest of the game knows them) ----
    Color TEXT_COLOR;
    Vec2 SAFE_SIZE, SAFE_POSITION, WIN_SIZE;
    float BANNER_HEIGHT = 100;
    std::shared_ptr<Sound> buttonSound, stopSound, winSound, adjustSound, creditSound;
    std::vector<std::shared_ptr<Sound>> reelSound;
    SoundPlayer* audioSource = nullptr;
    SoundPlayer* reelSource = nullptr;
    SceneObject* gameView = nullptr;
    SceneObject* bannerView = nullptr;
    bool isFreeView = false;
    bool isInfoView = false;
    bool isAdWatched = false;
    bool isRunLineEffect = false;
    Number* credit_main = nullptr;
    Number* credit_free = nullptr;
    Text* win_text = nullptr;
    Text* bet_text = nullptr;
    Blink* freeCreditBlink = nullptr;
    std::vector<Image*> _paylines;
    std::vector<Reel*> _reels;
    std::vector<Effect*> _reelCovers;
    // The bonuses the screen shows as ready (their due times are the player's).
    bool isHourly = false, isDaily = false, isVideo = false;
    std::array<int32_t, 3> _reelAdjust{};
    std::array<int32_t, 3> _reelStatus{};
    bool isBanner = false;
    std::vector<std::string> achievementID;
    SceneObject* _resultTitle = nullptr;
    VideoAdsScript* _videoAds = nullptr;
    AdNetworkScript* _adNetwork = nullptr;

    // Spins whose count-up has finished (the machine was released); tests and tools read it.
    int64_t finishedSpins = 0;
    // Cross-promotion fetches a resume started; tests and tools read it.
    int64_t resumeFetches = 0;
    // Calls of the banner-height handler (at most one per process).
    int32_t bannerHeightCalls = 0;
    ViewLayout layout{};

private:
    // The game's draws: the platform's source, or a fixed-seed one when none is installed.
    Random& Rng() const {
        if (Random* r = CurrentPlatform().random) return *r;
        return FallbackRandom();
    }
    static Random& FallbackRandom();
    GameSetup setup_;
    bool clampReminds_ = false;  // the first frame's schedule is made: a clamp moves the reminders too
    // Which bonuses were ready at the last frame (hourly, daily, video): one that becomes ready is announced.
    std::array<bool, 3> readyTold_{};
    bool readyKnown_ = false;
    void AnnounceReadyBonuses();
};
