// Redrawing only what changed must give the same pixels as drawing everything.
#include <gtest/gtest.h>

#include <functional>

#include "AdsFixture.h"
#include "GameFixture.h"
#include "Scripts/Blink.h"
#include "Scripts/Number.h"
#include "Scripts/Reel.h"
#include "SdlTestSupport.h"
#include "platform/render/DrawList.h"
#include "platform/sdl/SdlRenderer.h"

namespace {
std::vector<uint32_t> Pixels(OffscreenCanvas& c) {
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    c.renderer().ReadPixels(px, w, h);
    return px;
}

size_t Differing(OffscreenCanvas& running, const DrawList& list) {
    OffscreenCanvas fresh(running.width(), running.height());
    fresh.renderer().Render(list);
    auto a = Pixels(running), b = Pixels(fresh);
    if (a.size() != b.size()) return SIZE_MAX;
    size_t differ = 0;
    for (size_t i = 0; i < a.size(); ++i) differ += a[i] != b[i];
    return differ;
}
}  // namespace

TEST_F(GameFixture, PartialRedrawMatchesAFullDraw) {
    Launch({1080, 1920, 0, 0, 1080, 1920, 420});
    OffscreenCanvas running(1080, 1920);
    ASSERT_TRUE(running.ok());
    DrawList list;
    list.view = running.MakeView(tp->p.viewHalfHeight);
    auto draw = [&] {
        BuildDrawList(tp->scene, list);
        running.renderer().Render(list);
    };
    draw();
    // Reels spinning, a count running, the glow pulsing, lines lighting: many frames of changes.
    game->StartSpin();
    for (int i = 0; i < 200; ++i) {
        tp->Frame();
        draw();
    }
    EXPECT_GT(running.renderer().stats().partialFrames, 100u);
    OffscreenCanvas fresh(1080, 1920);
    fresh.renderer().Render(list);
    auto a = Pixels(running), b = Pixels(fresh);
    ASSERT_EQ(a.size(), b.size());
    size_t differ = 0;
    for (size_t i = 0; i < a.size(); ++i) differ += a[i] != b[i];
    EXPECT_EQ(differ, 0u);
}

// The idle glow redrawn over the kept pixels of what lies under it: every frame the same as a full
// draw, also when what is under it changes (the button pressed and released, a bonus collected).
TEST_F(GameFixture, TheGlowOverItsKeptBackdropMatchesAFullDraw) {
    Launch({1080, 1920, 0, 0, 1080, 1920, 420});
    ASSERT_TRUE(game->freeCreditBlink && !game->freeCreditBlink->paused());
    OffscreenCanvas running(1080, 1920);
    ASSERT_TRUE(running.ok());
    DrawList list;
    list.view = running.MakeView(tp->p.viewHalfHeight);
    BuildDrawList(tp->scene, list);
    running.renderer().Render(list);
    SceneObject* button = tp->scene.Find("Free Credit Button");
    ASSERT_NE(button, nullptr);
    size_t checked = 0;
    // A second and a half after the last change below the glow: its looks come round again.
    for (int i = 0; i < 150; ++i) {
        if (i == 30)
            for (auto& c : button->components()) c->OnPress();  // the pressed picture under the glow
        if (i == 34)
            for (auto& c : button->components()) c->OnRelease();
        if (i == 60) game->credit_main->SetNumber(game->player.credit() + 1);  // elsewhere as well: two areas
        tp->Frame();
        BuildDrawList(tp->scene, list);
        running.renderer().Render(list);
        if (i % 3 && i != 31 && i != 35 && i != 61) continue;
        OffscreenCanvas fresh(1080, 1920);
        fresh.renderer().Render(list);
        auto a = Pixels(running), b = Pixels(fresh);
        ASSERT_EQ(a.size(), b.size());
        size_t differ = 0;
        for (size_t p = 0; p < a.size(); ++p) differ += a[p] != b[p];
        EXPECT_EQ(differ, 0u) << "frame " << i;
        ++checked;
    }
    EXPECT_GT(checked, 30u);
    // The glow takes a new look every other frame; the frames between have nothing to draw.
    const auto& st = running.renderer().stats();
    EXPECT_GT(st.partialFrames, 40u);
    EXPECT_GT(st.partialFrames + st.skippedFrames, 80u);
    EXPECT_GT(st.composites, 10u);  // the pulse's looks coming again, copied as kept
}

