// The renderer's caches and clipping, read back from its pixels.
#include <unistd.h>
#include <cmath>
#include <functional>
#include <memory>
#include <tuple>

#include "SdlTestSupport.h"
#include "platform/sdl/SdlWindow.h"

using namespace sdltest;

namespace {
uint32_t PixelAt(SdlRenderer& r, int x, int y) {
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    r.ReadPixels(px, w, h);
    const auto* b = reinterpret_cast<const uint8_t*>(&px[static_cast<size_t>(y) * w + x]);
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
}
}  // namespace

TEST(SdlRenderer, SteadyFramesReuseLayoutsAndTextures) {
    InitVideo();
    auto font = MakeFont("Rambla-Bold");
    SDLTEST_NEED_FONT(font);
    OffscreenCanvas canvas(200, 100);
    Scene scene;
    AddImage(scene, nullptr, 0, 0, 50, 50, MakeSprite(4, 4, [](int, int) { return 0xffffffffu; }));
    SceneObject* o = Add(scene, nullptr, 0, 0, 180, 80);
    Text* t = o->Add<Text>();
    t->SetFont(font);
    t->SetText("Credits <color=#ff0000>100</color>");
    o->Add<Outline>();
    DrawList list;
    list.view = canvas.MakeView(50);
    BuildDrawList(scene, list);
    SdlRenderer& r = canvas.renderer();
    r.Render(list);
    const SdlRenderer::Stats first = r.stats();
    EXPECT_EQ(first.layouts, 1u);
    EXPECT_EQ(first.runTextures, 2u);  // "Credits " and "100", shared by the outline copies
    EXPECT_EQ(first.spriteTextures, 1u);
    for (int i = 0; i < 5; ++i) r.Render(list);
    EXPECT_EQ(r.stats().layouts, first.layouts);
    EXPECT_EQ(r.stats().runTextures, first.runTextures);
    EXPECT_EQ(r.stats().spriteTextures, first.spriteTextures);

    t->SetColor({0, 1, 0, 1});  // a colour is a tint: nothing is laid out or rasterised again
    BuildDrawList(scene, list);
    r.Render(list);
    EXPECT_EQ(r.stats().layouts, first.layouts);
    EXPECT_EQ(r.stats().runTextures, first.runTextures);

    t->SetText("Credits <color=#ff0000>200</color>");  // new words: one new layout and run
    BuildDrawList(scene, list);
    r.Render(list);
    EXPECT_EQ(r.stats().layouts, first.layouts + 1);
    EXPECT_EQ(r.stats().runTextures, first.runTextures + 1);
    ASSERT_NE(r.CachedLayout(t), nullptr);
    EXPECT_EQ(r.CachedLayout(t)->plain, "Credits 200");
}

TEST(SdlRenderer, MaskOfNoAreaHidesItsChildren) {
    InitVideo();
    OffscreenCanvas canvas(100, 100);
    Scene scene;
    // Two masks side by side in a chain: their intersection is empty.
    Image* a = AddImage(scene, nullptr, -20, 0, 30, 30, nullptr, {0, 0, 0, 0.01f});
    a->object()->Add<Mask>()->drawsOwnPicture = false;
    Image* b = AddImage(scene, a->object(), 40, 0, 30, 30, nullptr, {0, 0, 0, 0.01f});
    b->object()->Add<Mask>()->drawsOwnPicture = false;
    AddImage(scene, b->object(), 0, 0, 100, 100, nullptr, {1, 0, 0, 1});
    AddImage(scene, nullptr, 30, 30, 10, 10, nullptr, {0, 0, 1, 1});  // after the masks: drawn
    RenderScene(scene, canvas, 50);
    EXPECT_EQ(PixelAt(canvas.renderer(), 50, 50), 0x000000ffu);
    EXPECT_EQ(PixelAt(canvas.renderer(), 5, 50), 0x000000ffu);
    EXPECT_EQ(PixelAt(canvas.renderer(), 80, 20), 0x0000ffffu);
}

