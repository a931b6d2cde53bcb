// Every ad screen and dialog as a player sees it on each device preset: every text fits its box,
// stays on its button or panel, overlaps no other text, and every ad screen keeps to the safe area.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "AdsFixture.h"
#include "Scripts/GameDialogs.h"
#include "Scripts/PopAnimation.h"
#include "Scripts/Translation.h"
#include "Scripts/VideoAdsScript.h"
#include "app/game/GameLanguage.h"
#include "app/game/GameNumbers.h"
#include "app/shell/App.h"
#include "platform/sdl/SdlText.h"

namespace {
// What a text takes on screen: the union of its laid-out lines, in canvas units.
struct Ink {
    std::string name, text;
    const SceneObject* object;
    CanvasRect rect;
};

bool Overlap(const CanvasRect& a, const CanvasRect& b, float slack = 1) {
    return std::fabs(a.cx - b.cx) * 2 < a.w + b.w - 2 * slack && std::fabs(a.cy - b.cy) * 2 < a.h + b.h - 2 * slack;
}
bool Inside(const CanvasRect& in, const CanvasRect& out, float slack = 1) {
    return in.cx - in.w * 0.5f >= out.cx - out.w * 0.5f - slack &&
           in.cx + in.w * 0.5f <= out.cx + out.w * 0.5f + slack &&
           in.cy - in.h * 0.5f >= out.cy - out.h * 0.5f - slack && in.cy + in.h * 0.5f <= out.cy + out.h * 0.5f + slack;
}
std::string Describe(const CanvasRect& r) {
    std::ostringstream s;
    s << "[" << r.cx - r.w * 0.5f << ".." << r.cx + r.w * 0.5f << " x " << r.cy - r.h * 0.5f << ".."
      << r.cy + r.h * 0.5f << "]";
    return s.str();
}
bool Under(const SceneObject* o, const SceneObject* root) {
    for (; o; o = o->parent())
        if (o == root) return true;
    return false;
}

struct ScreenLayout : AdsFixture {
    std::string device;
    float ppu = 1;

    void Start(const Device& d) {
        device = d.name;
        ScreenInfo s;
        s.width = d.width;
        s.height = d.height;
        s.safeX = d.safeX;
        s.safeY = d.safeY;
        s.safeWidth = d.safeWidth;
        s.safeHeight = d.safeHeight;
        s.dpi = d.dpi;
        Launch(s);
        ppu = static_cast<float>(d.height) / (2 * tp->p.viewHalfHeight);
    }

    CanvasRect SafeRect() const {
        const ScreenInfo& s = tp->p.screen;
        const float u = 1 / ppu;
        return {(s.safeX + s.safeWidth * 0.5f - s.width * 0.5f) * u,
                (s.safeY + s.safeHeight * 0.5f - s.height * 0.5f) * u, s.safeWidth * u, s.safeHeight * u};
    }
    // Where its picture is drawn (a button's touch area may reach beyond it).
    CanvasRect RectOf(const DrawList& list, const SceneObject* o) const {
        for (auto& c : list.cmds)
            if (c.source == o &&
                (c.kind == DrawCmd::Kind::Simple || c.kind == DrawCmd::Kind::Sliced || c.kind == DrawCmd::Kind::Tiled))
                return c.rect;
        const Vec3 p = o->WorldPosition();
        const Vec3 k = o->WorldScale();
        return {p.x, p.y, o->size().x * std::fabs(k.x), o->size().y * std::fabs(k.y)};
    }
    // The button a text sits on, else the wordless picture its words are written over, else its panel.
    static const SceneObject* Backing(const SceneObject* o) {
        if (o->name().ends_with(" Words") && o->parent() && o->parent()->Get<Image>()) return o->parent();
        for (const SceneObject* p = o->parent(); p; p = p->parent())
            if (p->Get<Button>()) return p;
        for (const SceneObject* p = o->parent(); p; p = p->parent()) {
            const std::string& n = p->name();
            if (n == "Popup" || n == "Consent Panel" || n == "Ad Creative") return p;
        }
        return nullptr;
    }

