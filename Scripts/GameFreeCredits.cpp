#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "Scripts/Blink.h"
#include "Scripts/Game.h"
#include "Scripts/GameDialogs.h"
#include "Scripts/Number.h"
#include "Scripts/RewardedAdsScript.h"
#include "Scripts/Saturating.h"
#include "Scripts/Timer.h"
#include "platform/Clock.h"
#include "platform/Platform.h"

// The free-credits popup: hourly, daily and video bonuses, each with its countdown.

namespace {
const Color kWhite(1, 1, 1, 1);

void Place(SceneObject* o, SceneObject* parent, Vec3 pos) {
    o->AttachTo(parent, Keep::Local);
    o->SetLocalPosition(pos);
}

std::string WithNumber(const std::string& pattern, int32_t n) {
    std::string s = pattern;
    size_t at = s.find("{0}");
    if (at != std::string::npos) s.replace(at, 3, std::to_string(n));
    return s;
}

// One bonus row's live parts; they go with the popup, so they are held weakly.
struct BonusRow {
    Ref<SceneObject> button;
    Ref<Text> text;
    Ref<Timer> timer;
    void Show(bool available, const std::string& label) {
        if (Button* b = button ? button->Get<Button>() : nullptr) b->SetPressable(available);
        if (available && text) text->SetText(label);
    }
    void Restart(DateTime target) {
        if (Timer* t = timer.get()) t->Reset(target);
    }
};

struct FreeCreditsState {
    Ref<SceneObject> popup, bg;
    BonusRow hourly, daily, video;
    Ref<RewardedAdsScript> rewardedAds;
    Ref<Number> creditFree;
};

// What sets the hourly and the daily bonus apart on screen: their row and their texts (their
// pay and period are the player's bonus rules).
struct TimedBonus {
    Game::Bonus which;
    BonusRow FreeCreditsState::*row;
    bool Game::*ready;
    const char *captionName, *caption;  // {0}: the reward
    float captionY;
    const char *buttonName, *labelName;
    float buttonY;
};
const TimedBonus kTimedBonuses[] = {
    {Game::Bonus::Hourly, &FreeCreditsState::hourly, &Game::isHourly, "Hourly Bonus",
     "Collect free {0} CREDITS every hour!", 150, "Hourly Button", "Hourly Label", 70},
    {Game::Bonus::Daily, &FreeCreditsState::daily, &Game::isDaily, "Daily Bonus", "Collect free {0} CREDITS every day!",
     -30, "Daily Button", "Daily Timer", -110},
};
}  // namespace

bool Game::ClampBonusTimes() {
    // A bonus never waits longer than its own period: a time beyond that was set before the
    // device's clock went back, and counts as now + the period.
    const DateTime now = UtcNow();
    const bool h = player.ClampDue(Bonus::Hourly, now);
    const bool d = player.ClampDue(Bonus::Daily, now);
    const bool v = player.ClampDue(Bonus::Video, now);
    // The reminders were handed over for the old times: they follow at once.
    if (h && clampReminds_) RemindOfBonus(Bonus::Hourly, player.due(Bonus::Hourly), now);
    if (d && clampReminds_) RemindOfBonus(Bonus::Daily, player.due(Bonus::Daily), now);
    return h || d || v;
}

void Game::FreeCreditClicked() {
    PlaySound(buttonSound, 1, 0);
    ShowFreeCredits();
}

