#pragma once
#include <string>

#include "Scripts/Game.h"

// What the game's popups share: the dim layer over the whole window, on the game view, and the
// place of a popup's panel (the safe area's centre, raised by half the banner).
SceneObject* DialogDimLayer(const Game& game, const std::string& name);
Vec3 DialogPanelPosition(const Game& game);
// A popup's round close button, placed at `pos` on `parent`: a press plays the button sound and
// then `onClose`. With `once`, the presses after the first do nothing (the popup only goes at
// the end of the frame).
SceneObject* DialogCloseButton(Game& game, SceneObject* parent, Vec3 pos, bool once, std::function<void()> onClose);
// Width of the texts on a panel: lines wrap clear of the panel's gilded frame (about 30 units
// on each side of a 540-wide panel).
constexpr float DIALOG_TEXT_WIDTH = 470;
// Captions of the free-credits bonus buttons fit on the 350 × 70 button, shrinking to one line.
constexpr Vec2 BONUS_LABEL_SIZE{330, 60};