    // The texts drawn under `root`, each where its ink lies; `at` names the moment in failure messages.
    std::vector<Ink> Inks(const DrawList& list, const SceneObject* root, const std::string& at) const {
        std::vector<Ink> inks;
        for (auto& c : list.cmds) {
            if (c.kind != DrawCmd::Kind::Text || !c.text || c.text->text().empty()) continue;
            const SceneObject* o = c.text->object();
            // "LOADING..." waits under the panel until the panel goes.
            if (!Under(o, root) || o->name() == "Loading") continue;
            TextLayout l = LayoutText(*c.text, c.rect, ppu, c.scale);
            EXPECT_TRUE(l.fits && !l.brokeWord)
                << at << "\"" << c.text->text() << "\" (" << o->name() << ") does not fit its box";
            // No character drawn as the missing-glyph box: each one's run's face has it.
            for (const TextRun& run : l.runs)
                for (uint32_t p = run.begin; p < run.end;) {
                    const unsigned char c0 = static_cast<unsigned char>(l.plain[p]);
                    const int len = c0 < 0x80 ? 1 : c0 < 0xe0 ? 2 : c0 < 0xf0 ? 3 : 4;
                    uint32_t cp = len == 1 ? c0 : c0 & (0x3fu >> (len - 1));
                    for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(l.plain[p + k]) & 0x3f);
                    EXPECT_TRUE(cp == '\n' || TTF_GlyphIsProvided32(run.font, cp))
                        << at << "\"" << c.text->text() << "\" (" << o->name() << ") has no glyph for U+" << std::hex
                        << cp;
                    p += static_cast<uint32_t>(len);
                }
            if (l.lines.empty()) continue;
            // From the cap height to the descenders of each line's largest font, as the eye sees it.
            float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;  // pixels from the box's top left
            for (auto& line : l.lines) {
                float px = 0;
                for (uint32_t r = line.firstRun; r < line.firstRun + line.runCount; ++r)
                    px = std::max(px, static_cast<float>(l.runs[r].pixelSize));
                left = std::min(left, line.x);
                right = std::max(right, line.x + line.width);
                top = std::min(top, line.y + line.ascent - 0.75f * px);
                bottom = std::max(bottom, line.y + line.ascent + 0.2f * px);
            }
            const float x0 = c.rect.cx - c.rect.w * 0.5f, y0 = c.rect.cy + c.rect.h * 0.5f;
            const CanvasRect ink{x0 + (left + right) * 0.5f / ppu, y0 - (top + bottom) * 0.5f / ppu,
                                 (right - left) / ppu, (bottom - top) / ppu};
            inks.push_back({o->name(), c.text->text(), o, ink});
        }
        return inks;
    }

