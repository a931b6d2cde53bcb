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
#include "Scripts/Translation.h"
#include "platform/Accessible.h"
#include "platform/Clock.h"
#include "platform/Platform.h"

// The free-credits popup: hourly, daily and video bonuses, each with its countdown.

namespace {
const Color kWhite(1, 1, 1, 1);

void Place(SceneObject* o, SceneObject* parent, Vec3 pos) {
    o->AttachTo(parent, Keep::Local);
    o->SetLocalPosition(pos);
}

std::string WithNumber(const std::string& pattern, int32_t n) { return Fill(Tr(pattern), {std::to_string(n)}); }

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
     N_("Collect free {0} CREDITS every hour!"), 150, "Hourly Button", "Hourly Label", 70},
    {Game::Bonus::Daily, &FreeCreditsState::daily, &Game::isDaily, "Daily Bonus",
     N_("Collect free {0} CREDITS every day!"), -30, "Daily Button", "Daily Timer", -110},
};
// The counters count up to the new credits (the popup's may be gone by then).
void CountUp(Game& g, const std::shared_ptr<FreeCreditsState>& state) {
    if (g.credit_main) g.credit_main->SetNumber(g.player.credit());
    if (Number* n = state->creditFree.get())
        n->SetNumberWithAnimation(g.player.credit(), {}, [&g] { g.PlaySound(g.creditSound, 1, 0); });
}

void PauseBlinkIfNoneLeft(Game& g) {
    if (!g.isHourly && !g.isDaily && !g.isVideo && g.freeCreditBlink) g.freeCreditBlink->PauseBlink();
}

// The current credits in their box at the top of the popup.
void CreditBox(Game& g, FreeCreditsState& state, SceneObject* popup) {
    // The caption is as wide as its box, so that it stays on one line above the number.
    SceneObject* box = Game::CreateImage("Credit Box", "Images/number_bg_s", Vec2(253, 55), kWhite,
                                         Image::Type::Sliced);
    Place(box, popup, Vec3(0, 260, 0));
    SceneObject* shadow = Game::CreateLabel("Credit Shadow", Game::NUMBER_FONT, "", 45, Color(1, 0, 0, 1),
                                            Vec2(210, 60), Align::MiddleRight);
    shadow->Add<Outline>()->color = Color(150 / 255.0f, 0, 0, 1);
    Place(shadow, box, Vec3(0, 5, 0));
    Place(Game::CreateLabel("Credit Label", Game::COMMON_FONT, Tr("CURRENT CREDITS"), 25, g.TEXT_COLOR,
                            Vec2(253, ONE_LINE_BOX)),
          box, Vec3(0, 42, 0));
    g.credit_free = shadow->Add<Number>();
    g.credit_free->SetNumber(g.player.credit());
    state.creditFree = g.credit_free;
}

// One bonus row: caption, button, the button's label; returns the button.
SceneObject* BonusRowOn(Game& g, SceneObject* popup, BonusRow& row, const std::string& captionName,
                        const std::string& caption, float captionY, const std::string& buttonName,
                        const std::string& sprite, float buttonY, const std::string& labelName,
                        const std::string& labelText) {
    Place(Game::CreateLabel(captionName, Game::COMMON_FONT, caption, 30, g.TEXT_COLOR, Vec2(DIALOG_TEXT_WIDTH, 100)),
          popup, Vec3(0, captionY, 0));
    SceneObject* button = Game::CreateButton(buttonName, sprite, Vec2(350, 70), {}, "", "Images/bt_gray");
    Place(button, popup, Vec3(0, buttonY, 0));
    SceneObject* label = Game::CreateLabel(labelName, Game::COMMON_FONT, labelText, 35, kWhite, BONUS_LABEL_SIZE);
    label->Add<Outline>()->color = Color(0, 0, 0, 1);
    Place(label, button, Vec3(0, 0, 0));
    row.button = button;
    row.text = label->Get<Text>();
    return button;
}

// A row's countdown to its due time; at zero the row is ready again.
void CountDown(Game& g, const std::shared_ptr<FreeCreditsState>& state, SceneObject* button,
               BonusRow FreeCreditsState::*rowOf, bool Game::*ready, DateTime due, const std::string& readyLabel,
               const std::string& prefix, const std::string& format) {
    button->Get<Button>()->SetPressable(g.*ready);
    Timer* timer = button->Add<Timer>();
    BonusRow& row = (*state).*rowOf;
    row.timer = timer;
    timer->SetTimer(
        due, row.text.get(),
        [&g, state, rowOf, ready, readyLabel] {
            g.*ready = true;
            ((*state).*rowOf).Show(g.*ready, readyLabel);
            if (g.freeCreditBlink) g.freeCreditBlink->ResumeBlink();
        },
        prefix, format);
}

// The hourly or the daily bonus: collected at a press when ready.
void TimedBonusRow(Game& g, const std::shared_ptr<FreeCreditsState>& state, SceneObject* popup, const TimedBonus& b) {
    const int32_t reward = Player::RuleOf(b.which).reward;
    const std::string ready = WithNumber(N_("Get {0} Credits"), reward);
    SceneObject* button = BonusRowOn(g, popup, (*state).*b.row, b.captionName, WithNumber(b.caption, reward),
                                     b.captionY, b.buttonName, "Images/bt_blue", b.buttonY, b.labelName,
                                     g.*b.ready ? ready : "00:00:00");
    button->Get<Button>()->AddListener([&g, state, &b] {
        if (!(g.*b.ready)) return;
        g.PlaySound(g.buttonSound, 1, 0);
        g.player.Collect(b.which, UtcNow());
        Game::Announce(Fill(Tr("Collected {0} credits"), {Game::FormatN0(Player::RuleOf(b.which).reward)}));
        const DateTime due = g.player.due(b.which);
        CountUp(g, state);
        g.*b.ready = false;
        BonusRow& row = (*state).*b.row;
        row.Show(false, "");
        row.Restart(due);
        PauseBlinkIfNoneLeft(g);
        g.RemindOfBonus(b.which, due, UtcNow());
    });
    CountDown(g, state, button, b.row, b.ready, g.player.due(b.which), ready, "", "hh\\:mm\\:ss");
}

