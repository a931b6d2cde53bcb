#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Audio.h"
#include "platform/DateTime.h"
#include "platform/Math.h"
#include "platform/Platform.h"
#include "platform/Random.h"
#include "platform/Resources.h"
#include "platform/scene/Graphics.h"
#include "platform/scene/SceneObject.h"
#include "platform/tasks/Task.h"

class Reel;
class Number;
class Blink;
class Effect;
class AdNetworkScript;
class VideoAdsScript;
enum class SignInStatus;

// Kinds of win per bet line, at most nine; a fixed buffer so an evaluation allocates nothing.
struct WinTypes {
    std::array<int32_t, 9> v{};
    int n = 0;
    int size() const { return n; }
    bool empty() const { return n == 0; }
    int32_t& operator[](int i) { return v[static_cast<size_t>(i)]; }
    int32_t operator[](int i) const { return v[static_cast<size_t>(i)]; }
    const int32_t* begin() const { return v.data(); }
    const int32_t* end() const { return v.data() + n; }
};
using Flags3 = std::array<int32_t, 3>;
using Window = std::array<std::array<int32_t, 3>, 3>;  // [reel][row 0 bottom, 1 middle, 2 top]

// What the scene hands the controller before it wakes: clips, the win-title template.
struct GameSetup {
    std::shared_ptr<AudioClip> buttonSound, stopSound, winSound, adjustSound, creditSound;
    std::vector<std::shared_ptr<AudioClip>> reelSound;
    SceneObject* resultTitle = nullptr;
    AdNetworkScript* adNetwork = nullptr;  // the components placed beside the controller
    VideoAdsScript* videoAds = nullptr;
};