// A change of the list's shape (something shown, gone or brought forward), of an alpha to or from
// 0 or of a picture in place redraws only the area of what changed, with the pixels of a full draw.
TEST(PartialRedraw, WhatCameWentOrMovedRedrawsOnlyItsArea) {
    using namespace sdltest;
    InitVideo();
    struct Scenery {
        Scene scene;
        SceneObject *a, *b, *c;
    };
    auto square = [](uint32_t rgba) {
        return MakeSprite(8, 8, [rgba](int x, int) { return x == 0 ? 0xffffffffu : rgba; });
    };
    const auto red = square(0xd02020ffu), blue = square(0x2040d080u), green = square(0x20c040ffu);
    struct Case {
        const char* name;
        std::function<void(Scenery&)> before, change;
        CanvasRect area;  // what the change may redraw, in canvas units
        bool sameLength;  // the list keeps its length
    };
    const std::vector<Case> cases = {
        {"a popup shown",
         nullptr,
         [&](Scenery& s) { AddImage(s.scene, nullptr, 45, 40, 50, 30, green); },
         {45, 40, 50, 30},
         false},
        {"a picture hidden", nullptr, [](Scenery& s) { s.c->SetShown(false); }, {50, -50, 30, 30}, false},
        {"a picture gone", nullptr, [](Scenery& s) { s.scene.DestroyNow(s.c); }, {50, -50, 30, 30}, false},
        {"a picture brought forward", nullptr, [](Scenery& s) { s.a->BringToFront(); }, {-40, 40, 60, 60}, true},
        {"a picture flipped where it is",
         nullptr,
         [](Scenery& s) {
             s.c->SetLocalScale({-1, 1, 1});
         },
         {50, -50, 30, 30},
         true},
        {"a picture faded out", nullptr, [](Scenery& s) { s.c->SetAlpha(0); }, {50, -50, 30, 30}, true},
        {"a picture faded in",
         [](Scenery& s) { s.c->SetAlpha(0); },
         [](Scenery& s) { s.c->SetAlpha(0.6f); },
         {50, -50, 30, 30},
         true},
        {"an invisible picture moved",
         [](Scenery& s) { s.c->SetAlpha(0); },
         [](Scenery& s) {
             s.c->SetLocalPosition({-50, -50, 0});
         },
         {0, 0, 0, 0},
         true},
        {"a popup shown over a picture fading",
         nullptr,
         [&](Scenery& s) {
             s.c->SetAlpha(0.5f);
             AddImage(s.scene, nullptr, -50, -60, 40, 20, green);
         },
         {0, -55, 140, 40},
         false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Scenery s;
        AddImage(s.scene, nullptr, 0, 0, 200, 200, nullptr, {0.1f, 0.1f, 0.2f, 1});
        s.a = AddImage(s.scene, nullptr, -50, 50, 40, 40, red)->object();
        s.b = AddImage(s.scene, nullptr, -30, 30, 40, 40, blue)->object();
        s.c = AddImage(s.scene, nullptr, 50, -50, 30, 30, red)->object();
        if (k.before) k.before(s);
        OffscreenCanvas canvas(200, 200);
        ASSERT_TRUE(canvas.ok());
        DrawList list;
        list.view = canvas.MakeView(100);
        BuildDrawList(s.scene, list);
        canvas.renderer().Render(list);
        const size_t length = list.cmds.size();
        k.change(s);
        BuildDrawList(s.scene, list);
        canvas.renderer().Render(list);
        EXPECT_EQ(list.cmds.size() == length, k.sameLength);
        const std::vector<SDL_Rect>* damage = canvas.renderer().LastDamage();
        ASSERT_NE(damage, nullptr) << "drawn in full";
        // Canvas units are pixels here, the origin at the centre, y up.
        const SDL_Rect allowed{static_cast<int>(100 + k.area.cx - k.area.w / 2) - 1,
                               static_cast<int>(100 - k.area.cy - k.area.h / 2) - 1, static_cast<int>(k.area.w) + 2,
                               static_cast<int>(k.area.h) + 2};
        EXPECT_EQ(damage->empty(), k.area.w == 0);
        for (const SDL_Rect& d : *damage) {
            SDL_Rect inside;
            EXPECT_TRUE(SDL_IntersectRect(&d, &allowed, &inside) && SDL_RectEquals(&inside, &d))
                << d.x << "," << d.y << " " << d.w << "x" << d.h << " leaves the change's area";
        }
        EXPECT_EQ(Differing(canvas, list), 0u);
    }
}

// The idle glow goes through alpha 0 once a second and keeps its place in the list: no frame of
// it is drawn in full.
TEST_F(GameFixture, TheIdleGlowThroughTransparentNeverRedrawsTheWholeScreen) {
    Launch({1080, 1920, 0, 0, 1080, 1920, 420});
    ASSERT_TRUE(game->freeCreditBlink && !game->freeCreditBlink->paused());
    OffscreenCanvas running(1080, 1920);
    ASSERT_TRUE(running.ok());
    DrawList list;
    list.view = running.MakeView(tp->p.viewHalfHeight);
    BuildDrawList(tp->scene, list);
    running.renderer().Render(list);
    const size_t length = list.cmds.size();
    int transparent = 0;
    for (int i = 0; i < 130; ++i) {
        tp->Frame();
        BuildDrawList(tp->scene, list);
        running.renderer().Render(list);
        ASSERT_EQ(list.cmds.size(), length) << "frame " << i;
        ASSERT_NE(running.renderer().LastDamage(), nullptr) << "frame " << i << " drawn in full";
        if (game->freeCreditBlink->glow()->color().a == 0) {
            ++transparent;
            EXPECT_EQ(Differing(running, list), 0u) << "frame " << i;
        }
    }
    EXPECT_GE(transparent, 2);
}

// The banner arriving over the idle machine (the glow stopped) redraws the banner's strip alone.
TEST_F(AdsFixture, TheBannerArrivingRedrawsOnlyItsStrip) {
    sim.consent = SimSettings::Consent::NotRequired;
    Launch({1080, 1920, 0, 0, 1080, 1920, 420});
    const DateTime later = tp->clock.UtcNow().AddSeconds(24 * 3600);
    for (Player::Bonus b : {Player::Bonus::Hourly, Player::Bonus::Daily, Player::Bonus::Video})
        game->player.SetDue(b, later);
    tp->Frame();
    game->freeCreditBlink->PauseBlink();
    OffscreenCanvas running(1080, 1920);
    ASSERT_TRUE(running.ok());
    DrawList list;
    list.view = running.MakeView(tp->p.viewHalfHeight);
    BuildDrawList(tp->scene, list);
    running.renderer().Render(list);
    for (int i = 0; i < 600 && !ads->bannerObject(); ++i) {
        tp->Frame();
        BuildDrawList(tp->scene, list);
        running.renderer().Render(list);
    }
    const SceneObject* banner = ads->bannerObject();
    ASSERT_NE(banner, nullptr);
    const std::vector<SDL_Rect>* damage = running.renderer().LastDamage();
    ASSERT_NE(damage, nullptr) << "drawn in full";
    ASSERT_FALSE(damage->empty());
    const View& v = list.view;
    const Vec3 at = banner->WorldPosition();
    const float w = banner->size().x * v.PixelsPerUnit(), h = banner->size().y * v.PixelsPerUnit();
    const SDL_Rect strip{static_cast<int>(v.ToPixelX(at.x) - w / 2) - 2, static_cast<int>(v.ToPixelY(at.y) - h / 2) - 2,
                         static_cast<int>(w) + 4, static_cast<int>(h) + 4};
    for (const SDL_Rect& d : *damage) {
        SDL_Rect inside;
        EXPECT_TRUE(SDL_IntersectRect(&d, &strip, &inside) && SDL_RectEquals(&inside, &d))
            << d.x << "," << d.y << " " << d.w << "x" << d.h << " leaves the banner's strip";
    }
    EXPECT_EQ(Differing(running, list), 0u);
}