// What is invisible keeps its place in the list and draws nothing: the same pixels as without it.
TEST(SdlRenderer, InvisibleEntriesDrawNothing) {
    InitVideo();
    auto font = MakeFont("Rambla-Bold");
    const auto picture = MakeSprite(6, 6, [](int x, int y) { return (x + y) % 2 ? 0xf0c020ffu : 0x2060e0ffu; });
    auto base = [&](Scene& scene) {
        AddImage(scene, nullptr, 0, 0, 100, 100, nullptr, {0.2f, 0.3f, 0.2f, 1});
        AddImage(scene, nullptr, -20, 20, 30, 30, picture);
    };
    auto outlined = [](SceneObject* o) {
        Outline* line = o->Add<Outline>();
        line->color = {1, 1, 1, 1};
        line->offset = {3, -3};
    };
    auto label = [&](Scene& scene, SceneObject* parent, const std::string& words, bool withFont) {
        Text* t = Add(scene, parent, 10, -10, 60, 30)->Add<Text>();
        if (withFont) t->SetFont(font);
        t->SetText(words);
        return t;
    };
    struct Case {
        const char* name;
        bool needsFont;
        std::function<void(Scene&)> add;
    };
    const std::vector<Case> cases = {
        {"a picture of alpha 0 with an outline", false,
         [&](Scene& s) {
             outlined(AddImage(s, nullptr, 10, -10, 30, 30, picture, {1, 1, 1, 0})->object());
         }},
        {"an outlined picture under an object of alpha 0", false,
         [&](Scene& s) {
             SceneObject* faded = Add(s, nullptr, 0, 0, 10, 10);
             faded->SetAlpha(0);
             outlined(AddImage(s, faded, 10, -10, 30, 30, picture)->object());
         }},
        {"a rect of alpha 0", false,
         [&](Scene& s) {
             AddImage(s, nullptr, 10, -10, 30, 30, nullptr, {1, 0, 0, 0});
         }},
        {"an outlined text under an object of alpha 0", true,
         [&](Scene& s) {
             SceneObject* faded = Add(s, nullptr, 0, 0, 10, 10);
             faded->SetAlpha(0);
             outlined(label(s, faded, "777", true)->object());
         }},
        {"a text with no words", true, [&](Scene& s) { outlined(label(s, nullptr, "", true)->object()); }},
        {"a text with no font", false, [&](Scene& s) { label(s, nullptr, "777", false); }},
    };
    OffscreenCanvas plain(100, 100);
    Scene without;
    base(without);
    RenderScene(without, plain, 50);
    std::vector<uint32_t> expected;
    int w = 0, h = 0;
    plain.renderer().ReadPixels(expected, w, h);
    DrawList before;
    BuildDrawList(without, before);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        if (k.needsFont && !font) continue;
        Scene scene;
        base(scene);
        k.add(scene);
        DrawList list;
        BuildDrawList(scene, list);
        EXPECT_GT(list.cmds.size(), before.cmds.size()) << "not in the list";
        OffscreenCanvas canvas(100, 100);
        RenderScene(scene, canvas, 50);
        std::vector<uint32_t> px;
        canvas.renderer().ReadPixels(px, w, h);
        EXPECT_TRUE(px == expected) << "drawn";
    }
}

TEST(SdlRenderer, MapsCanvasToPixelsWithTheView) {
    InitVideo();
    OffscreenCanvas canvas(200, 100);
    Scene scene;
    // A 10 x 10 unit square at (20, 10): at 2 pixels per unit, x 130..150 and y 20..40 (y down).
    AddImage(scene, nullptr, 20, 10, 10, 10, nullptr, {1, 1, 1, 0.5f});
    RenderScene(scene, canvas, 25, {0, 0, 0, 1});
    SdlRenderer& r = canvas.renderer();
    EXPECT_EQ(PixelAt(r, 130, 20), 0x808080ffu);  // alpha-blended over black
    EXPECT_EQ(PixelAt(r, 149, 39), 0x808080ffu);
    EXPECT_EQ(PixelAt(r, 129, 20), 0x000000ffu);
    EXPECT_EQ(PixelAt(r, 150, 39), 0x000000ffu);
    EXPECT_EQ(PixelAt(r, 130, 40), 0x000000ffu);
}