// The video bonus: a rewarded ad watched to the end pays it.
void VideoBonusRow(Game& g, const std::shared_ptr<FreeCreditsState>& state, SceneObject* popup) {
    constexpr int32_t adReward = Player::RuleOf(Player::Bonus::Video).reward;
    const std::string videoReady = WithNumber(N_("WATCH AD & GET {0}!"), adReward);
    SceneObject* videoButton = BonusRowOn(g, popup, state->video, "Video",
                                          WithNumber(N_("Watch a Video ad\nand get free {0} CREDITS!"), adReward), -220,
                                          "Video Button", "Images/bt_green", -310, "Video Label",
                                          g.isVideo ? videoReady : "00:00");
    // "WATCH AD & GET 50!" is wider than the button's face at 35: its best fit stops lower.
    if (Text* t = state->video.text.get()) t->SetBestFitMax(VIDEO_LABEL_FIT);
    RewardedAdsScript* rewardedAds = videoButton->Add<RewardedAdsScript>();
    state->rewardedAds = rewardedAds;
    rewardedAds->LoadAd();
    // A completed video pays at once (it is stored before the alert shows); the counters follow
    // when the player presses COLLECT. A skipped or failed one pays nothing and changes nothing.
    auto rewarded = [&g, state](bool earned) {
        if (!earned) return;
        g.isAdWatched = true;
        g.PlaySound(g.creditSound, 1, 0.1f);
        g.player.Collect(Player::Bonus::Video, UtcNow());
        Game::Announce(Fill(Tr("Collected {0} credits"), {Game::FormatN0(adReward)}));
        g.isVideo = false;
        state->video.Show(false, "");
        state->video.Restart(g.player.due(Player::Bonus::Video));
        PauseBlinkIfNoneLeft(g);
        g.ShowAlert(Tr("Earned Credits"), WithNumber(N_("You've earned {0} credits!"), adReward), Tr("COLLECT"),
                    [&g, state] { CountUp(g, state); });
    };
    videoButton->Get<Button>()->AddListener([&g, state, rewarded] {
        g.PlaySound(g.buttonSound, 1, 0);
        if (!g.isVideo) return;
        RewardedAdsScript* ads = state->rewardedAds.get();
        if (!ads || !ads->IsLoaded()) {
            g.ShowAlert(Tr("Ads Not Ready"), Tr("Ad is not ready yet. Please try a little later."), Tr("OK"));
            return;
        }
        ads->ShowAd(rewarded);
    });
    CountDown(g, state, videoButton, &FreeCreditsState::video, &Game::isVideo, g.player.due(Player::Bonus::Video),
              videoReady, Tr("Next Ad In "), "mm\\:ss");
}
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

void Game::ShowFreeCredits(int32_t shortOfLines) {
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
    bg->Get<AccessibleName>()->name = Tr("Free credits");
    state->bg = bg;
    const Vec3 panelAt = DialogPanelPosition(*this);

    SceneObject* loading = CreateLabel("Loading", COMMON_FONT, Tr("LOADING..."), 50, kWhite, Vec2(640, 100));
    loading->Add<Outline>();
    Place(loading, bg, panelAt);

    SceneObject* popup = CreateImage("Popup", "Images/popup_empty", Vec2(540, 800), kWhite, Image::Type::Sliced);
    Place(popup, bg, panelAt);
    state->popup = popup;
    if (PicturesSpeak()) {
        Place(CreateImage("Title", "Images/txt_free_credits", Vec2(0, 0), kWhite), popup, Vec3(0, 410, 0));
    } else {
        // The words on a plaque as wide as the picture's.
        SceneObject* plaque = CreateImage("Title", "Images/plaque_plain", Vec2(420, 70), kWhite);
        Place(plaque, popup, Vec3(0, 410, 0));
        PictureWords(plaque, "Title Words", Tr("FREE CREDITS"), 40, Vec2(360, 42), Vec2(0, 0));
    }
    if (shortOfLines > 0) {
        Announce(Tr("Not enough credits to spin"));
        // Why the popup came instead of the spin, between the title and the credits.
        SceneObject* why = CreateLabel("Short Credits", COMMON_FONT,
                                       Fill(shortOfLines == 1 ? Tr("Not enough credits for {0} line")
                                                              : Tr("Not enough credits for {0} lines"),
                                            {std::to_string(shortOfLines)}),
                                       26, Color(1.0f, 0.84f, 0.36f, 1),
                                       Vec2(DIALOG_TEXT_WIDTH - 2 * DIALOG_TEXT_MARGIN, 34));
        Place(why, popup, Vec3(0, 344, 0));
    }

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

    CreditBox(*this, *state, popup);
    for (const TimedBonus& b : kTimedBonuses) TimedBonusRow(*this, state, popup, b);
    VideoBonusRow(*this, state, popup);
}
