#include <memory>
#include <string>

#include "Scripts/Game.h"
#include "Scripts/GameDialogs.h"
#include "Scripts/Translation.h"
#include "platform/Accessible.h"
#include "platform/Platform.h"

// Confirm, alert, information popup and review prompt. Every dialog is a dim layer over the whole
// window (it swallows presses meant for what lies below) carrying a panel; destroying the dim
// layer removes the dialog.

namespace {
const Color kWhite(1, 1, 1, 1);
const Color kDim(0, 0, 0, 0.5f);
// The title style, matching the gold lettering of the free-credits title.
const Color kTitle(1.0f, 0.84f, 0.36f, 1);
const Color kTitleOutline(0.16f, 0.09f, 0.02f, 1);

void Place(SceneObject* o, SceneObject* parent, Vec3 pos) {
    o->AttachTo(parent, Keep::Local);
    o->SetLocalPosition(pos);
}

// The white, black-outlined caption every dialog button carries, in a box of the button's face: a
// longer caption shrinks rather than running off it.
void ButtonLabel(SceneObject* button, const std::string& name, const std::string& text) {
    const Vec2 face = button->size();
    SceneObject* label = Game::CreateLabel(name, Game::COMMON_FONT, text, 35, kWhite,
                                           face.x > 0 ? Vec2(face.x - 2 * DIALOG_TEXT_MARGIN, face.y) : Vec2(400, 100));
    label->Add<Outline>()->color = Color(0, 0, 0, 1);
    Place(label, button, Vec3(0, 0, 0));
}

// A button's object can go away under a pending callback (scene cleared): act only while it is there.
struct DialogState {
    Ref<SceneObject> bg;
    bool answered = false;
    void Close() {
        if (SceneObject* o = bg.get()) o->Destroy();
    }
};

// One row of the information popup: its caption (one line, shrinking rather than wrapping onto
// the button), then its button with the button's label.
void InfoRow(Game& g, SceneObject* popup, const std::string& name, const std::string& text, float y,
             const std::string& sprite, float buttonY, const std::string& caption, std::function<void()> action) {
    SceneObject* label = Game::CreateLabel(name, Game::COMMON_FONT, text, 30, g.TEXT_COLOR,
                                           Vec2(DIALOG_TEXT_WIDTH, ONE_LINE_BOX));
    // At 30 the longest caption is a hair wider than 500 on some screens and would wrap onto
    // its button: its best fit stops at one line's size.
    label->Get<Text>()->SetBestFitMax(INFO_CAPTION_FIT);
    Place(label, popup, Vec3(0, y, 0));
    SceneObject* button = Game::CreateButton(name + " Button", sprite, Vec2(340, 70), std::move(action));
    Place(button, popup, Vec3(0, buttonY, 0));
    ButtonLabel(button, name + " Label", caption);
}

// The review row: its text, five stars and the button.
void InfoReview(Game& g, SceneObject* popup) {
    // A sentence a line, the name never alone on one.
    SceneObject* text = Game::CreateLabel("Write Review", Game::COMMON_FONT,
                                          Tr("Are you enjoying 'VELMORA'?\nPlease rate and review 'VELMORA'!"), 30,
                                          g.TEXT_COLOR, Vec2(DIALOG_TEXT_WIDTH, 100));
    text->Get<Text>()->SetBestFitMax(REVIEW_TEXT_FIT);
    Place(text, popup, Vec3(0, -30, 0));
    // Placed from right to left: the first star sits at x = 100.
    for (float x : {100.0f, 50.0f, 0.0f, -50.0f, -100.0f}) {
        SceneObject* star = Game::CreateImage("", "Images/star", Vec2(0, 0), kWhite);
        star->Add<Outline>();
        Place(star, popup, Vec3(x, -110, 0));
    }
    SceneObject* review = Game::CreateButton("Write Review Button", "Images/bt_green", Vec2(340, 70),
                                             [&g] { g.OnReview(); });
    Place(review, popup, Vec3(0, -180, 0));
    ButtonLabel(review, "Write Review Label", Tr("Write Review"));
}

// The buttons on the popup's corners stand out past the narrower rules panel: they hide while
// the rules are open.
void ShowCorners(SceneObject* popup, bool shown) {
    for (const char* name : {"Rules Button", "Close", "Sound Button"})
        for (auto& c : popup->children())
            if (c->name() == name) c->SetShown(shown);
}

// The corners the rows leave free: the rules (top left, across from the close button) and the
// sound switch (bottom left), which shows whether the sound is on.
void InfoCorners(Game& g, SceneObject* popup) {
    SceneObject* rules = Game::CreateButton("Rules Button", "Images/bt_rules", Vec2(0, 0),
                                            [&g, at = Ref<SceneObject>(popup)] {
                                                g.PlaySound(g.buttonSound, 1, 0);
                                                if (g.isRulesView) return;
                                                g.ShowRules([at] {
                                                    if (SceneObject* p = at.get()) ShowCorners(p, true);
                                                });
                                                if (SceneObject* p = at.get(); p && g.isRulesView)
                                                    ShowCorners(p, false);
                                            });
    rules->Add<AccessibleName>(AccessibleRole::Button, Tr("Rules"));
    Place(rules, popup, Vec3(-263, 393, 0));
    SceneObject* sound = Game::CreateButton("Sound Button",
                                            g.player.sound() ? "Images/bt_sound_on" : "Images/bt_sound_off", Vec2(0, 0),
                                            [&g] {
                                                g.SetSound(!g.player.sound());
                                                g.PlaySound(g.buttonSound, 1, 0);
                                            });
    sound->Add<AccessibleName>(AccessibleRole::Button, g.player.sound() ? Tr("Sound on") : Tr("Sound off"));
    Place(sound, popup, Vec3(-263, -393, 0));
    g.soundIcon = sound->Get<Image>();
}
}  // namespace