TEST(SdlRenderer, SavesAScreenshot) {
    InitVideo();
    OffscreenCanvas canvas(64, 32);
    DrawList list;
    list.view = canvas.MakeView(16);
    list.clear = {0, 1, 0, 1};
    canvas.renderer().Render(list);
    std::string file = ::testing::TempDir() + "velmora_shot_" + std::to_string(::getpid()) + ".png";
    ASSERT_TRUE(canvas.renderer().SaveScreenshot(file));
    SDL_Surface* s = IMG_Load(file.c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->w, 64);
    EXPECT_EQ(s->h, 32);
    SDL_FreeSurface(s);
    std::remove(file.c_str());
}

// A large picture drawn at its own size is baked trimmed to its visible pixels, and an opaque
// one is known opaque without a scan: the screen is the same, pixel for pixel, as when the whole
// picture is baked and blended.
TEST(SdlRenderer, PicturesBakedTrimmedDrawTheSamePixels) {
    InitVideo();
    auto stroke = [](int, int y) { return y >= 50 && y < 56 ? 0xf0c040ffu : y == 49 ? 0xf0c04080u : 0u; };
    auto gradient = [](int x, int y) { return uint32_t(x) << 24 | uint32_t(y) << 16 | 0x40ffu; };
    struct Case {
        const char* what;
        std::function<uint32_t(int, int)> pixel;
        float alpha;
        PictureContent measured;  // what the renderer should find
    };
    const Case cases[] = {
        {"a stroke across", stroke, 1, {0, 49, 240, 7, false, true}},
        {"a faded stroke", stroke, 0.3f, {0, 49, 240, 7, false, true}},
        {"an opaque gradient", gradient, 1, {0, 0, 240, 160, true, true}},
        {"a faded gradient", gradient, 0.5f, {0, 0, 240, 160, true, true}},
        {"nothing visible", [](int, int) { return 0u; }, 1, {0, 0, 0, 0, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint32_t> pixels[2];
        for (int whole = 0; whole < 2; ++whole) {
            OffscreenCanvas canvas(300, 240);
            ASSERT_TRUE(canvas.ok());
            auto picture = MakeSprite(240, 160, c.pixel);  // 38400 pixels: a large one
            if (whole) picture->content = {0, 0, 240, 160, false, true};
            Scene scene;
            AddImage(scene, nullptr, 0, 0, 150, 120, nullptr, {0.2f, 0.5f, 0.3f, 1});
            AddImage(scene, nullptr, 5, -3, 120, 80, picture, {1, 1, 1, c.alpha});  // 2 pixels a unit
            RenderScene(scene, canvas, 60);
            int w = 0, h = 0;
            ASSERT_TRUE(canvas.renderer().ReadPixels(pixels[whole], w, h));
            if (whole) continue;
            EXPECT_EQ(std::tie(picture->content.x, picture->content.y, picture->content.w, picture->content.h,
                               picture->content.opaque),
                      std::tie(c.measured.x, c.measured.y, c.measured.w, c.measured.h, c.measured.opaque));
            if (c.alpha == 1 && c.measured.h == 7) {
                // The picture's top left is at (40, 46): its stroke, rows 50 to 55, where it belongs.
                SdlRenderer& r = canvas.renderer();
                const uint32_t back = PixelAt(r, 10, 10);
                EXPECT_EQ(PixelAt(r, 40, 96), 0xf0c040ffu);
                EXPECT_EQ(PixelAt(r, 279, 101), 0xf0c040ffu);
                EXPECT_EQ(PixelAt(r, 100, 94), back);
                EXPECT_EQ(PixelAt(r, 100, 102), back);
                EXPECT_EQ(PixelAt(r, 39, 98), back);
            }
        }
        EXPECT_TRUE(pixels[0] == pixels[1]);
    }
}

// What lies wholly under a later picture's opaque rows is not drawn, and the screen is the same
// as when it is.
TEST(SdlRenderer, WhatAnOpaqueBandCoversIsNotDrawn) {
    InitVideo();
    auto pixel = [](int x, int y) {
        if (y < 20) return 0x2060c000u | uint32_t(y * 12);  // fading in
        if (y < 140) return uint32_t(x) << 24 | uint32_t(y) << 16 | 0x80ffu;
        return 0u;
    };
    auto checker = MakeSprite(8, 8, [](int x, int y) { return (x < 4) == (y < 4) ? 0xf0d020ffu : 0x403020ffu; });
    std::vector<uint32_t> pixels[2];
    uint64_t hidden[2] = {0, 0};
    for (int measured = 0; measured < 2; ++measured) {
        OffscreenCanvas canvas(300, 240);
        ASSERT_TRUE(canvas.ok());
        auto picture = MakeSprite(240, 160, pixel);
        picture->content = MeasureContent(static_cast<const uint8_t*>(picture->surface->pixels), 240, 160,
                                          picture->surface->pitch);
        EXPECT_EQ(std::tie(picture->content.bandY, picture->content.bandH), std::make_tuple(20, 120));
        if (!measured) picture->content.bandH = 0;  // nothing known to cover
        Scene scene;
        AddImage(scene, nullptr, 0, 0, 150, 120, checker, {1, 1, 1, 1}, Image::Type::Tiled);
        AddImage(scene, nullptr, 40, 0, 30, 30, nullptr, {0.9f, 0.1f, 0.1f, 1});  // wholly under the band
        AddImage(scene, nullptr, 5, -3, 120, 80, picture);
        RenderScene(scene, canvas, 60);
        int w = 0, h = 0;
        ASSERT_TRUE(canvas.renderer().ReadPixels(pixels[measured], w, h));
        hidden[measured] = canvas.renderer().stats().hiddenDraws;
    }
    EXPECT_EQ(hidden[0], 0u);
    EXPECT_GT(hidden[1], 10u) << "the tiles and the rect under the band";
    EXPECT_TRUE(pixels[0] == pixels[1]);
}

// A large picture drawn at another size is kept in pieces (its clear tiles left out, its opaque
// ones copied); on the canvas's own pixels and on a window's it draws what the whole picture
// blended draws, and what lies wholly under its opaque pieces is not drawn.
TEST(SdlRenderer, APictureInPiecesDrawsWhatTheWholeDraws) {
    InitVideo();
    // Clear on the left, opaque in the middle, alpha ramping up on the right.
    auto picture = MakeSprite(200, 120, [](int x, int y) -> uint32_t {
        if (x < 64) return 0;
        if (x < 136) return uint32_t(x) << 24 | uint32_t(y * 2) << 16 | 0x60ffu;
        return 0x30a0c000u | uint32_t((x - 136) * 4);
    });
    const Color back{0.2f, 0.5f, 0.3f, 1}, under{0.9f, 0.1f, 0.1f, 1};
    for (bool window : {false, true}) {
        SCOPED_TRACE(window ? "a window" : "a canvas");
        // The renderer's target and an identical one drawn with SDL's own calls.
        std::unique_ptr<OffscreenCanvas> canvases[2];
        std::unique_ptr<SdlWindow> windows[2];
        for (int i = 0; i < 2; ++i) {
            if (window) {
                WindowOptions o;
                o.width = 300, o.height = 240, o.headless = true;
                windows[i] = std::make_unique<SdlWindow>(o);
                ASSERT_TRUE(windows[i]->ok()) << windows[i]->error();
            } else {
                canvases[i] = std::make_unique<OffscreenCanvas>(300, 240);
                ASSERT_TRUE(canvases[i]->ok());
            }
        }
        SdlRenderer& tested = window ? windows[0]->renderer() : canvases[0]->renderer();
        SdlRenderer& reference = window ? windows[1]->renderer() : canvases[1]->renderer();
        Scene scene;
        AddImage(scene, nullptr, 0, 0, 150, 120, nullptr, back);
        AddImage(scene, nullptr, 8, -3, 10, 10, nullptr, under);  // wholly under the opaque middle
        AddImage(scene, nullptr, 5, -3, 120, 72, picture);        // 240 x 144 pixels: scaled by 1.2
        DrawList list;
        list.view = window ? windows[0]->MakeView(60) : canvases[0]->MakeView(60);
        BuildDrawList(scene, list);
        ASSERT_EQ(list.cmds.size(), 3u);
        tested.Render(list);
        EXPECT_EQ(tested.stats().cutPictures, 1u);
        list.clear.b = 0.001f;  // another clear colour, the same black: all drawn again, the pieces known
        tested.Render(list);
        EXPECT_EQ(tested.stats().cutPictures, 1u);
        EXPECT_EQ(tested.stats().hiddenDraws, 1u);

        SDL_Renderer* sdl = reference.sdl();
        auto pixels = [&](const CanvasRect& r) {
            const int l = int(std::floor(list.view.ToPixelX(r.cx - r.w / 2) + 0.5f));
            const int t = int(std::floor(list.view.ToPixelY(r.cy + r.h / 2) + 0.5f));
            const int rr = int(std::floor(list.view.ToPixelX(r.cx + r.w / 2) + 0.5f));
            const int b = int(std::floor(list.view.ToPixelY(r.cy - r.h / 2) + 0.5f));
            return SDL_Rect{l, t, rr - l, b - t};
        };
        SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
        SDL_RenderClear(sdl);
        SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
        for (size_t i = 0; i < 2; ++i) {
            const Color c = i ? under : back;
            const SDL_Rect r = pixels(list.cmds[i].rect);
            SDL_SetRenderDrawColor(sdl, Uint8(std::lround(c.r * 255)), Uint8(std::lround(c.g * 255)),
                                   Uint8(std::lround(c.b * 255)), 255);
            SDL_RenderFillRect(sdl, &r);
        }
        const SDL_Rect at = pixels(list.cmds[2].rect);
        ASSERT_EQ(at.w, 240);
        SDL_Surface* scaled = SDL_CreateRGBSurfaceWithFormat(0, at.w, at.h, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_Rect all{0, 0, 200, 120}, to{0, 0, at.w, at.h};
        SDL_SoftStretchLinear(picture->surface, &all, scaled, &to);
        SDL_Texture* whole = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, at.w, at.h);
        SDL_UpdateTexture(whole, nullptr, scaled->pixels, scaled->pitch);
        SDL_SetTextureBlendMode(whole, SDL_BLENDMODE_BLEND);
        SDL_RenderCopy(sdl, whole, nullptr, &at);
        std::vector<uint32_t> a, b;
        int w = 0, h = 0;
        ASSERT_TRUE(tested.ReadPixels(a, w, h));
        ASSERT_TRUE(reference.ReadPixels(b, w, h));
        SDL_DestroyTexture(whole);
        SDL_FreeSurface(scaled);
        size_t differ = 0;
        for (size_t i = 0; i < a.size(); ++i) differ += a[i] != b[i];
        EXPECT_EQ(differ, 0u);
    }
}

// A large picture that can be read again lets its pixels go once baked; needed again (another
// size) it is read once more and kept from then on, and draws as a picture never let go.
TEST(SdlRenderer, ALargePictureLetsItsPixelsGoOnceBaked) {
    InitVideo();
    auto pixel = [](int x, int y) { return uint32_t(x) << 24 | uint32_t(y) << 16 | (x % 7 ? 0x40ffu : 0x4000u); };
    auto kept = MakeSprite(300, 240, pixel);
    auto letGo = MakeSprite(300, 240, pixel);
    int reads = 0;
    letGo->reload = [&] {
        ++reads;
        return SDL_DuplicateSurface(kept->surface);
    };
    OffscreenCanvas canvases[2] = {OffscreenCanvas(300, 240), OffscreenCanvas(300, 240)};
    Scene scenes[2];
    Image* pictures[2];
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(canvases[i].ok());
        AddImage(scenes[i], nullptr, 0, 0, 150, 120, nullptr, {0.2f, 0.5f, 0.3f, 1});
        pictures[i] = AddImage(scenes[i], nullptr, 4, -2, 125, 100, i ? letGo : kept);
    }
    struct Step {
        float height;
        bool held;  // the pixels in memory after the frame
        int reads;
    } steps[] = {{100, false, 0}, {96, true, 1}, {100, true, 1}, {90, true, 1}};
    for (const Step& step : steps) {
        std::vector<uint32_t> pixels[2];
        for (int i = 0; i < 2; ++i) {
            pictures[i]->object()->SetSize({step.height * 1.25f, step.height});
            RenderScene(scenes[i], canvases[i], 60);
            int w = 0, h = 0;
            ASSERT_TRUE(canvases[i].renderer().ReadPixels(pixels[i], w, h));
        }
        EXPECT_TRUE(pixels[0] == pixels[1]) << step.height;
        EXPECT_EQ(letGo->surface != nullptr, step.held) << step.height;
        EXPECT_EQ(reads, step.reads) << step.height;
        EXPECT_NE(kept->surface, nullptr) << "a picture that cannot be read again keeps its pixels";
    }
}
