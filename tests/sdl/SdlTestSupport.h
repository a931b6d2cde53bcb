/*
 * Lets a test draw a scene without a window and judge the result by its pixels. InitVideo comes
 * first; then MakeFont and MakeSprite supply resources, Add and AddImage place them in a Scene,
 * and RenderScene turns that scene into a draw list and renders it on an offscreen canvas.
 * MatchesGolden reads the pixels back from the same renderer, so it has to follow the render it
 * judges. The only state kept between calls is the one-time video start and the two id counters.
 */
#pragma once
// Shared helpers of the SDL backend's tests: video init, the fixed fonts, pictures made in code,
// scene building and golden-image comparison.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Resources.h"
#include "platform/render/DrawList.h"
#include "platform/scene/Graphics.h"
#include "platform/scene/SceneObject.h"
#include "platform/sdl/SdlRenderer.h"

namespace sdltest {

// SDL reads the driver names when a subsystem starts, so they are set before the init. The last
// argument 0 keeps a value already in the environment, which lets a caller choose another driver.
// The static makes the init run once, however many tests call this.
inline void InitVideo() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    static const bool ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    (void)ok;
}

// Tries to open the file for reading, so one that is there but cannot be read counts as missing.
inline bool Exists(const std::string& file) {
    if (std::FILE* f = std::fopen(file.c_str(), "rb")) {
        std::fclose(f);
        return true;
    }
    return false;
}

// The game's fixed fonts: its own copy under assets/Fonts, else the same face from the system.
// "" when neither is there.
inline std::string FontFile(const std::string& name) {
    // The source folder is fixed at build time, so the tests can run from any working directory.
    std::string own = std::string(VELMORA_SOURCE_DIR) + "/assets/Fonts/" + name + ".ttf";
    if (Exists(own)) return own;
    // Only these two names have a system fallback; any other name must be found under
    // assets/Fonts.
    std::string system = name == "Rambla-Bold"      ? "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf"
                         : name == "Digital-7MonoA" ? "/usr/share/fonts/truetype/dseg/DSEG14Classic-Bold.ttf"
                                                    : "";
    return !system.empty() && Exists(system) ? system : "";
}

// Returns nullptr when no font file is found; the test passes the result to SDLTEST_NEED_FONT
// before using it.
inline std::shared_ptr<Font> MakeFont(const std::string& name) {
    std::string file = FontFile(name);
    if (file.empty()) return nullptr;
    auto f = std::make_shared<Font>();
    f->path = file;
    // Counts on across calls, so asking twice for one name gives two fonts with different ids.
    // Sprites have their own counter with the same start, so ids are unique only within each kind.
    static uint32_t nextId = 0x40000000;
    f->id = nextId++;
    return f;
}

// A macro because GTEST_SKIP returns from the function it stands in: use it in the test body, as
// in a helper it would leave only the helper.
#define SDLTEST_NEED_FONT(font) \
    if (!(font)) GTEST_SKIP() << "the game's fonts are not installed"

// A picture made in code: pixel(x, y) gives 0xRRGGBBAA, y down.
inline std::shared_ptr<Sprite> MakeSprite(int w, int h, const std::function<uint32_t(int, int)>& pixel,
                                          SliceBorder border = {}) {
    auto s = std::make_shared<Sprite>();
    s->surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    auto* bytes = static_cast<uint8_t*>(s->surface->pixels);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t p = pixel(x, y);
            // Rows are stepped by the surface's pitch, which may be more than w * 4.
            uint8_t* d = bytes + y * s->surface->pitch + x * 4;
            // RGBA32 means the bytes R, G, B, A in memory on any machine, so they are written one
            // by one: 0xFF8000FF becomes 255, 128, 0, 255.
            d[0] = p >> 24, d[1] = (p >> 16) & 255, d[2] = (p >> 8) & 255, d[3] = p & 255;
        }
    static uint32_t nextId = 0x40000000;
    s->id = nextId++;
    s->width = w;
    s->height = h;
    s->border = border;
    s->path = "test/" + std::to_string(s->id);
    return s;
}

// An object of the scene at a local position and size, under `parent` (a root when nullptr).
inline SceneObject* Add(Scene& scene, SceneObject* parent, float x, float y, float w, float h) {
    SceneObject* o = scene.Create("o");
    // Attached before it is placed, so the position set next is relative to the parent.
    if (parent) o->AttachTo(parent, Keep::Local);
    o->SetLocalPosition({x, y, 0});
    o->SetSize({w, h});
    return o;
}

