#pragma once
#include <string>

#include "Scripts/Game.h"

// What the game's popups share: the dim layer over the whole window, on the game view, and the
// place of a popup's panel (the safe area's centre, raised by half the banner).
SceneObject* DialogDimLayer(const Game& game, const std::string& name);
Vec3 DialogPanelPosition(const Game& game);
// The words the pictures carry (the buttons' SPIN, BET +, MAX BET and FREE, the win banners, the
// cabinet's subtitle, FREE CREDITS): English draws the pictures as they are; another language
// draws the pictures without them (`name` + "_plain") and writes them over in its own words.
bool PicturesSpeak();
std::string WordlessArt(const std::string& name);
// The words over a wordless picture, in the pictures' lettering: gold, outlined in dark brown.
SceneObject* PictureWords(SceneObject* on, const std::string& name, const std::string& words, int32_t size, Vec2 box,
                          Vec2 at, Color fill = Color(1.0f, 0.84f, 0.36f, 1),
                          Color edge = Color(0.16f, 0.09f, 0.02f, 1));
// A popup's round close button, placed at `pos` on `parent`: a press plays the button sound and
// then `onClose`. With `once`, the presses after the first do nothing (the popup only goes at
// the end of the frame).
SceneObject* DialogCloseButton(Game& game, SceneObject* parent, Vec3 pos, bool once, std::function<void()> onClose);
// The one title style of every dialog and popup: gold, outlined in dark brown.
SceneObject* DialogTitle(const Game& game, SceneObject* panel, const std::string& text, Vec3 pos,
                         Vec2 size = Vec2(500, 60), int32_t fontSize = 40);
// Width of the texts on a panel: the panel's gilded frame is 20 units wide, so a 500-wide text
// lies inside the 540-wide panel.
constexpr float DIALOG_TEXT_WIDTH = 500;
// How far a text that fills its line keeps inside the frame.
constexpr float DIALOG_TEXT_MARGIN = 8;
// Captions of the free-credits bonus buttons: the 350-wide button's face.
constexpr Vec2 BONUS_LABEL_SIZE{340, 70};
// The height of a caption's box that holds one line at its size (a line is 1.16 times the size)
// but not two at any size a single line would fit at: a longer text shrinks rather than wraps.
constexpr float ONE_LINE_BOX = 40;
// The largest size at which the information popup's one-line captions stay on one line.
constexpr int32_t INFO_CAPTION_FIT = 28;
// The largest size at which the review text's longer line keeps DIALOG_TEXT_MARGIN inside the frame.
constexpr int32_t REVIEW_TEXT_FIT = 26;
// The largest size at which the video bonus's caption lies on its 350-wide button's face.
constexpr int32_t VIDEO_LABEL_FIT = 29;
