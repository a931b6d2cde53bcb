/*
 * Builds the scene objects that the game's screens are made of: pictures, buttons and labels, plus
 * the grouped number text shown on them. Each creator makes a bare object, adds its component,
 * sets size and look, and returns the object unattached, so the caller still has to parent and
 * place it. A near-zero size asks for the picture's natural size. The button overloads differ only
 * in where the sprite comes from and share one finishing step, and the sized label is built on the
 * best-fit one.
 */
#include <cstdio>

#include "Scripts/Game.h"
#include "Scripts/Translation.h"
#include "platform/Platform.h"
#include "platform/Resources.h"

namespace {
SceneObject* NewObject(const std::string& name) {
    // An unnamed element keeps the platform's default name.
    return CurrentPlatform().scene->Create(name.empty() ? "object" : name);
}
// Null when the platform has no resources; AddImage then leaves the image without a sprite, and
// the object is still built.
std::shared_ptr<Sprite> LoadSprite(const std::string& path) {
    return CurrentPlatform().resources ? CurrentPlatform().resources->LoadSprite(path) : nullptr;
}
Image* AddImage(SceneObject* o, std::shared_ptr<Sprite> sprite) {
    Image* img = o->Add<Image>();
    if (sprite) img->SetSprite(std::move(sprite));
    return img;
}
void Size(SceneObject* o, Image* img, Vec2 size) {
    if (Game::IsZeroSize(size)) img->SetNaturalSize();
    else o->SetSize(size);
}
}  // namespace

// Compares the squared length, so a size counts as zero below a length of about 0.00001. Both
// sides must be near zero: (0, 70) is a real size.
bool Game::IsZeroSize(Vec2 size) {
    const float dx = size.x - 0.0f, dy = size.y - 0.0f;
    return dx * dx + dy * dy < 9.9999994e-11f;
}

std::string Game::FormatN0(int64_t value) {
    // A number format set by the translation replaces the comma grouping below entirely, sign
    // included.
    if (const auto& player = tr::Numbers()) return player(value);
    char digits[32];
    // The magnitude as unsigned: the lowest count has no positive twin.
    const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(magnitude));
    std::string d = digits, out;
    // The length of the short first group, 0 when the digits divide evenly by three. 1234567 has
    // lead 1, so commas go before indexes 1 and 4: 1,234,567. For 123456 lead is 0, and the i > 0
    // test prevents a leading comma.
    int lead = static_cast<int>(d.size()) % 3;
    for (size_t i = 0; i < d.size(); ++i) {
        if (i > 0 && (static_cast<int>(i) - lead) % 3 == 0) out.push_back(',');
        out.push_back(d[i]);
    }
    return value < 0 ? "-" + out : out;
}

SceneObject* Game::CreateImage(const std::string& name, const std::string& file, Vec2 size, Image::Type type) {
    return CreateImage(name, file, size, Color(1, 1, 1, 1), type);
}

SceneObject* Game::CreateImage(const std::string& name, const std::string& file, Vec2 size, Color color,
                               Image::Type type) {
    SceneObject* o = NewObject(name);
    Image* img = AddImage(o, file.empty() ? nullptr : LoadSprite(file));
    // At natural size the `type` argument is not applied.
    if (IsZeroSize(size)) {
        img->SetNaturalSize();
    } else {
        o->SetSize(size);
        img->SetType(type);
    }
    img->SetColor(color);
    return o;
}

namespace {
SceneObject* FinishButton(SceneObject* o, Image* img, Vec2 size, std::function<void()> callback,
                          const std::string& pressed, const std::string& disabled) {
    Size(o, img, size);
    if (!Game::IsZeroSize(size)) img->SetType(Image::Type::Sliced);
    Button* b = o->Add<Button>();
    b->face = img;
    img->touchSize = Vec2(TouchMinimum(), TouchMinimum());
    // An empty callback adds no listener; the bonus rows pass none and add their own afterwards.
    if (callback) b->AddListener(std::move(callback));
    // Without either picture the button keeps its default transition; with just one, the other
    // stays unset in the swap.
    if (pressed.empty() && disabled.empty()) return o;
    ButtonPictures st;
    if (!pressed.empty()) st.pressed = LoadSprite(pressed);
    if (!disabled.empty()) st.disabled = LoadSprite(disabled);
    b->transition = Button::Transition::SpriteSwap;
    b->pictures = st;
    return o;
}
}  // namespace

SceneObject* Game::CreateButton(const std::string& name, const std::string& file, Vec2 size,
                                std::function<void()> callback, const std::string& pressed,
                                const std::string& disabled) {
    SceneObject* o = NewObject(name);
    Image* img = AddImage(o, file.empty() ? nullptr : LoadSprite(file));
    return FinishButton(o, img, size, std::move(callback), pressed, disabled);
}

SceneObject* Game::CreateButton(const std::string& name, std::shared_ptr<Sprite> sprite, Vec2 size,
                                std::function<void()> callback, const std::string& pressed,
                                const std::string& disabled) {
    SceneObject* o = NewObject(name);
    Image* img = AddImage(o, std::move(sprite));
    return FinishButton(o, img, size, std::move(callback), pressed, disabled);
}

namespace {
Text* NewLabel(SceneObject* o, const std::string& font, const std::string& label) {
    Text* t = o->Add<Text>();
    o->SetSize(Text::DefaultSize);
    t->SetFont(CurrentPlatform().resources ? CurrentPlatform().resources->LoadFont(font) : nullptr);
    t->SetText(label);
    return t;
}
}  // namespace

SceneObject* Game::CreateLabel(const std::string& name, const std::string& font, const std::string& label,
                               int32_t font_size, Color color, Vec2 label_size, Align anchor, float line_space) {
    // The sized label is the best-fit label with best fit always on and a size of its own.
    SceneObject* o = CreateLabel(name, font, label, font_size, color, true, anchor, line_space);
    // Must follow the call above, which gives the label Text::DefaultSize.
    o->SetSize(label_size);
    return o;
}

SceneObject* Game::CreateLabel(const std::string& name, const std::string& font, const std::string& label,
                               int32_t font_size, Color color, bool bestFit, Align anchor, float line_space) {
    SceneObject* o = NewObject(name);
    Text* t = NewLabel(o, font, label);
    // A positive size is also the ceiling for best fit: a label at 35 may shrink to its box but
    // never grows past 35. Zero or less turns best fit on whatever `bestFit` says, with no ceiling
    // set here.
    if (font_size > 0) {
        t->SetFontSize(font_size);
        t->SetBestFitMax(font_size);
        t->SetBestFit(bestFit);
    } else {
        t->SetBestFit(true);
    }
    t->SetColor(color);
    t->SetAlignment(anchor);
    t->SetLineSpacing(line_space);
    // Keeps a caption laid over a button from taking the button's press.
    t->hitTarget = false;
    return o;
}