void Game::ShowFreeCredits() {
    if (isFreeView || !gameView) return;
    isAdWatched = false;
    isFreeView = true;
    // Openings are counted so that the cross-promotion offer after closing can come up.
    player.CountOpening();

    ClampBonusTimes();
    const DateTime now = UtcNow();
    isHourly = player.Ready(Bonus::Hourly, now);
    isDaily = player.Ready(Bonus::Daily, now);
    isVideo = player.Ready(Bonus::Video, now);

    auto state = std::make_shared<FreeCreditsState>();
    SceneObject* bg = DialogDimLayer(*this, "FreeCredit Popup");
    state->bg = bg;
    const Vec3 panelAt = DialogPanelPosition(*this);

    SceneObject* loading = CreateLabel("Loading", COMMON_FONT, "LOADING...", 50, kWhite, Vec2(640, 100));
    loading->Add<Outline>();
    Place(loading, bg, panelAt);

    SceneObject* popup = CreateImage("Popup", "Images/popup_empty", Vec2(540, 800), kWhite, Image::Type::Sliced);
    Place(popup, bg, panelAt);
    state->popup = popup;
    Place(CreateImage("Title", "Images/txt_free_credits", Vec2(0, 0), kWhite), popup, Vec3(0, 410, 0));

    // After the interstitial (or at once without one): perhaps the review prompt, else perhaps
    // the cross-promotion banner; then the popup is gone.
    auto afterInterstitial = [this, state] {
        int32_t r = Rng().Range(0, 100);
        bool review = r <= 4 && !player.reviewed() && player.spinCount() > 50;
        if (review) {
            ShowReviewAlert(true);
        } else if (player.openings() > 5 && Rng().Range(0, 100) < 30) {
            StartTask(WWWBannerInfo());
        }
        if (SceneObject* o = state->bg.get()) o->Destroy();
        isFreeView = false;
        credit_free = nullptr;
    };
    DialogCloseButton(*this, popup, Vec3(263, 393, 0), true, [this, state, afterInterstitial] {
        if (SceneObject* o = state->popup.get()) o->Destroy();
        if (isAdWatched) {
            // The player has just watched a video: no interstitial on top.
            if (SceneObject* o = state->bg.get()) o->Destroy();
            isFreeView = false;
            credit_free = nullptr;
            return;
        }
        ShowInterstitial(afterInterstitial);
    });

    // The caption is as wide as its box, so that it stays on one line above the number.
    SceneObject* box = CreateImage("Credit Box", "Images/number_bg_s", Vec2(253, 55), kWhite, Image::Type::Sliced);
    Place(box, popup, Vec3(0, 260, 0));
    SceneObject* shadow =
        CreateLabel("Credit Shadow", NUMBER_FONT, "", 45, Color(1, 0, 0, 1), Vec2(210, 60), Align::MiddleRight);
    shadow->Add<Outline>()->color = Color(150 / 255.0f, 0, 0, 1);
    Place(shadow, box, Vec3(0, 5, 0));
    Place(CreateLabel("Credit Label", COMMON_FONT, "CURRENT CREDITS", 25, TEXT_COLOR, Vec2(253, 100)), box,
          Vec3(0, 42, 0));
    credit_free = shadow->Add<Number>();
    credit_free->SetNumber(player.credit());
    state->creditFree = credit_free;

    auto countUp = [this, state] {
        if (credit_main) credit_main->SetNumber(player.credit());
        if (Number* n = state->creditFree.get())
            n->SetNumberWithAnimation(player.credit(), {}, [this] { PlaySound(creditSound, 1, 0); });
    };
    auto pauseBlinkIfNoneLeft = [this] {
        if (!isHourly && !isDaily && !isVideo && freeCreditBlink) freeCreditBlink->PauseBlink();
    };

    // One bonus row: caption, button, the button's label and its countdown.
    auto makeRow = [&](BonusRow& row, const std::string& captionName, const std::string& caption, float captionY,
                       const std::string& buttonName, const std::string& sprite, float buttonY,
                       const std::string& labelName, const std::string& labelText) {
        Place(CreateLabel(captionName, COMMON_FONT, caption, 30, TEXT_COLOR, Vec2(DIALOG_TEXT_WIDTH, 100)), popup,
              Vec3(0, captionY, 0));
        SceneObject* button = CreateButton(buttonName, sprite, Vec2(350, 70), {}, "", "Images/bt_gray");
        Place(button, popup, Vec3(0, buttonY, 0));
        SceneObject* label = CreateLabel(labelName, COMMON_FONT, labelText, 35, kWhite, BONUS_LABEL_SIZE);
        label->Add<Outline>()->color = Color(0, 0, 0, 1);
        Place(label, button, Vec3(0, 0, 0));
        row.button = button;
        row.text = label->Get<Text>();
        return button;
    };

    // A row's countdown to its due time; at zero the row is ready again.
    auto countDown = [this, state](SceneObject* button, BonusRow FreeCreditsState::*rowOf, bool Game::*ready,
                                   DateTime due, const std::string& readyLabel, const std::string& prefix,
                                   const std::string& format) {
        button->Get<Button>()->SetPressable(this->*ready);
        Timer* timer = button->Add<Timer>();
        BonusRow& row = (*state).*rowOf;
        row.timer = timer;
        timer->SetTimer(due, row.text.get(), [this, state, rowOf, ready, readyLabel] {
            this->*ready = true;
            ((*state).*rowOf).Show(this->*ready, readyLabel);
            if (freeCreditBlink) freeCreditBlink->ResumeBlink();
        }, prefix, format);
    };

    // ---- hourly and daily ----
    for (const TimedBonus& b : kTimedBonuses) {
        const int32_t reward = Player::RuleOf(b.which).reward;
        const std::string ready = WithNumber("Get {0} Credits", reward);
        SceneObject* button =
            makeRow((*state).*b.row, b.captionName, WithNumber(b.caption, reward), b.captionY, b.buttonName,
                    "Images/bt_blue", b.buttonY, b.labelName, this->*b.ready ? ready : "00:00:00");
        button->Get<Button>()->AddListener([this, state, countUp, pauseBlinkIfNoneLeft, &b] {
            if (!(this->*b.ready)) return;
            PlaySound(buttonSound, 1, 0);
            player.Collect(b.which, UtcNow());
            const DateTime due = player.due(b.which);
            countUp();
            this->*b.ready = false;
            BonusRow& row = (*state).*b.row;
            row.Show(false, "");
            row.Restart(due);
            pauseBlinkIfNoneLeft();
            RemindOfBonus(b.which, due, UtcNow());
        });
        countDown(button, b.row, b.ready, player.due(b.which), ready, "", "hh\\:mm\\:ss");
    }

    // ---- video ----
    const int32_t adReward = Player::RuleOf(Bonus::Video).reward;
    const std::string videoReady = WithNumber("WATCH AD & GET {0}!", adReward);
    SceneObject* videoButton = makeRow(state->video, "Video",
                                       WithNumber("Watch a Video ad\nand get free {0} CREDITS!", adReward), -220,
                                       "Video Button", "Images/bt_green", -310, "Video Label",
                                       isVideo ? videoReady : "00:00");
    // "WATCH AD & GET 50!" is wider than the button's face at 35: its best fit stops lower.
    if (Text* t = state->video.text.get()) t->SetBestFitMax(VIDEO_LABEL_FIT);
    RewardedAdsScript* rewardedAds = videoButton->Add<RewardedAdsScript>();
    state->rewardedAds = rewardedAds;
    rewardedAds->LoadAd();
    // A completed video pays at once (it is stored before the alert shows); the counters follow
    // when the player presses COLLECT. A skipped or failed one pays nothing and changes nothing.
    auto rewarded = [this, state, countUp, pauseBlinkIfNoneLeft, adReward](bool earned) {
        if (!earned) return;
        isAdWatched = true;
        PlaySound(creditSound, 1, 0.1f);
        player.Collect(Bonus::Video, UtcNow());
        isVideo = false;
        state->video.Show(false, "");
        state->video.Restart(player.due(Bonus::Video));
        pauseBlinkIfNoneLeft();
        ShowAlert("Earned Credits", WithNumber("You've earned {0} credits!", adReward), "COLLECT", countUp);
    };
    videoButton->Get<Button>()->AddListener([this, state, rewarded] {
        PlaySound(buttonSound, 1, 0);
        if (!isVideo) return;
        RewardedAdsScript* ads = state->rewardedAds.get();
        if (!ads || !ads->IsLoaded()) {
            ShowAlert("Ads Not Ready", "Ad is not ready yet. Please try a little later.", "OK");
            return;
        }
        ads->ShowAd(rewarded);
    });
    countDown(videoButton, &FreeCreditsState::video, &Game::isVideo, player.due(Bonus::Video), videoReady, "Next Ad In ",
              "mm\\:ss");
}