    // Checks what `root` shows now; `where` names the moment in failure messages.
    void Check(const SceneObject* root, const std::string& where, bool keepToSafeArea) {
        ASSERT_NE(root, nullptr) << device << ": " << where << " is not on screen";
        DrawList list;
        BuildDrawList(tp->scene, list);
        const std::string at = device + ", " + where + ": ";
        const std::vector<Ink> inks = Inks(list, root, at);
        for (size_t i = 0; i < inks.size(); ++i) {
            const Ink& a = inks[i];
            for (size_t j = i + 1; j < inks.size(); ++j)
                EXPECT_FALSE(Overlap(a.rect, inks[j].rect))
                    << at << "\"" << a.text << "\" " << Describe(a.rect) << " overlaps \"" << inks[j].text << "\" "
                    << Describe(inks[j].rect);
            if (const SceneObject* on = Backing(a.object)) {
                const CanvasRect back = RectOf(list, on);
                EXPECT_TRUE(Inside(a.rect, back)) << at << "\"" << a.text << "\" " << Describe(a.rect) << " leaves "
                                                  << on->name() << " " << Describe(back);
            }
            if (keepToSafeArea) {
                EXPECT_TRUE(Inside(a.rect, SafeRect()))
                    << at << "\"" << a.text << "\" " << Describe(a.rect) << " leaves the safe area";
            }
        }
        // No text runs onto a picture it is not drawn on (an icon, a star, another button) without lying
        // wholly on it.
        std::vector<const SceneObject*> pictures;
        std::vector<const SceneObject*> todo{root};
        while (!todo.empty()) {
            const SceneObject* o = todo.back();
            todo.pop_back();
            if (!o->ShownInTree()) continue;
            if (auto* img = o->Get<Image>(); img && img->sprite() && img->color().a > 0) pictures.push_back(o);
            for (auto& c : o->children()) todo.push_back(c.get());
        }
        for (auto& ink : inks) {
            for (const SceneObject* pic : pictures) {
                if (Under(ink.object, pic)) continue;
                const CanvasRect r = RectOf(list, pic);
                if (Inside(ink.rect, r, 0)) continue;  // drawn over a backdrop, as the banner's frame
                EXPECT_FALSE(Overlap(ink.rect, r)) << at << "\"" << ink.text << "\" " << Describe(ink.rect)
                                                   << " runs onto " << pic->name() << " " << Describe(r);
            }
        }
        // Every button a finger's size to press (48 device-independent pixels), and no two
        // buttons' touch areas on each other.
        std::vector<const HitTarget*> buttons;
        for (auto& t : list.targets)
            if (t.object->Get<Button>() && Under(t.object, root)) buttons.push_back(&t);
        const float finger = TouchMinimum() - 0.01f;
        for (size_t i = 0; i < buttons.size(); ++i) {
            const HitTarget& a = *buttons[i];
            EXPECT_TRUE(a.rect.w >= finger && a.rect.h >= finger)
                << at << a.object->name() << " takes presses in " << Describe(a.rect) << ", under " << finger;
            for (size_t j = i + 1; j < buttons.size(); ++j)
                EXPECT_FALSE(Overlap(a.rect, buttons[j]->rect))
                    << at << "the touch areas of " << a.object->name() << " " << Describe(a.rect) << " and "
                    << buttons[j]->object->name() << " " << Describe(buttons[j]->rect) << " overlap";
        }
        for (const SceneObject* pic : pictures) {
            const CanvasRect r = RectOf(list, pic);
            EXPECT_TRUE(Inside(r, SafeRect()))
                << at << pic->name() << " " << Describe(r) << " leaves the safe area " << Describe(SafeRect());
        }
        if (!keepToSafeArea) return;
        // The ad screen's own parts: inside the safe area, and no button under a text.
        for (auto& child : root->children()) {
            if (!child->ShownInTree() || child->Get<Text>()) continue;
            const CanvasRect r = RectOf(list, child.get());
            EXPECT_TRUE(Inside(r, SafeRect()))
                << at << child->name() << " " << Describe(r) << " leaves the safe area " << Describe(SafeRect());
            if (!child->Get<Button>()) continue;
            for (auto& ink : inks) {
                if (Under(ink.object, child.get())) continue;
                EXPECT_FALSE(Overlap(r, ink.rect)) << at << child->name() << " covers \"" << ink.text << "\"";
            }
        }
    }
    // The lines a text is laid out in on screen.
    size_t Lines(const SceneObject* o) const {
        DrawList list;
        BuildDrawList(tp->scene, list);
        for (auto& c : list.cmds)
            if (c.kind == DrawCmd::Kind::Text && c.text->object() == o)
                return LayoutText(*c.text, c.rect, ppu, c.scale).lines.size();
        return 0;
    }
    SceneObject* OverlayObject() const {
        SceneObject* layer = overlay::Layer(tp->scene);
        for (size_t i = layer->childCount(); i-- > 0;)
            if (!layer->child(i)->destroyRequested()) return layer->child(i);
        return nullptr;
    }
    SceneObject* TopPopup() const {
        const auto& kids = game->gameView->children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            if (!(*it)->destroyRequested()) return it->get();
        return nullptr;
    }
};

// The cabinet's side rails as drawn in its picture (BG_RAIL in art/gen_svg.py), in cabinet pixels:
// the picture is drawn 642 units wide, one unit a pixel, so the panel ends this far in from its sides.
constexpr float kCabinetRail = 20;
// How far a text keeps from the rail's inner gold lip and its shadow.
constexpr float kRailClearance = 3;