SceneObject* DialogDimLayer(const Game& game, const std::string& name) {
    SceneObject* bg = Game::CreateImage(name, "", game.WIN_SIZE, kDim, Image::Type::Sliced);
    // Named by its title; a popup without one is named where it is made.
    bg->Add<AccessibleName>(AccessibleRole::Dialog, "", "Title");
    Place(bg, game.gameView, Vec3(0, 0, 0));
    return bg;
}

Vec3 DialogPanelPosition(const Game& game) {
    return Vec3(game.SAFE_POSITION.x, game.SAFE_POSITION.y + game.BANNER_HEIGHT * 0.5f, 0);
}

SceneObject* DialogCloseButton(Game& game, SceneObject* parent, Vec3 pos, bool once, std::function<void()> onClose) {
    auto closed = std::make_shared<bool>(false);
    SceneObject* button = Game::CreateButton("Close", "Images/bt_close", Vec2(0, 0),
                                             [&game, once, closed, onClose = std::move(onClose)] {
                                                 if (*closed) return;
                                                 *closed = once;
                                                 game.PlaySound(game.buttonSound, 1, 0);
                                                 onClose();
                                             });
    button->Add<AccessibleName>(AccessibleRole::Button, Tr("Close"));
    Place(button, parent, pos);
    return button;
}

bool PicturesSpeak() { return tr::Lang() == "en"; }

std::string WordlessArt(const std::string& name) { return PicturesSpeak() ? name : name + "_plain"; }

SceneObject* PictureWords(SceneObject* on, const std::string& name, const std::string& words, int32_t size, Vec2 box,
                          Vec2 at, Color fill, Color edge) {
    SceneObject* label = Game::CreateLabel(name, Game::COMMON_FONT, words, size, fill, box, Align::MiddleCenter, 0.9f);
    Outline* o = label->Add<Outline>();
    o->color = edge;
    o->offset = Vec2(1.5f, -1.5f);
    Place(label, on, Vec3(at.x, at.y, 0));
    return label;
}

SceneObject* DialogTitle(const Game&, SceneObject* panel, const std::string& text, Vec3 pos, Vec2 size,
                         int32_t fontSize) {
    SceneObject* title = Game::CreateLabel("Title", Game::COMMON_FONT, text, fontSize, kTitle, size);
    Outline* o = title->Add<Outline>();
    o->color = kTitleOutline;
    o->offset = Vec2(2, -2);
    Place(title, panel, pos);
    return title;
}

namespace {
// The small panel of a confirm or an alert, with its title and its text; the buttons go below.
SceneObject* MessagePanel(const Game& game, SceneObject* bg, const std::string& title, const std::string& body) {
    SceneObject* popup = Game::CreateImage("Popup", "Images/popup_empty", Vec2(540, 320), kWhite, Image::Type::Sliced);
    Place(popup, bg, DialogPanelPosition(game));
    // One line: a second would run into the text below.
    DialogTitle(game, popup, title, Vec3(0, 100, 0), Vec2(DIALOG_TEXT_WIDTH, 70));
    Place(Game::CreateLabel("Title", Game::COMMON_FONT, body, 30, game.TEXT_COLOR, Vec2(DIALOG_TEXT_WIDTH, 200)), popup,
          Vec3(0, 10, 0));
    return popup;
}
}  // namespace

