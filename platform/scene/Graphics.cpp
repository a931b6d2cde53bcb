/*
 * Keeps the state behind pictures, texts, buttons and keyframe animations, and tells the scene
 * when it changes. Setters return early on an equal value; otherwise they store it and bump the
 * scene's version, so repeating a value every frame causes no redraw. A button turns its pressed
 * and pressable state into a sprite or a tint, while an animation writes scale and alpha to its
 * object.
 */
#include "platform/scene/Graphics.h"

#include "platform/Clock.h"
#include "platform/Platform.h"

namespace {
// A component not yet added to an object has no scene to tell; adding it bumps the version then.
void Touch(Component* c) {
    if (c->object()) c->object()->scene().Touch();
}
}  // namespace

void Graphic::SetColor(Color c) {
    if (c == color_) return;
    color_ = c;
    Touch(this);
}

void Image::SetSprite(std::shared_ptr<Sprite> s) {
    if (s == sprite_) return;
    sprite_ = std::move(s);
    Touch(this);
}
void Image::SetType(Type t) {
    if (t == type_) return;
    type_ = t;
    Touch(this);
}
void Image::SetNaturalSize() {
    if (sprite_ && object())
        object()->SetSize({static_cast<float>(sprite_->width), static_cast<float>(sprite_->height)});
}
std::unique_ptr<Component> Image::Clone() const { return CopyMembers(*this); }

#define VEL_TEXT_SETTER(Name, field, Type) \
    void Text::Set##Name(Type v) {         \
        if (v == field) return;            \
        field = v;                         \
        Touch(this);                       \
    }
VEL_TEXT_SETTER(FontSize, fontSize_, int)
VEL_TEXT_SETTER(BestFit, bestFit_, bool)
VEL_TEXT_SETTER(BestFitMin, minSize_, int)
VEL_TEXT_SETTER(BestFitMax, maxSize_, int)
VEL_TEXT_SETTER(Alignment, alignment_, Align)
VEL_TEXT_SETTER(LineSpacing, lineSpacing_, float)
VEL_TEXT_SETTER(RichText, richText_, bool)
#undef VEL_TEXT_SETTER

void Text::SetFont(std::shared_ptr<Font> f) {
    if (f == font_) return;
    font_ = std::move(f);
    Touch(this);
}
void Text::SetText(const std::string& t) {
    if (t == text_) return;
    text_ = t;
    Touch(this);
}
std::unique_ptr<Component> Text::Clone() const { return std::make_unique<Text>(*this); }

void Button::SetPressable(bool i) {
    if (i == pressable_) return;
    pressable_ = i;
    Touch(this);
}
void Button::OnPress() {
    pressed_ = true;
    Touch(this);
}
void Button::OnRelease() {
    pressed_ = false;
    Touch(this);
}
void Button::OnClick() {
    if (!pressable_ || !enabled) return;
    // A listener may destroy this button's object (closing a dialog); run from a copy.
    auto copy = listeners_;
    // An empty std::function throws when called, so empty listeners are skipped.
    for (auto& l : copy)
        if (l) l();
}
// Disabled wins over pressed, and a missing picture falls back to the normal sprite.
const Sprite* Button::ShownSprite(const Sprite* normal) const {
    if (transition != Transition::SpriteSwap) return normal;
    if (!pressable_) return pictures.disabled ? pictures.disabled.get() : normal;
    if (pressed_ && pictures.pressed) return pictures.pressed.get();
    return normal;
}
Color Button::Tint() const {
    if (transition != Transition::Tint) return {1, 1, 1, 1};
    if (!pressable_) return DisabledTint;
    if (pressed_) return PressedTint;
    return {1, 1, 1, 1};
}

void Animation::Play() {
    playing_ = true;
    time_ = 0;
    Apply(0);
}

// Blends the two keys around t. With keys at 0, 1 and 2, t = 1.5 gives a = 1, b = 2 and f = 0.5.
// Past the last key both pointers end on it, so its values hold.
void Animation::Apply(float t) {
    if (keys.empty() || !object()) return;
    const Key* a = &keys.front();
    const Key* b = a;
    for (size_t i = 1; i < keys.size(); ++i) {
        b = &keys[i];
        if (keys[i].time >= t) break;
        a = b;
    }
    float span = b->time - a->time;
    // A single key, or two at the same time, would divide by zero; f = 1 takes b as it is.
    float f = span > 0 ? vmath::Clamp((t - a->time) / span, 0, 1) : 1;
    Vec3 s = a->scale + (b->scale - a->scale) * f;
    object()->SetLocalScale(s);
    object()->SetAlpha(a->alpha + (b->alpha - a->alpha) * f);
}

void Animation::Update() {
    if (!playing_) return;
    time_ += DeltaTime();
    Apply(time_);
    if (time_ >= length()) {
        // Cleared before the end event, so a listener that calls Play() again keeps the animation
        // running.
        playing_ = false;
        if (onEnd) onEnd();
    }
}

std::unique_ptr<Component> Animation::Clone() const {
    auto c = std::make_unique<Animation>();
    c->keys = keys;  // the end event belongs to the copy's own components
    return c;
}

std::unique_ptr<Component> Button::Clone() const {
    auto c = std::make_unique<Button>(*this);
    c->pressed_ = false;
    return c;
}

// A face inside the template is swapped for its copy; one outside is not in the map and stays
// shared.
void Button::AfterCopy(const CopyMap& copies) {
    auto it = copies.find(face);
    if (it != copies.end()) face = static_cast<Graphic*>(it->second);
}