// Every meter's caption and figures stand on the cabinet's panel, clear of the side rails, and in the
// safe area, on every device.
TEST_F(ScreenLayout, MetersStandOnThePanelOnEveryDevice) {
    sim.consent = SimSettings::Consent::NotRequired;
    struct English {
        ~English() { UseLanguage("en"); }
    } english;
    // In English, and in the test language some 40 % longer.
    for (const char* lang : {"en", "en-XA"})
        for (const Device& d : Devices()) {
            ASSERT_TRUE(UseLanguage(lang));
            SCOPED_TRACE(std::string(lang) + " " + d.name);
            Start(d);
            Step(0.5);
            const SceneObject* machine = tp->scene.Find("Machine");
            ASSERT_NE(machine, nullptr);
            DrawList list;
            BuildDrawList(tp->scene, list);
            const CanvasRect cabinet = RectOf(list, machine);
            const CanvasRect panel{cabinet.cx, cabinet.cy, cabinet.w - 2 * (kCabinetRail + kRailClearance), cabinet.h};
            const std::string at = device + ", main view: ";
            int seen = 0;
            for (const Ink& ink : Inks(list, game->gameView, at)) {
                const std::string& n = ink.name;
                if (n.find("Label") == std::string::npos && n.find("Number") == std::string::npos &&
                    n.find("Shadow") == std::string::npos)
                    continue;
                ++seen;
                EXPECT_TRUE(Inside(ink.rect, panel, 0))
                    << at << "\"" << ink.text << "\" (" << n << ") " << Describe(ink.rect)
                    << " runs onto the rail; the panel is " << Describe(panel);
                EXPECT_TRUE(Inside(ink.rect, SafeRect(), 0)) << at << "\"" << ink.text << "\" leaves the safe area";
            }
            EXPECT_EQ(seen, 9) << at << "three meters, each a caption, a value and its row of eights";
        }
}

TEST_F(ScreenLayout, AdScreensAndDialogsOnEveryDevice) {
    sim.adsDuration = 6;
    for (const Device& d : Devices()) {
        SCOPED_TRACE(d.name);
        // The consent form, then the information popup and the interstitial it closes through.
        sim.adsFill = true;
        sim.rewardedFill = true;
        sim.videoFill = true;
        sim.consent = SimSettings::Consent::Required;
        Start(d);
        Step(1.5);
        ASSERT_EQ(Overlay(), "consent");
        Check(OverlayObject(), "consent form", true);
        ASSERT_TRUE(Click("Consent Accept Button"));
        Step(1.5);
        Check(tp->scene.FindRoot("Ad Banner"), "banner", true);
        game->ShowInfo();
        Check(TopPopup(), "information popup", false);
        ASSERT_TRUE(Click("Close"));
        Step(0.1);
        ASSERT_EQ(Overlay(), "interstitial");
        Check(OverlayObject(), "interstitial counting down", true);
        Step(sim.adsDuration / 3 + 0.1);
        Check(OverlayObject(), "interstitial with its close button", true);
        ASSERT_TRUE(Click("Ad Close Button"));
        Step(0.5);

        // The free credits, all due, then the rewarded video and its alert, then all cooling down.
        tp->clock.ShiftWall(2 * 3600);
        game->ShowFreeCredits();
        Step(1);
        Check(TopPopup(), "free credits, all available", false);
        ASSERT_TRUE(Click("Video Button"));
        Step(0.5);
        ASSERT_EQ(Overlay(), "rewarded");
        Check(OverlayObject(), "rewarded video playing", true);
        Step(sim.adsDuration);
        Check(OverlayObject(), "rewarded video earned", true);
        ASSERT_TRUE(Click("Ad Close Button"));
        Step(0.5);
        Check(TopPopup(), "earned credits alert", false);
        ASSERT_TRUE(Click("Ok Button"));
        Step(0.2);
        ASSERT_TRUE(Click("Hourly Button"));
        ASSERT_TRUE(Click("Daily Button"));
        Step(1.5);
        Check(TopPopup(), "free credits, all cooling down", false);

        game->ShowReviewAlert(true);
        Check(TopPopup(), "review prompt", false);
        ASSERT_TRUE(Click("Cancel Button"));
        game->ShowConfirm("Leave the table?", "Your credits are saved.", "Yes", "No", nullptr);
        Check(TopPopup(), "confirm dialog", false);
        ASSERT_TRUE(tp->Click(TopPopup()->FindDeep("Cancel Button")));
        Step(0.1);
        game->NoOtherGames();
        Check(TopPopup(), "no other games alert", false);

        // The video network standing in for an interstitial, SKIP then CLOSE.
        sim.consent = SimSettings::Consent::NotRequired;
        sim.adsFill = false;
        Start(d);
        game->_videoAds->LoadAd();
        Step(2);
        game->ShowInterstitial({});
        Step(0.1);
        ASSERT_EQ(Overlay(), "video");
        Check(OverlayObject(), "video ad with SKIP", true);
        Step(sim.adsDuration);
        Check(OverlayObject(), "video ad with CLOSE", true);
        ASSERT_TRUE(Click("Ad Close Button"));
        Step(0.5);

        // Nothing to show: the alert over the popup.
        sim.rewardedFill = false;
        sim.videoFill = false;
        Start(d);
        Step(3);
        game->ShowFreeCredits();
        Step(1.5);
        ASSERT_TRUE(Click("Video Button"));
        Step(0.2);
        Check(TopPopup(), "ads not ready alert", false);
    }
}

