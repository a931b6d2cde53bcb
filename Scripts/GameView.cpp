#include <algorithm>
#include <cmath>
#include <string>

#include "Scripts/Blink.h"
#include "Scripts/Effect.h"
#include "Scripts/Game.h"
#include "Scripts/GameDialogs.h"
#include "Scripts/Number.h"
#include "Scripts/Reel.h"
#include "Scripts/Translation.h"
#include "platform/Accessible.h"
#include "platform/Platform.h"

// Turns window, safe area and banner heights into y positions measured from the centre. With a
// window 1436 high and a banner of 100, slack is 150, lift is 50 - 150 = -100, reelRow is -120 and
// meterRow is -360.
Game::ViewLayout Game::ComputeLayout() const {
    ViewLayout l{};
    l.machineHeight = (SAFE_SIZE.y + 1136.0f) * 0.5f;
    l.slack = (WIN_SIZE.y - 1136.0f) * 0.5f - (BANNER_HEIGHT - 100.0f);
    // With height to spare, lift is minus two thirds of the slack and the rows move down. When
    // height is short the max gives 0 and lift is the shortage itself: slack -60 makes lift 60,
    // raising the reels by 15 and the meters by 30.
    l.lift = std::max(l.slack / 3.0f, 0.0f) - l.slack;
    l.reelRow = l.lift * 0.25f - 95.0f;
    l.meterRow = l.lift * 0.5f - 310.0f;
    // The higher of two limits wins, one tied to the cabinet's bottom edge and one to the banner,
    // so the buttons clear both. With a safe height of 1136 and a banner of 100 that is max(-478,
    // -468) + 45 = -423.
    l.buttonRow = std::max(90.0f - l.machineHeight * 0.5f, BANNER_HEIGHT - SAFE_SIZE.y * 0.5f) + 45.0f;
    return l;
}

namespace {
const Color kShadow(100 / 255.0f, 90 / 255.0f, 90 / 255.0f, 0.5f);

// The position is set after attaching, so pos counts from the parent.
void Place(SceneObject* o, SceneObject* parent, Vec3 pos) {
    o->AttachTo(parent, Keep::Local);
    o->SetLocalPosition(pos);
}

// What a screen reader calls a button that shows a picture and no text.
SceneObject* Spoken(SceneObject* o, const std::string& name) {
    o->Add<AccessibleName>(AccessibleRole::Button, name);
    return o;
}

void AddMeterStyle(SceneObject* label) {
    label->Get<Text>()->SetColor(Color(1, 0, 0, 1));
    Outline* o = label->Add<Outline>();
    o->color = Color(150 / 255.0f, 0, 0, 1);
}

// One meter: background, dim row of eights, the value and its caption.
Text* Meter(SceneObject* machine, const std::string& bgName, float width, float x, float meterRow,
            const std::string& shadowName, const std::string& shadowText, const std::string& valueName,
            const std::string& valueText, float labelWidth, Align anchor, const std::string& captionName,
            const std::string& caption, const std::string& spokenName, SceneObject** valueObject) {
    SceneObject* bg = Game::CreateImage(bgName, "Images/number_bg_s", Vec2(width, 55), Image::Type::Sliced);
    bg->Add<AccessibleName>(AccessibleRole::Meter, spokenName, valueName);
    Place(bg, machine, Vec3(x, meterRow, 0));
    Place(Game::CreateLabel(shadowName, Game::NUMBER_FONT, shadowText, 45, kShadow, Vec2(labelWidth, 100), anchor, 1),
          bg, Vec3(0, 5, 0));
    SceneObject* value = Game::CreateLabel(valueName, Game::NUMBER_FONT, valueText, 45, Color(1, 0, 0, 1),
                                           Vec2(labelWidth, 100), anchor, 1);
    AddMeterStyle(value);
    Place(value, bg, Vec3(0, 5, 0));
    // The caption on one line, shrinking rather than wrapping or running onto the cabinet's rail
    // (its panel ends 23 units inside the 642-wide picture: the rail and a few units' clearance).
    const float captionWidth = std::min(200.0f, 2 * (321 - 23 - std::fabs(x)));
    Place(Game::CreateLabel(captionName, Game::COMMON_FONT, caption, 25, Color(1, 1, 1, 1),
                            Vec2(captionWidth, ONE_LINE_BOX), Align::MiddleCenter, 1),
          bg, Vec3(0, 40, 0));
    if (valueObject) *valueObject = value;
    return value->Get<Text>();
}
}  // namespace