inline Image* AddImage(Scene& scene, SceneObject* parent, float x, float y, float w, float h,
                       std::shared_ptr<Sprite> sprite, Color color = {1, 1, 1, 1},
                       Image::Type type = Image::Type::Simple) {
    Image* img = Add(scene, parent, x, y, w, h)->Add<Image>();
    img->SetSprite(std::move(sprite));
    img->SetColor(color);
    img->SetType(type);
    return img;
}

// Builds the scene's draw list for a canvas and renders it.
inline void RenderScene(const Scene& scene, OffscreenCanvas& canvas, float halfHeight, Color clear = {0, 0, 0, 1}) {
    // The list lives for this one call, so a later change to the scene shows only after another
    // RenderScene.
    DrawList list;
    list.view = canvas.MakeView(halfHeight);
    list.clear = clear;
    BuildDrawList(scene, list);
    canvas.renderer().Render(list);
}

// The surface borrows the pixels without copying them: `px` must hold w * h entries and be neither
// resized nor destroyed before the surface is freed. Freeing the surface leaves `px` alone.
inline SDL_Surface* PixelsToSurface(std::vector<uint32_t>& px, int w, int h) {
    return SDL_CreateRGBSurfaceWithFormatFrom(px.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
}

// Compares the canvas with tests/golden/NAME.png: at most 2 % of the pixels may differ by more
// than 16 in a channel. On a mismatch NAME.actual.png and NAME.expected.png are written to the
// working directory. A missing golden is written when VELMORA_UPDATE_GOLDEN=1.
inline ::testing::AssertionResult MatchesGolden(const std::string& name, SdlRenderer& renderer) {
    std::vector<uint32_t> actual;
    int w = 0, h = 0;
    if (!renderer.ReadPixels(actual, w, h)) return ::testing::AssertionFailure() << "cannot read the pixels";
    const std::string golden = std::string(VELMORA_SOURCE_DIR) + "/tests/golden/" + name + ".png";
    auto writeActual = [&](const std::string& file) {
        SDL_Surface* s = PixelsToSurface(actual, w, h);
        IMG_SavePNG(s, file.c_str());
        SDL_FreeSurface(s);
    };
    SDL_Surface* loaded = IMG_Load(golden.c_str());
    if (!loaded) {
        // Reached only when the golden could not be loaded, so an existing picture is not
        // overwritten; delete it first to renew it.
        const char* update = std::getenv("VELMORA_UPDATE_GOLDEN");
        if (update && std::string(update) == "1") {
            writeActual(golden);
            return ::testing::AssertionSuccess() << "wrote " << golden;
        }
        writeActual(name + ".actual.png");
        return ::testing::AssertionFailure()
               << "no golden image " << golden << " (run with VELMORA_UPDATE_GOLDEN=1 to write it; "
               << "this run's picture is " << name << ".actual.png)";
    }
    // Brings the PNG, whatever its own format, to the byte order of the pixels read back.
    SDL_Surface* expected = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    // The loop below uses one width and height for both pictures, so they must agree.
    if (expected->w != w || expected->h != h) {
        SDL_FreeSurface(expected);
        writeActual(name + ".actual.png");
        return ::testing::AssertionFailure() << name << ": size " << w << "x" << h << " differs from the golden's";
    }
    // `differing` decides the result; `worst` only serves the message.
    int differing = 0, worst = 0;
    for (int y = 0; y < h; ++y) {
        const auto* e = static_cast<const uint8_t*>(expected->pixels) + y * expected->pitch;
        // The pixels read back are packed with no padding, so a row is w entries, unlike the
        // surface's pitch.
        const auto* a = reinterpret_cast<const uint8_t*>(actual.data() + static_cast<size_t>(y) * w);
        for (int i = 0; i < w * 4; i += 4) {
            int d = 0;
            // A pixel counts once, by its largest channel difference, alpha included: differences
            // of 3, 17, 0 and 0 give 17 and count, while a largest of 16 does not.
            for (int c = 0; c < 4; ++c) d = std::max(d, std::abs(int(e[i + c]) - int(a[i + c])));
            worst = std::max(worst, d);
            if (d > 16) ++differing;
        }
    }
    // On a 100 by 100 canvas 200 differing pixels are exactly 0.02 and pass; 201 fail.
    const double share = double(differing) / (double(w) * h);
    if (share <= 0.02) {
        SDL_FreeSurface(expected);
        return ::testing::AssertionSuccess();
    }
    writeActual(name + ".actual.png");
    IMG_SavePNG(expected, (name + ".expected.png").c_str());
    SDL_FreeSurface(expected);
    return ::testing::AssertionFailure() << name << ": " << differing << " pixels (" << share * 100
                                         << " %) differ by more than 16 (worst " << worst << "); see " << name
                                         << ".actual.png and " << name << ".expected.png in the working directory";
}

}  // namespace sdltest