void Game::ShowConfirm(const std::string& title, const std::string& body, const std::string& ok,
                       const std::string& cancel, std::function<void(bool)> callback) {
    if (!gameView) return;
    auto state = std::make_shared<DialogState>();
    auto answer = std::make_shared<std::function<void(bool)>>(std::move(callback));
    SceneObject* bg = DialogDimLayer(*this, "Confirm Popup");
    state->bg = bg;
    SceneObject* popup = MessagePanel(*this, bg, title, body);
    // The answer reaches the caller once, before the dialog goes.
    auto reply = [state, answer](bool yes) {
        if (state->answered) return;
        state->answered = true;
        if (*answer) (*answer)(yes);
        state->Close();
    };
    SceneObject* okButton = CreateButton("Ok Button", "Images/bt_green", Vec2(220, 60), [reply] { reply(true); });
    Place(okButton, popup, Vec3(120, -100, 0));
    ButtonLabel(okButton, "Ok Label", ok);
    SceneObject* cancelButton = CreateButton("Cancel Button", "Images/bt_gray", Vec2(220, 60),
                                             [reply] { reply(false); });
    Place(cancelButton, popup, Vec3(-120, -100, 0));
    ButtonLabel(cancelButton, "Cancel Label", cancel);
}

void Game::ShowAlert(const std::string& title, const std::string& body, const std::string& ok,
                     std::function<void()> callback) {
    if (!gameView) return;
    auto state = std::make_shared<DialogState>();
    SceneObject* bg = DialogDimLayer(*this, "Alert Popup");
    state->bg = bg;
    SceneObject* popup = MessagePanel(*this, bg, title, body);
    SceneObject* okButton = CreateButton("Ok Button", "Images/bt_green", Vec2(220, 60),
                                         [state, callback = std::move(callback)] {
                                             if (state->answered) return;
                                             state->answered = true;
                                             if (callback) callback();
                                             state->Close();
                                         });
    Place(okButton, popup, Vec3(0, -100, 0));
    ButtonLabel(okButton, "Ok Label", ok);
}

void Game::ShowInfo() {
    if (isInfoView || !gameView) return;
    isInfoView = true;

    struct InfoState {
        Ref<SceneObject> bg, popup;
    };
    auto state = std::make_shared<InfoState>();
    SceneObject* bg = DialogDimLayer(*this, "Info Popup");
    bg->Get<AccessibleName>()->name = Tr("Information");
    state->bg = bg;

    SceneObject* loading = CreateLabel("Loading", COMMON_FONT, Tr("LOADING..."), 50, kWhite, Vec2(640, 100));
    loading->Add<Outline>();
    Place(loading, bg, DialogPanelPosition(*this));

    SceneObject* popup = CreateImage("Popup", "Images/popup_empty", Vec2(540, 800), kWhite, Image::Type::Sliced);
    Place(popup, bg, DialogPanelPosition(*this));
    state->popup = popup;

    auto afterInterstitial = [this, state] {
        int32_t r = Rng().Range(0, 100);
        bool show = r <= 4 && !player.reviewed() && player.spinCount() > 50;
        ShowReviewAlert(show);
        if (SceneObject* o = state->bg.get()) o->Destroy();
        isInfoView = false;
    };
    DialogCloseButton(*this, popup, Vec3(263, 393, 0), true, [this, state, afterInterstitial] {
        if (SceneObject* o = state->popup.get()) o->Destroy();
        ShowInterstitial(afterInterstitial);
    });

    InfoRow(*this, popup, "Achievement", Tr("Check your Achievements!"), 325, "Images/bt_blue", 260, Tr("Achievements"),
            [this] { OnAchievement(); });
    InfoRow(*this, popup, "Leaderboard", Tr("Check your Total Wins and Rank!"), 165, "Images/bt_blue", 100,
            Tr("Leaderboard"), [this] { OnLeaderBoard(); });
    InfoReview(*this, popup);
    InfoRow(*this, popup, "More Games", Tr("Check another exciting games!"), -270, "Images/bt_green", -335,
            Tr("More Games"), [this] {
                PlaySound(buttonSound, 1, 0);
                StartTask(WWWBannerInfo(true));
            });
    InfoCorners(*this, popup);
}

void Game::ShowReviewAlert(bool show) {
    if (!show) return;
    ShowConfirm(Tr("Enjoying Velmora?"),
                Tr("Please rate us or leave us a review!!") + "\n<size=50><color=#ff9900>★★★★★</color></size>",
                Tr("Rate Now"), Tr("Later"), [this](bool ok) {
                    if (!ok) return;  // "Later": the prompt may come back another time
                    player.MarkReviewed();
                    OnReview();
                });
}
