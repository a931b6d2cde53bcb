/*
 * Moves a keyboard focus among the pressable buttons of the accessible layer and frames the
 * focused one with a ring. Key moves the focus or presses the focused button at its centre, while
 * Update reacts to a changed layer and shifts the focus when a dialog opens or closes. Until a
 * first move sets active_, Update does nothing and the pressing keys are left to the caller.
 */
#include "platform/KeyFocus.h"

#include "platform/scene/Graphics.h"

// The pointers lead into the layer's own nodes, so use them before the layer is updated again.
std::vector<const AccessibleNode*> KeyFocus::Buttons() const {
    std::vector<const AccessibleNode*> out;
    for (const AccessibleNode& n : layer_.nodes())
        if (n.role == AccessibleRole::Button && n.pressable) out.push_back(&n);
    return out;
}

void KeyFocus::Move(int step) {
    const auto buttons = Buttons();
    if (buttons.empty()) return;
    int at = -1;
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i]->object == focused_.get()) at = static_cast<int>(i);
    const int n = static_cast<int>(buttons.size());
    // Wraps both ways: of 3 buttons, 2 + 1 gives 0, and 0 - 1 gives 2 because n is added to the
    // negative remainder. With no focus yet, forward starts at the first and backward at the last.
    at = at < 0 ? (step > 0 ? 0 : n - 1) : ((at + step) % n + n) % n;
    focused_ = buttons[static_cast<size_t>(at)]->object;
    active_ = true;
    ShowRing();
}

bool KeyFocus::Key(const std::string& name) {
    // The focus is looked up by object and pressed by rectangle, so both must match the scene as
    // it is now.
    layer_.Update(scene_);
    if (name == "Tab" || name == "Right" || name == "Down") {
        Move(1);
        return true;
    }
    if (name == "Shift+Tab" || name == "Left" || name == "Up") {
        Move(-1);
        return true;
    }
    if (name != "Return" && name != "Space" && name != "Keypad Enter") return false;
    SceneObject* o = focused_.get();
    if (!active_ || !o || !o->ShownInTree()) return false;
    for (const AccessibleNode& n : layer_.nodes())
        if (n.object == o) {
            // Pressed now, released by the next frame's input step, as a finger's press.
            input_.Press(scene_, n.rect.cx, n.rect.cy);
            input_.Pointer(false, n.rect.cx, n.rect.cy);
            return true;
        }
    return false;
}

void KeyFocus::Update() {
    if (!active_ || layer_.revision() == seen_) return;
    seen_ = layer_.revision();
    const AccessibleNode* dialog = layer_.dialog();
    const SceneObject* now = dialog ? dialog->object : nullptr;
    if (now != dialog_) {
        // Kept only when no dialog was open: if one dialog gives way to another, the focus still
        // returns to the button from before the first.
        if (now && !dialog_) opener_ = focused_.get();
        SceneObject* back = !now ? opener_.get() : nullptr;
        focused_ = nullptr;
        dialog_ = now;
        for (const AccessibleNode* b : Buttons())
            if (b->object == back) focused_ = b->object;
        // Falls to the first button when a dialog has just opened or the opener is no longer among
        // the buttons.
        if (!focused_.get()) {
            const auto buttons = Buttons();
            if (!buttons.empty()) focused_ = buttons.front()->object;
        }
    }
    ShowRing();
}

void KeyFocus::ShowRing() {
    SceneObject* ring = ring_.get();
    if (!ring) {
        ring = scene_.Create("Focus Ring");
        for (int i = 0; i < 4; ++i) {
            SceneObject* side = scene_.Create("Focus Ring Side");
            side->AttachTo(ring, Keep::Local);
            Image* img = side->Add<Image>();
            img->SetColor(Color(1, 1, 1, 1));
            // The ring lies over the button, so it must let the press through to it.
            img->hitTarget = false;
        }
        ring_ = ring;
    }
    ring->BringToFront();
    const AccessibleNode* at = nullptr;
    for (const AccessibleNode& n : layer_.nodes())
        if (n.object == focused_.get()) at = &n;
    // Hidden while the focused object has no node in the layer.
    ring->SetShown(at != nullptr);
    if (!at) return;
    // A white frame a few units outside the button's touch area, 4 units thick.
    const float w = at->rect.w + 8, h = at->rect.h + 8, t = 4;
    ring->SetLocalPosition(Vec3(at->rect.cx, at->rect.cy, 0));
    // A 100 by 40 button gives w 108 and h 48: horizontal sides of 112 by 4 at y 24 and -24,
    // vertical ones of 4 by 52 at x -54 and 54. The added t closes the corners.
    const Vec3 pos[4] = {{0, h / 2, 0}, {0, -h / 2, 0}, {-w / 2, 0, 0}, {w / 2, 0, 0}};
    const Vec2 size[4] = {{w + t, t}, {w + t, t}, {t, h + t}, {t, h + t}};
    for (size_t i = 0; i < 4; ++i) {
        ring->child(i)->SetLocalPosition(pos[i]);
        ring->child(i)->SetSize(size[i]);
    }
}