// The information popup and the rules screen on every device: every text keeps the panels' margin
// inside the frame (a best fit to a box as wide as the frame's inside touches it), and the review
// text is a sentence a line, its name never alone on one.
TEST_F(ScreenLayout, PanelTextsKeepTheirMarginInsideTheFrame) {
    sim.consent = SimSettings::Consent::NotRequired;
    constexpr float kFrame = 20;  // the panel's gilded frame (DIALOG_TEXT_WIDTH)
    for (const Device& d : Devices()) {
        SCOPED_TRACE(d.name);
        Start(d);
        Step(1.5);
        auto check = [&](SceneObject* root, const std::string& where) {
            ASSERT_NE(root, nullptr) << where;
            DrawList list;
            BuildDrawList(tp->scene, list);
            const std::string at = device + ", " + where + ": ";
            int seen = 0;
            for (const Ink& ink : Inks(list, root, at)) {
                const SceneObject* on = Backing(ink.object);
                if (!on || on->name() != "Popup") continue;
                ++seen;
                const CanvasRect back = RectOf(list, on);
                const float inset = kFrame + DIALOG_TEXT_MARGIN - 0.5f;
                const CanvasRect inside{back.cx, back.cy, back.w - 2 * inset, back.h - 2 * inset};
                EXPECT_TRUE(Inside(ink.rect, inside, 0))
                    << at << "\"" << ink.text << "\" " << Describe(ink.rect) << " comes closer to the frame than "
                    << DIALOG_TEXT_MARGIN << "; inside the margin is " << Describe(inside);
            }
            EXPECT_GE(seen, 4) << at;
        };
        game->ShowInfo();
        SceneObject* info = TopPopup();
        check(info, "information popup");
        const SceneObject* review = info->FindDeep("Write Review");
        ASSERT_NE(review, nullptr);
        EXPECT_EQ(Lines(review), 2u) << "the review text is a sentence a line";
        ASSERT_TRUE(Click("Rules Button"));
        SceneObject* rules = TopPopup();
        ASSERT_EQ(rules->name(), "Rules Popup");
        check(rules, "rules");

        // The free credits opened by a spin short of credits: why, in one line.
        Start(d);
        Step(1.5);
        game->ShowFreeCredits(9);
        Step(1);
        check(TopPopup(), "free credits, short");
        EXPECT_EQ(Lines(TopPopup()->FindDeep("Short Credits")), 1u);
    }
}