// The one controller: owns the game state, builds the screen, runs the spin cycle.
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
    static constexpr int32_t CREDITS = 700;
    static constexpr int32_t HOURLY_REWARD = 100;
    static constexpr int32_t DAILY_REWARD = 500;
    static constexpr int32_t AD_REWARD = 50;
    static constexpr int32_t REEL_COUNT = 3;
    static constexpr int32_t PAYLINES = 9;
    static constexpr int32_t MULTIPLE = 3;
    static constexpr int32_t STRIP_LENGTH = 26;
    static const std::array<std::array<int32_t, 26>, 3> STRIPS;
    static const std::array<std::array<int32_t, 3>, 9> LINES;

    Game();
    explicit Game(GameSetup setup);

    // ---- lifecycle ----
    void OnAdded() override;   // creation routine
    void FirstFrame() override;   // first-frame routine
    void Update() override;  // every frame
    void PlaySound(const std::shared_ptr<AudioClip>& clip, float volumn, float delay);
    // The app goes to the background (true) or comes back (false).
    void OnApplicationPause(bool paused);

    // ---- reels, lines and pay ----
    void BuildTables();
    // Rows 0 (bottom), 1 (middle), 2 (top) of a reel stopped at `index`.
    static std::array<int32_t, 3> WindowOf(const std::array<int32_t, 26>& strip, int32_t index) {
        return {strip[static_cast<size_t>((index + 25) % 26)], strip[static_cast<size_t>(index)],
                strip[static_cast<size_t>((index + 1) % 26)]};
    }
    void GetWin(const Window& reel_item, int32_t bet);
    // What a window pays at a bet and the smallest kind among its bet lines (0 none), from the
    // same line outcomes as GetWin but leaving the line slots alone: the simulations' and the
    // pay table's path. Needs BuildTables.
    struct WindowPay {
        int32_t pay, kind;
    };
    WindowPay EvaluateWindow(const Window& reel_item, int32_t bet) const;
    // The same at every bet 1..9 at once (out[bet]; out[0] is no bet): one pass over the lines.
    void EvaluateWindowAtEveryBet(const Window& reel_item, std::array<WindowPay, 10>& out) const;
    // One bet line by the rules above, writing that line's kind and flags; returns its pay.
    int32_t EvaluateLine(int32_t p, int32_t s0, int32_t s1, int32_t s2, int32_t bet);
    int32_t GetWin(int32_t a, std::array<int32_t, 2> index, int32_t payline);
    int32_t GetWin(int32_t a, int32_t b, int32_t payline);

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
    bool DecideLucky();
    // The stop index of reel r (the right reel's may depend on the left one's, already drawn).
    int32_t ChooseStop(int32_t r, bool lucky);
    void ChooseStops(bool lucky);
    // The same draws on a source the caller holds by its own type, so a concrete one draws
    // without a virtual call (Scripts/GameDraw.h). TakeBetAndDrawStops is TakeBetAndDraw
    // without the window and its evaluation.
    template <class R>
    bool DecideLucky(R& rng);
    template <class R>
    int32_t ChooseStop(R& rng, int32_t r, bool lucky);
    template <class R>
    bool TakeBetAndDrawStops(R& rng);
    // How a stop is drawn: the whole strip with ANY_PERCENT (lucky: ANY_PERCENT_LUCKY), else
    // the inner band [INNER_LO, INNER_HI); an ordinary spin's inner draw on the right reel then
    // moves, with SHIFT_PERCENT, to the parity opposite the left reel's (ShiftedStop).
    static constexpr int32_t ANY_PERCENT = 35, ANY_PERCENT_LUCKY = 65, SHIFT_PERCENT = 5;
    static constexpr int32_t INNER_LO = 2, INNER_HI = STRIP_LENGTH - 1;
    static constexpr int32_t ShiftedStop(int32_t index, int32_t left) {
        return (index + ((index - left + 1) % 2)) % STRIP_LENGTH;
    }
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
                                    TextAnchor anchor = TextAnchor::MiddleCenter, float line_space = 1);
    static SceneObject* CreateLabel(const std::string& name, const std::string& font, const std::string& label,
                                    int32_t font_size, Color color, Vec2 label_size,
                                    TextAnchor anchor = TextAnchor::MiddleCenter, float line_space = 1);
    static bool IsZeroSize(Vec2 size);
    static std::string FormatN0(int64_t value);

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

    // ---- free credits (GameFreeCredits.cpp) ----
    void ShowFreeCredits();
    void FreeCreditClicked();
    // Brings a bonus time back to at most one period ahead (the clock was set back); true if any moved.
    bool ClampBonusTimes();

    // ---- notifications (GameNotifications.cpp) ----
    void RegisterNotificationChannel();
    Task RequestNotificationPermission();
    void SendNotifications();
    void SendNotification(int32_t id, const std::string& fireDate, const std::string& title, const std::string& message);
    void SendNotification(int32_t id, int64_t delaySecond, const std::string& title, const std::string& message);

    // ---- advertising (GameAds.cpp) ----
    // Shows a full-screen ad when one is ready; `callback` runs once, when it has closed or at once.
    void ShowInterstitial(std::function<void()> callback);

    // ---- game service, review link, cross-promotion (GameServices.cpp) ----
    void OnLeaderBoard();
    void OnAchievement();
    void OnReview();
    bool IsSignedIn() const;
    std::string Language() const;
    Task WWWBannerInfo();
    Task WWWBannerImage(std::string imageUrl, std::string bannerLink);
    void ShowBanner(std::shared_ptr<Sprite> texture, const std::string& bannerLink);
    // The sign-in result handler of the silent sign-in at the first frame.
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

    // ---- state (names as the rest of the game knows them) ----
    Color TEXT_COLOR;
    Vec2 SAFE_SIZE, SAFE_POSITION, WIN_SIZE;
    float BANNER_HEIGHT = 100;
    std::shared_ptr<AudioClip> buttonSound, stopSound, winSound, adjustSound, creditSound;
    std::vector<std::shared_ptr<AudioClip>> reelSound;
    AudioSource* audioSource = nullptr;
    AudioSource* reelSource = nullptr;
    SceneObject* gameView = nullptr;
    SceneObject* bannerView = nullptr;
    bool isSound = true;
    bool isReview = false;
    bool isSpinning = false;
    bool isFreeView = false;
    bool isInfoView = false;
    bool isAdWatched = false;
    bool isRunLineEffect = false;
    int32_t _spinCount = 0;
    int32_t _luckyTimer = 0;
    Number* credit_main = nullptr;
    Number* credit_free = nullptr;
    Text* win_text = nullptr;
    Text* bet_text = nullptr;
    Blink* freeCreditBlink = nullptr;
    std::vector<Image*> _paylines;
    std::vector<Reel*> _reels;
    std::vector<Effect*> _reelCovers;
    DateTime hourly, daily, video;
    bool isHourly = false, isDaily = false, isVideo = false;
    int64_t _credit = 0;
    int32_t _bet = 9;
    int32_t _win = 0;
    std::array<std::array<int32_t, 26>, 3> REEL{};
    std::array<std::array<int32_t, 3>, 9> PAYLINE{};
    std::array<int32_t, 3> _reelIndex{};
    Window _reelItem{};
    std::array<int32_t, 3> _reelAdjust{};
    WinTypes _winType;
    std::array<std::optional<Flags3>, 9> _winPayline{};
    std::array<int32_t, 9> _linePay{};  // what each bet line paid at the last evaluation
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
    // What every line of three symbol codes pays, worked out once by EvaluateLine: the spin
    // evaluation then costs a lookup a line (the machine's simulations run it millions of times).
    struct LineResult {
        int32_t pay, kind;
        Flags3 flags;
    };
    std::array<LineResult, 216> lineResults_{};
    // A line's pay at a bet: three wilds pay more at bet 8.
    static int32_t LinePay(const LineResult& r, int32_t bet) { return r.kind == 1 && bet == 8 ? 5000 : r.pay; }
    bool lineResultsReady_ = false;
    // The game's draws: the platform's source, or a fixed-seed one when none is installed.
    Random& Rng() const {
        if (Random* r = CurrentPlatform().random) return *r;
        return FallbackRandom();
    }
    static Random& FallbackRandom();
    GameSetup setup_;
};
