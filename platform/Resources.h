#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct SDL_Surface;

// Nine-slice borders in pixels of the picture.
struct SliceBorder {
    float left = 0, bottom = 0, right = 0, top = 0;
    bool Any() const { return left > 0 || bottom > 0 || right > 0 || top > 0; }
};

// What a picture's pixels hold: the box outside which every pixel is fully transparent (w and h
// 0 when all are), whether every pixel is fully opaque, and the longest band of rows every pixel
// of which is (bandH 0: none, the first when several are as long); `known` once measured.
struct PictureContent {
    int x = 0, y = 0, w = 0, h = 0;
    bool opaque = false, known = false;
    int bandY = 0, bandH = 0;
};
// Measures RGBA32 pixels (alpha the fourth byte of each), rows `pitch` bytes apart.
PictureContent MeasureContent(const uint8_t* rgba, int width, int height, int pitch);

// A picture loaded by path. Its pixels (owned) come from Surface(); renderers make textures of
// it on demand and key them by `id`. A loader may know the size before the pixels: it then sets
// `decode`, which Surface() calls once, on first use; and `waiting` when the pixels' file may not
// have arrived yet (Surface() is null until it has). One that can read the pixels again sets
// `reload`: a renderer that has what it draws of a large picture may then let its pixels go.
struct Sprite {
    std::string path;
    int width = 0, height = 0;
    SliceBorder border;
    uint32_t id = 0;
    mutable SDL_Surface* surface = nullptr;
    mutable std::function<SDL_Surface*()> decode;
    std::function<SDL_Surface*()> reload;
    std::function<bool()> waiting;
    mutable PictureContent content;  // measured by whoever needs it first, or known ahead
    // The pixels are still to come: drawing it now would leave it out.
    bool Pending() const { return !surface && decode && waiting && waiting(); }
    SDL_Surface* Surface() const {
        if (!surface && decode && !Pending()) {
            auto d = std::move(decode);
            decode = nullptr;
            surface = d();
        }
        return surface;
    }
    // Frees the pixels when they can be read again (the next Surface() reads them); false if not.
    bool Release() const;
    ~Sprite();
};

// A fresh id for a sprite, font or clip, unique in the process (renderers key textures by it).
uint32_t NextResourceId();

struct Font {
    std::string path;  // file on disk
    uint32_t id = 0;
};

struct Sound {
    std::string path;  // logical path
    std::string file;  // file on disk; the audio backend decodes it on first play
    uint32_t id = 0;
};

// Loads the game's resources by logical path ("Images/bt_spin", "Fonts/Rambla-Bold", "Sounds/win").
// A path that names nothing yields nullptr and one warning in the debug log.
class Resources {
public:
    virtual ~Resources() = default;
    virtual std::shared_ptr<Sprite> LoadSprite(const std::string& path) = 0;
    virtual std::shared_ptr<Font> LoadFont(const std::string& path) = 0;
    virtual std::shared_ptr<Sound> LoadClip(const std::string& path) = 0;
};
