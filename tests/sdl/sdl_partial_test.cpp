// Redrawing only what changed must give the same pixels as drawing everything.
#include <gtest/gtest.h>

#include "GameFixture.h"
#include "Scripts/Blink.h"
#include "Scripts/Number.h"
#include "Scripts/Reel.h"
#include "platform/render/DrawList.h"
#include "platform/sdl/SdlRenderer.h"

namespace {
std::vector<uint32_t> Pixels(OffscreenCanvas& c) {
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    c.renderer().ReadPixels(px, w, h);
    return px;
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
        if (i == 30) for (auto& c : button->components()) c->OnPress();  // the pressed picture under the glow
        if (i == 34) for (auto& c : button->components()) c->OnRelease();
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
