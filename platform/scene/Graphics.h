#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Math.h"
#include "platform/Resources.h"
#include "platform/scene/SceneObject.h"

// Something drawn in the object's rectangle.
class Graphic : public Component {
public:
    Color color() const { return color_; }
    void SetColor(Color c);
    bool hitTarget = true;
    // The area a press finds it in is at least this big (canvas units, about its centre), however
    // small its picture: a finger's size.
    Vec2 touchSize{0, 0};

protected:
    Color color_{1, 1, 1, 1};
};

class Image : public Graphic {
public:
    enum class Type { Simple, Sliced, Tiled };
    const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
    void SetSprite(std::shared_ptr<Sprite> s);
    Type type() const { return type_; }
    void SetType(Type t);
    // Sizes the object's rectangle to the sprite's pixel size.
    void SetNaturalSize();
    std::unique_ptr<Component> Clone() const override;
    bool WantsUpdate() const override { return false; }

private:
    std::shared_ptr<Sprite> sprite_;
    Type type_ = Type::Simple;
};

enum class Align {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

class Text : public Graphic {
public:
    Text() {
        hitTarget = true;
        color_ = Color(50 / 255.0f, 50 / 255.0f, 50 / 255.0f, 1);
    }
    // The constructor does not apply this; an object is 100 by 100 until SetSize is called.
    static constexpr Vec2 DefaultSize{160, 30};

    const std::shared_ptr<Font>& font() const { return font_; }
    void SetFont(std::shared_ptr<Font> f);
    const std::string& text() const { return text_; }
    void SetText(const std::string& t);
    int fontSize() const { return fontSize_; }
    void SetFontSize(int s);
    bool bestFit() const { return bestFit_; }
    void SetBestFit(bool b);
    int bestFitMin() const { return minSize_; }
    int bestFitMax() const { return maxSize_; }
    void SetBestFitMin(int s);
    void SetBestFitMax(int s);
    Align alignment() const { return alignment_; }
    void SetAlignment(Align a);
    float lineSpacing() const { return lineSpacing_; }
    void SetLineSpacing(float s);
    bool richText() const { return richText_; }
    void SetRichText(bool r);
    std::unique_ptr<Component> Clone() const override;
    bool WantsUpdate() const override { return false; }

private:
    std::shared_ptr<Font> font_;
    std::string text_;
    int fontSize_ = 14;
    bool bestFit_ = false;
    int minSize_ = 10;
    int maxSize_ = 40;
    Align alignment_ = Align::UpperLeft;
    float lineSpacing_ = 1;
    bool richText_ = true;
};

// Draws the sibling graphic again in a colour, offset to the four diagonals.
class Outline : public Component {
public:
    Color color{0, 0, 0, 0.5f};
    Vec2 offset{1, -1};
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Outline>(*this); }
    bool WantsUpdate() const override { return false; }
};

// Clips the object's children to the rectangle of its graphic.
class Mask : public Component {
public:
    bool drawsOwnPicture = true;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Mask>(*this); }
    bool WantsUpdate() const override { return false; }
};

struct ButtonPictures {
    std::shared_ptr<Sprite> pressed, disabled;
};

class Button : public Component {
public:
    enum class Transition { None, Tint, SpriteSwap };
    using Listener = std::function<void()>;

    void AddListener(Listener l) { listeners_.push_back(std::move(l)); }
    Transition transition = Transition::Tint;
    ButtonPictures pictures;
    Graphic* face = nullptr;
    bool pressable() const { return pressable_; }
    void SetPressable(bool i);
    bool pressed() const { return pressed_; }

    // The tint feedback of the colour transition.
    static constexpr Color PressedTint{0.78f, 0.78f, 0.78f, 1};
    static constexpr Color DisabledTint{0.78f, 0.78f, 0.78f, 0.5f};

    std::unique_ptr<Component> Clone() const override;
    void AfterCopy(const CopyMap& copies) override;
    bool HandlesPointer() const override { return true; }
    void OnPress() override;
    void OnRelease() override;
    void OnClick() override;
    bool WantsUpdate() const override { return false; }
    // The sprite and tint the target graphic shows in the current state.
    const Sprite* ShownSprite(const Sprite* normal) const;
    Color Tint() const;

private:
    std::vector<Listener> listeners_;
    bool pressable_ = true;
    bool pressed_ = false;
};

// Keyframes of scale and alpha over time, with an end event.
class Animation : public Component {
public:
    struct Key {
        float time;
        Vec3 scale;
        float alpha;
    };
    // Sorted by ascending time: Apply stops at the first key not before t, and length() takes the
    // last key's time as the whole run.
    std::vector<Key> keys;
    // Runs on the Update that reaches the last key's time. With no keys length() is 0, so it runs
    // on the first Update after Play.
    std::function<void()> onEnd;
    void Play();
    bool isPlaying() const { return playing_; }
    void Update() override;
    std::unique_ptr<Component> Clone() const override;
    float length() const { return keys.empty() ? 0 : keys.back().time; }

private:
    void Apply(float t);
    bool playing_ = false;
    float time_ = 0;
};
