/*
 * Builds the pieces of the simulated ad screens as scene objects, dressed from one shared Look.
 * AddLabel reads its font and AddCreative its pictures and words from that Look at the time of the
 * call, so SetLook has to come first, and a later change leaves built pieces alone. AddCreative
 * composes the full-screen ad from the image, label and button builders, and SafeArea gives a
 * rectangle in canvas units that such a panel can fill.
 */
#include "platform/sim/HouseAd.h"

#include <algorithm>

#include "platform/Platform.h"
#include "platform/Resources.h"
#include "platform/scene/SceneObject.h"

namespace houseads {
namespace {
Look& CurrentLook() {
    static Look l;
    return l;
}
const Color kGold(1.0f, 0.84f, 0.38f, 1);
const Color kCream(0.98f, 0.93f, 0.82f, 1);

// Null for an empty path or a platform without resources; the image is then built without a
// picture.
std::shared_ptr<Sprite> Sprite(const std::string& path) {
    return path.empty() || !CurrentPlatform().resources ? nullptr : CurrentPlatform().resources->LoadSprite(path);
}
SceneObject* Child(SceneObject* parent, const std::string& name, Vec3 pos) {
    SceneObject* o = parent->scene().Create(name);
    o->AttachTo(parent, Keep::Local);
    o->SetLocalPosition(pos);
    return o;
}
}  // namespace

void SetLook(Look l) { CurrentLook() = std::move(l); }

// Each mark is replaced at its first occurrence, and a pattern without it passes unchanged: "{0}
// of {1} unlocked" with 3 and 12 gives "3 of 12 unlocked".
std::string Filled(std::string pattern, const std::string& first, const std::string& second) {
    const std::pair<const char*, const std::string*> marks[] = {{"{0}", &first}, {"{1}", &second}};
    for (auto [mark, value] : marks)
        if (size_t at = pattern.find(mark); at != std::string::npos) pattern.replace(at, 3, *value);
    return pattern;
}
const Look& look() { return CurrentLook(); }

// A screen height of zero or less counts as 1, so the division holds.
float UnitsPerPixel() {
    const ScreenInfo& s = CurrentPlatform().screen;
    return CurrentPlatform().viewHalfHeight * 2 / static_cast<float>(s.height > 0 ? s.height : 1);
}

// Moves the origin from the screen's corner to its centre: at 1 unit a pixel, a 2000 high screen
// with safeY 0 and safeHeight 1900 gives cy = 950 - 1000 = -50.
Area SafeArea() {
    const ScreenInfo& s = CurrentPlatform().screen;
    const float u = UnitsPerPixel();
    const float w = static_cast<float>(s.width) * u, h = static_cast<float>(s.height) * u;
    return {(s.safeX + s.safeWidth * 0.5f) * u - w * 0.5f, (s.safeY + s.safeHeight * 0.5f) * u - h * 0.5f,
            s.safeWidth * u, s.safeHeight * u};
}

SceneObject* AddImage(SceneObject* parent, const std::string& name, const std::string& sprite, Vec2 size, Vec3 pos,
                      Color color, Image::Type type) {
    SceneObject* o = Child(parent, name, pos);
    Image* img = o->Add<Image>();
    img->SetSprite(Sprite(sprite));
    img->SetType(type);
    img->SetColor(color);
    o->SetSize(size);
    return o;
}

Text* AddLabel(SceneObject* parent, const std::string& name, const std::string& text, int fontSize, Color color,
               Vec2 box, Vec3 pos, Align anchor, bool outline) {
    SceneObject* o = Child(parent, name, pos);
    Text* t = o->Add<Text>();
    t->hitTarget = false;
    t->SetFont(CurrentPlatform().resources ? CurrentPlatform().resources->LoadFont(look().font) : nullptr);
    t->SetFontSize(fontSize);
    t->SetBestFitMax(fontSize);
    // Long text shrinks to a third of the asked size but not under 8: 60 may go down to 20, while
    // 15 stops at 8.
    t->SetBestFitMin(std::max(8, fontSize / 3));
    t->SetBestFit(true);
    t->SetAlignment(anchor);
    t->SetColor(color);
    t->SetText(text);
    o->SetSize(box);
    if (outline) {
        Outline* ol = o->Add<Outline>();
        ol->color = Color(0.25f, 0.12f, 0.02f, 0.9f);
        ol->offset = Vec2(2, -2);
    }
    return t;
}

SceneObject* AddButton(SceneObject* parent, const std::string& name, const std::string& sprite, Vec2 size, Vec3 pos,
                       std::function<void()> onClick, const std::string& caption) {
    SceneObject* o = AddImage(parent, name, sprite, size, pos);
    Button* b = o->Add<Button>();
    b->face = o->Get<Image>();
    b->face->touchSize = Vec2(TouchMinimum(), TouchMinimum());
    if (onClick) b->AddListener(std::move(onClick));
    if (!caption.empty())
        AddLabel(o, name + " Label", caption, static_cast<int>(size.y * 0.42f), Color(1, 1, 1, 1),
                 Vec2(size.x * 0.8f, size.y * 0.7f), Vec3(0, 2, 0), Align::MiddleCenter, true);
    return o;
}

void AddBacking(SceneObject* overlay, Color color) {
    Image* img = overlay->Add<Image>();
    img->SetColor(color);
}

SceneObject* AddCreative(SceneObject* parent, Area a, std::function<void()> onClick) {
    const Look& l = look();
    SceneObject* panel = AddImage(parent, "Ad Creative", l.panel, Vec2(a.w, a.h), Vec3(a.cx, a.cy, 0));
    // The parts are stacked from the panel's centre by shares of its height. An 800 by 1000 area
    // gives an icon of min(400, 360) = 360 centred at 240, the title at -25, the tagline at -135,
    // the text at -215 and a 100 high button at -370.
    const float icon = std::min(a.w * 0.5f, a.h * 0.36f);
    AddImage(panel, "Ad Icon", l.icon, Vec2(icon, icon), Vec3(0, a.h * 0.5f - icon * 0.5f - a.h * 0.08f, 0),
             Color(1, 1, 1, 1), Image::Type::Simple);
    // The name's capitals stand clear of the icon's frame.
    float y = a.h * 0.5f - icon - a.h * 0.165f;
    AddLabel(panel, "Ad Title", l.name, static_cast<int>(a.h * 0.11f), kGold, Vec2(a.w * 0.8f, a.h * 0.13f),
             Vec3(0, y, 0), Align::MiddleCenter, true);
    y -= a.h * 0.11f;
    AddLabel(panel, "Ad Tagline", l.tagline, static_cast<int>(a.h * 0.05f), kCream, Vec2(a.w * 0.8f, a.h * 0.06f),
             Vec3(0, y, 0));
    y -= a.h * 0.08f;
    AddLabel(panel, "Ad Text", l.pitch, static_cast<int>(a.h * 0.042f), Color(1, 1, 1, 0.9f),
             Vec2(a.w * 0.78f, a.h * 0.1f), Vec3(0, y, 0));
    const float bh = std::max(60.0f, a.h * 0.1f);
    AddButton(panel, "Ad Play Button", l.primaryButton, Vec2(a.w * 0.5f, bh),
              Vec3(0, -a.h * 0.5f + bh * 0.5f + a.h * 0.08f, 0), std::move(onClick), l.words.playFree);
    return panel;
}
}  // namespace houseads
