#pragma once
#include <string>
#include <vector>

#include "platform/Accessible.h"
#include "platform/Input.h"

// The keyboard's way through the accessible layer: Tab (or an arrow) moves to the next button in
// reading order, Shift+Tab to the one before, Return or Space presses the one that has the focus,
// through the hit test as a finger's press. A ring drawn over everything shows where it is. A
// popup takes the focus when it opens and gives it back to what opened it when it closes.
class KeyFocus {
public:
    KeyFocus(AccessibleLayer& layer, Input& input, Scene& scene) : layer_(layer), input_(input), scene_(scene) {}
    // True when the key was the focus's (a move, or a press of the focused button).
    bool Key(const std::string& name);
    // Once a frame, after the layer: follows popups and moves the ring.
    void Update();
    const SceneObject* focused() const { return focused_.get(); }

private:
    void Move(int step);
    void ShowRing();
    std::vector<const AccessibleNode*> Buttons() const;
    AccessibleLayer& layer_;
    Input& input_;
    Scene& scene_;
    Ref<SceneObject> focused_;
    Ref<SceneObject> opener_;  // what had the focus when a popup opened
    Ref<SceneObject> ring_;
    const SceneObject* dialog_ = nullptr;
    uint64_t seen_ = 0;
    bool active_ = false;  // the keyboard has been used to move
};