// Every screen a session passes through, in every language on every device: each text fits its
// box (best fit may shrink it no lower than its minimum), keeps to its button or panel, and has a
// glyph for every character.
TEST_F(ScreenLayout, EveryLanguageOnEveryDevice) {
    struct English {
        ~English() {
            UseLanguage("en");
            UseLanguageFace("en");
            tr::UseNumbers(nullptr);
        }
    } english;
    // With the test languages: en-XA's texts are some 40 % longer than the English, ar-XB's run
    // right to left.
    for (const char* lang :
         {"ar", "zh", "tw", "fr", "de", "id", "it", "ja", "ko", "pt", "ru", "es", "th", "tr", "vi", "en-XA", "ar-XB"}) {
        std::string why;
        ASSERT_TRUE(UseLanguage(lang, &why)) << why;
        UseLanguageFace(lang);
        tr::UseNumbers(tr::Pseudo(lang) ? nullptr : LocaleNumbers(NumberLocale(lang, "")));
        for (const Device& d : Devices()) {
            SCOPED_TRACE(std::string(lang) + " " + d.name);
            device = std::string(d.name) + " [" + lang + "]";
            sim.adsDuration = 6;
            sim.adsFill = sim.rewardedFill = sim.videoFill = true;
            sim.consent = SimSettings::Consent::Required;
            Start(d);
            device = std::string(d.name) + " [" + lang + "]";
            Step(1.5);
            ASSERT_EQ(Overlay(), "consent");
            Check(OverlayObject(), "consent form", true);
            ASSERT_TRUE(Click("Consent Accept Button"));
            Step(1.5);
            Check(tp->scene.FindRoot("Ad Banner"), "banner", true);
            {
                // The main view: its texts fit and have their glyphs (the cabinet's geometry is
                // the meters' test's).
                DrawList list;
                BuildDrawList(tp->scene, list);
                // The pictures' words written over them stay on them, the buttons' and the
                // subtitle's on its plaque.
                int words = 0;
                for (const Ink& ink : Inks(list, game->gameView, device + ", main view: ")) {
                    if (!ink.name.ends_with(" Words")) continue;
                    ++words;
                    const CanvasRect on = RectOf(list, ink.object->parent());
                    EXPECT_TRUE(Inside(ink.rect, on))
                        << device << ": \"" << ink.text << "\" " << Describe(ink.rect) << " leaves "
                        << ink.object->parent()->name() << " " << Describe(on);
                }
                EXPECT_EQ(words, 5) << device
                                    << ": SPIN, MAX BET, BET +, FREE and the subtitle in the language's words";
                // Each win's banner, its words on its ribbon.
                SceneObject* title = tp->scene.FindRoot("ResultTitle");
                ASSERT_NE(title, nullptr);
                title->SetShown(true);
                for (const char* win : {"super", "triple", "awesome"}) {
                    title->Get<PopAnimation>()->SetSprite(win);
                    DrawList shown;
                    BuildDrawList(tp->scene, shown);
                    const std::vector<Ink> inks = Inks(shown, title, device + ", " + win + " banner: ");
                    ASSERT_EQ(inks.size(), 1u) << device << ": the " << win << " banner's words";
                    // The ribbon: the banner picture's middle 400 x 52.
                    const CanvasRect pic = RectOf(shown, title);
                    const CanvasRect ribbon{pic.cx, pic.cy - 11, 400, 52};
                    EXPECT_TRUE(Inside(inks[0].rect, ribbon))
                        << device << ": \"" << inks[0].text << "\" " << Describe(inks[0].rect) << " leaves the ribbon "
                        << Describe(ribbon);
                }
                title->SetShown(false);
            }
            game->ShowInfo();
            Check(TopPopup(), "information popup", false);
            ASSERT_TRUE(Click("Close"));
            Step(0.1);
            ASSERT_EQ(Overlay(), "interstitial");
            Check(OverlayObject(), "interstitial counting down", true);
            Step(sim.adsDuration / 3 + 0.1);
            ASSERT_TRUE(Click("Ad Close Button"));
            Step(0.5);
            tp->clock.ShiftWall(2 * 3600);
            game->ShowFreeCredits();
            Step(1);
            Check(TopPopup(), "free credits, all available", false);
            ASSERT_TRUE(Click("Video Button"));
            Step(0.5);
            Check(OverlayObject(), "rewarded video playing", true);
            Step(sim.adsDuration);
            Check(OverlayObject(), "rewarded video earned", true);
            ASSERT_TRUE(Click("Ad Close Button"));
            Step(0.5);
            Check(TopPopup(), "earned credits alert", false);
            ASSERT_TRUE(Click("Ok Button"));
            Step(0.2);
            ASSERT_TRUE(Click("Hourly Button"));
            ASSERT_TRUE(Click("Daily Button"));
            Step(1.5);
            Check(TopPopup(), "free credits, all cooling down", false);
            game->ShowReviewAlert(true);
            Check(TopPopup(), "review prompt", false);
            game->ShowRules();
            Step(0.5);
            Check(TopPopup(), "rules", false);
            // The video network standing in for an interstitial, SKIP then CLOSE.
            sim.consent = SimSettings::Consent::NotRequired;
            sim.adsFill = false;
            Start(d);
            device = std::string(d.name) + " [" + lang + "]";
            game->_videoAds->LoadAd();
            Step(2);
            game->ShowInterstitial({});
            Step(0.1);
            ASSERT_EQ(Overlay(), "video");
            Check(OverlayObject(), "video ad with SKIP", true);
            Step(sim.adsDuration);
            Check(OverlayObject(), "video ad with CLOSE", true);
        }
    }
}
}  // namespace