void Game::InitGameView() {
    layout = ComputeLayout();
    const ViewLayout& L = layout;

    SceneObject* background = CreateImage("Background", "Images/pattern", WIN_SIZE, Image::Type::Tiled);
    background->AttachTo(gameView, Keep::World);
    background->SetLocalPosition(Vec3(0, 0, 0));

    SceneObject* machine = CreateImage("Machine", "Images/bg", Vec2(642, L.machineHeight), Image::Type::Sliced);
    Place(machine, background, Vec3(SAFE_POSITION.x, SAFE_POSITION.y, 0));

    // In the safe area's top right corner, but never beyond the cabinet's (a screen wider than
    // the 642-wide cabinet would put it out on the background).
    const float settingsX = std::min(SAFE_SIZE.x * 0.5f - 45, 275.0f);
    Place(Spoken(CreateButton("Settings Button", "Images/bt_setting", Vec2(0, 0), [this] { ShowInfo(); }),
                 Tr("Information")),
          background, Vec3(SAFE_POSITION.x + settingsX, SAFE_POSITION.y + SAFE_SIZE.y * 0.5f - 45, 0));

    _reels.clear();
    for (int i = 0; i < 3; ++i) {
        SceneObject* panel = CreateImage("Panel", "Images/reel", Vec2(0, 0));
        panel->Add<Mask>()->drawsOwnPicture = true;
        Place(panel, background, Vec3(-175.0f + 192.0f * static_cast<float>(i), L.reelRow, 0));
        SceneObject* reelObj = CurrentPlatform().scene->Create("Reel_" + std::to_string(i));
        reelObj->SetSize(Vec2(200, 200));
        Place(reelObj, panel, Vec3(0, 0, 0));
        Reel* reel = reelObj->Add<Reel>();
        reel->InitReel(this, i, Machine::STRIPS[static_cast<size_t>(i)], spin.stops[static_cast<size_t>(i)]);
        reel->SetCallbacks([this](int32_t gap, int32_t idx) { OnReelBroken(gap, idx); },
                           [this](int32_t tag) { OnReelStopped(tag); }, [this](int32_t idx) { OnReelAdjusted(idx); });
        _reels.push_back(reel);
    }

    _reelCovers.clear();
    for (int i = 0; i < 3; ++i) {
        SceneObject* cover = CreateImage("ReelCover_" + std::to_string(i), "Images/reel_cover", Vec2(0, 0));
        _reelCovers.push_back(cover->Add<Effect>());
        Place(cover, background, Vec3(-175.0f + 192.0f * static_cast<float>(i), L.reelRow, 0));
    }

    _paylines.clear();
    for (int p = 0; p < 9; ++p) {
        SceneObject* line = CreateImage("Payline_" + std::to_string(p), "Images/line_" + std::to_string(p + 1),
                                        Vec2(0, 0), Color(1, 1, 1, 0.3f));
        Place(line, background, Vec3(7, L.reelRow, 0));
        _paylines.push_back(line->Get<Image>());
    }

    bet_text = Meter(background, "Bet Line", 74, 240, L.meterRow, "Bet Shadow", "8", "Bet Number",
                     std::to_string(player.bet()), 40, Align::MiddleCenter, "Bet Label", Tr("BET LINES"),
                     Tr("Bet lines"), nullptr);
    // Above the narrow meter by the cabinet's right rail the caption is wider than the meter: at
    // 22 it ends on the panel, a few units short of the rail (the rest of the row keeps 25).
    background->FindDeep("Bet Label")->Get<Text>()->SetBestFitMax(22);
    win_text = Meter(background, "Winnings", 151, 90, L.meterRow, "Win Shadow", FormatN0(8888), "Win Number",
                     FormatN0(spin.win), 100, Align::MiddleRight, "Win Label", Tr("WINNINGS"), Tr("Winnings"), nullptr);
    SceneObject* creditNumber = nullptr;
    Meter(background, "Credits", 253, -150, L.meterRow, "Credit Shadow", FormatN0(888888888), "Credit Number",
          FormatN0(player.credit()), 210, Align::MiddleRight, "Credit Label", Tr("CREDITS"), Tr("Credits"),
          &creditNumber);
    credit_main = creditNumber->Add<Number>();
    credit_main->SetNumber(player.credit());

    const float row = L.buttonRow;
    SceneObject* spinButton = CreateButton(
        "Spin Button", WordlessArt("Images/bt_spin"), Vec2(0, 0), [this] { StartSpin(); },
        WordlessArt("Images/bt_spin_on"));
    Place(Spoken(spinButton, Tr("Spin")), background, Vec3(220, row + 5, 0));
    SceneObject* maxBet = CreateButton(
        "Max Bet Button", WordlessArt("Images/bt_betmax"), Vec2(0, 0), [this] { OnMaxBet(); },
        WordlessArt("Images/bt_betmax_on"));
    Place(Spoken(maxBet, Tr("Maximum bet")), background, Vec3(100, row, 0));
    SceneObject* betOne = CreateButton(
        "Bet+ Button", WordlessArt("Images/bt_betone"), Vec2(0, 0), [this] { OnBetOne(); },
        WordlessArt("Images/bt_betone_on"));
    Place(Spoken(betOne, Tr("Bet one more line")), background, Vec3(-10, row, 0));
    Place(Spoken(CreateButton(
                     "Leaderboard Button", "Images/bt_leader", Vec2(0, 0), [this] { OnLeaderBoard(); },
                     "Images/bt_leader_on"),
                 Tr("Leaderboard")),
          background, Vec3(-120, row, 0));
    SceneObject* free = CreateButton(
        "Free Credit Button", WordlessArt("Images/bt_free"), Vec2(0, 0), [this] { FreeCreditClicked(); },
        WordlessArt("Images/bt_free_on"));
    Place(Spoken(free, Tr("Free credits")), background, Vec3(-230, row, 0));
    if (!PicturesSpeak()) {
        // Where the pictures' words stand on their faces (art/gen_svg.py's play buttons), in
        // units from the picture's centre: the lapis SPIN inside its ring, the gold ones below
        // the faces' gloss, FREE under its coin.
        // One line each (their boxes hold no second at a size one would fit at), MAX BET two
        // where its translation breaks it.
        PictureWords(spinButton, "Spin Words", Tr("SPIN"), 34, Vec2(86, 44), Vec2(0, 4.5f),
                     Color(0.05f, 0.1f, 0.27f, 1), Color(1, 0.97f, 0.85f, 0.5f));
        PictureWords(maxBet, "Max Bet Words", Tr("MAX BET"), 22, Vec2(84, 50), Vec2(0, 3));
        PictureWords(betOne, "Bet+ Words", Tr("BET +"), 25, Vec2(84, 30), Vec2(0, 3));
        PictureWords(free, "Free Words", Tr("FREE"), 21, Vec2(84, 26), Vec2(0, -11));
        // The cabinet's subtitle on its plaque, 316 px down its unstretched top.
        SceneObject* plaque = CreateImage("Subtitle Plaque", "Images/plaque_plain", Vec2(0, 0));
        plaque->Get<Image>()->hitTarget = false;
        Place(plaque, machine, Vec3(0, L.machineHeight * 0.5f - 316, 0));
        PictureWords(plaque, "Subtitle Words", "\u2605 " + Tr("PHARAOH'S FORTUNE") + " \u2605", 21, Vec2(290, 30),
                     Vec2(0, 0));
    }

    freeCreditBlink = free->Add<Blink>();
    freeCreditBlink->SetBlink("Images/bt_free_fire", isDaily || isHourly || isVideo);
}
