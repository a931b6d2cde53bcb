#pragma once
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/render/DrawList.h"
#include "platform/sdl/SdlText.h"

// Draws a DrawList with an SDL_Renderer (a window's, or a software renderer on a surface).
// Textures are made on first use: pictures keyed by Sprite::id, text runs by (font, text).
// Text layouts are kept per Text component while its content, size and rect stay the same, so a
// steady frame allocates nothing. Entries unused for a while are dropped.
class SdlRenderer : public Renderer {
public:
    explicit SdlRenderer(SDL_Renderer* renderer);  // not owned; must outlive this object
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    void Render(const DrawList& list) override;

    // The renderer's current pixels as RGBA bytes (SDL_PIXELFORMAT_RGBA32), row by row.
    bool ReadPixels(std::vector<uint32_t>& rgba, int& w, int& h);
    // Writes the renderer's current pixels to a picture file: JPEG for .jpg/.jpeg, else PNG.
    bool SaveScreenshot(const std::string& path);

    SDL_Renderer* sdl() const { return renderer_; }
    // Drops every texture and layout (they are made again on demand).
    void ClearCaches();

    struct Stats {
        uint64_t frames = 0;
        uint64_t spriteTextures = 0;  // textures made from pictures
        uint64_t runTextures = 0;     // text runs rasterised
        uint64_t layouts = 0;         // text layouts computed
        uint64_t partialFrames = 0;   // frames that redrew only their changed area
        uint64_t skippedFrames = 0;   // frames with nothing changed on screen
        uint64_t composites = 0;      // damaged areas copied from a kept look over the backdrop
        uint64_t hiddenDraws = 0;     // pictures, tiles and rects wholly under a later opaque picture
        uint64_t cutPictures = 0;     // baked pictures kept in pieces
    };
    const Stats& stats() const { return stats_; }
    // What the last frame changed on screen, in output pixels: nullptr when it was drawn in full
    // (or the target does not keep its pixels), else the damaged rects (none: nothing changed).
    const std::vector<SDL_Rect>* LastDamage() const { return lastFull_ ? nullptr : &damage_; }
    // The layout the last frame used for `text`, or nullptr.
    const TextLayout* CachedLayout(const Text* text) const;

private:
    // A large baked picture much of which is clear or opaque is kept in pieces: runs of 16-pixel
    // tiles that are all opaque (copied, not blended) or partly clear (blended); the clear ones are
    // neither kept nor drawn. The same pixels on screen from fewer kept and fewer blended.
    struct Piece {
        SDL_Texture* tex = nullptr;
        SDL_Rect at{0, 0, 0, 0};  // within the picture's rect on screen
        bool opaque = false;
    };
    // The pixel format of the target: an opaque piece of a picture with its colour baked in is
    // kept in it, so that its copy is a plain copy of rows.
    uint32_t targetFormat_ = SDL_PIXELFORMAT_RGBA32;
    struct SpriteTex {
        SDL_Texture* tex = nullptr;
        uint64_t used = 0;
        std::vector<Piece> pieces;  // when not empty, in place of `tex`
    };
    static void Destroy(SpriteTex& t);
    struct RunKey {
        TTF_Font* font;
        std::string text;
    };
    struct RunKeyView {
        TTF_Font* font;
        std::string_view text;
    };
    struct RunHash {
        using is_transparent = void;
        size_t operator()(const RunKey& k) const { return Hash(k.font, k.text); }
        size_t operator()(const RunKeyView& k) const { return Hash(k.font, k.text); }
        static size_t Hash(TTF_Font* f, std::string_view t);
    };
    struct RunEq {
        using is_transparent = void;
        template <class A, class B>
        bool operator()(const A& a, const B& b) const {
            return a.font == b.font && std::string_view(a.text) == std::string_view(b.text);
        }
    };
    struct RunTex {
        SDL_Texture* tex = nullptr;  // white text; nullptr when it could not be rasterised
        int w = 0, h = 0;
        uint64_t used = 0;
    };
    struct LayoutEntry {
        // What the layout was made from.
        std::string fontFile, text;
        int fontSize = 0, bestFitMin = 0, bestFitMax = 0;
        bool bestFit = false, richText = false;
        Align alignment = Align::UpperLeft;
        float lineSpacing = 0, w = 0, h = 0, ppu = 0, sx = 0, sy = 0;
        TextLayout layout;
        uint64_t used = 0;
    };

    // A picture drawn at a pixel size other than its own is composed once at that size (scaled,
    // sliced or tiled) and then copied 1:1, which the software renderer does many times faster.
    struct BakeKey {
        uint32_t sprite;
        int kind, w, h;
        uint32_t tint;  // colour baked into large pictures (5 bits a channel), else all ones
        bool operator==(const BakeKey&) const = default;
    };
    struct BakeHash {
        size_t operator()(const BakeKey& k) const {
            // Mixed in 64 bits whatever size_t is (the browser's is 32).
            const uint64_t h = (static_cast<uint64_t>(k.sprite) * 0x9E3779B97F4A7C15ull) ^
                               (static_cast<uint64_t>(k.kind) << 56) ^ (static_cast<uint64_t>(k.w) << 28) ^
                               static_cast<uint64_t>(k.h) ^ (static_cast<uint64_t>(k.tint) << 13);
            return static_cast<size_t>(h ^ (h >> 32));
        }
    };
    // Returns the texture and whether the command's colour is already in it.
    // `area`: the pixels the picture covers on screen (of the whole, for a tile), which decides
    // whether its colour is baked in.
    // The picture composed at `dst`'s size (and colour, for a large one). With `part`, a picture
    // drawn as it is may come trimmed to its visible pixels: `part` is then the rect of `dst`
    // the texture covers (empty: nothing to draw).
    // With `pieces`, a large picture may come in pieces instead (the texture is then null).
    SDL_Texture* Baked(const DrawCmd& cmd, const SDL_Rect& dst, bool& tinted, int64_t area, SDL_Rect* part = nullptr,
                       const std::vector<Piece>** pieces = nullptr);
    // The pieces of a composed picture (RGBA32, placed at `at` in the picture's rect), or none
    // when it is not worth cutting.
    std::vector<Piece> Cut(const SDL_Surface* picture, SDL_Point at, bool tinted);
    // The bake DrawImage would take for `cmd` at `r`, when it is made already and in pieces.
    const std::vector<Piece>* PiecesOf(const DrawCmd& cmd, const SDL_Rect& r) const;
    void DrawPieces(const DrawCmd& cmd, const SDL_Rect& r, bool tinted, const std::vector<Piece>& pieces);
    // Where a picture is baked: the memory of a new streaming texture when the target keeps
    // its pixels (software), else a surface; Finish makes it the texture (null when not `ok`).
    struct Canvas {
        SDL_Texture* target = nullptr;
        SDL_Surface* surf = nullptr;
    };
    Canvas NewCanvas(int w, int h);
    // The large pictures whose pixels were let go once baked (Sprite::Release): one needed again
    // (another size or colour) keeps them from then on.
    std::unordered_set<uint32_t> released_;
    void LetGo(const Sprite& sp);
    SDL_Texture* Finish(Canvas& canvas, bool ok, bool opaque);
    // Fills all of `out` (RGBA32); with `from`, a picture drawn as it is, from that rect of it.
    bool Compose(const DrawCmd& cmd, SDL_Surface* out, const SDL_Rect* from = nullptr);
    void DrawImage(const DrawCmd& cmd);
    bool DrawTiles(const DrawCmd& cmd, const SDL_Rect& r);  // false: drawn as one composed picture
    bool Visible(const SDL_Rect& r) const;
    // What each command of the last frame covered, to redraw only what changed.
    // What draws nothing has no area and no look.
    struct Drawn {
        DrawCmd::Kind kind;
        SDL_Rect rect;   // on screen, clipped
        SDL_Rect whole;  // on screen, before the clip
        const void* what;
        uint64_t look;  // colour, picture and text content
        size_t index;   // of its command in the list (clip commands have no record)
        const SceneObject* source;
        uint32_t part;  // its place among the consecutive commands of its source
    };
    void Record(const DrawList& list, std::vector<Drawn>& out);
    // Fills `damage` from the last frame's records and this one's, and sets firstChanged_.
    void Damage(std::vector<SDL_Rect>& damage);
    // The same command of the same object (its look aside), and an order of them.
    static bool SameSource(const Drawn& a, const Drawn& b);
    static bool SourceBefore(const Drawn& a, const Drawn& b);
    std::vector<uint32_t> bySource_;  // the last frame's records in the order of SourceBefore
    std::vector<uint8_t> matched_;    // the last frame's records found again this frame
    // Draws the commands [from, to) of `list` (the clips of those before applied all the same).
    void DrawPass(const DrawList& list, const SDL_Rect* area, size_t from = 0, size_t to = SIZE_MAX);
    // The pixels of a damaged area after the commands below its first change, kept so that the
    // next frame changing the same commands there starts from them instead of drawing again
    // what lies under (a pulsing glow over the background and its button).
    struct Backdrop {
        SDL_Rect rect{0, 0, 0, 0};
        size_t below = 0;  // the commands it holds: [0, below)
        bool valid = false;
        SDL_Texture* tex = nullptr;
        int texW = 0, texH = 0;
        uint32_t format = SDL_PIXELFORMAT_ARGB8888;
        std::vector<uint32_t> pixels;
    };
    Backdrop backdrop_;
    // What the damaged area looked like over the backdrop for a set of commands above it seen
    // twice: a pulse going through the same few looks again copies them instead of blending.
    struct Composite {
        std::vector<Drawn> above;  // the records of the commands over the backdrop
        SDL_Texture* tex = nullptr;
        uint64_t used = 0;
    };
    static constexpr size_t kComposites = 16;
    std::vector<Composite> composites_;
    uint64_t seen_[kComposites] = {};  // hashes of the last sets drawn without a composite
    size_t seenNext_ = 0;
    void DropComposites();
    // Copies the composite of the commands above the backdrop when one is kept; else draws
    // them and keeps the result once the same set comes a second time.
    void DrawAbove(const DrawList& list, const SDL_Rect& d);
    size_t firstChanged_ = 0;       // the index of the first command of this frame that differs from the last
    size_t coverLimit_ = SIZE_MAX;  // covers of commands from here on hide nothing (see Hidden)
    // Draws damaged area `d` from the backdrop (making it first when it is not the one kept);
    // false when there is nothing below the change to keep.
    bool DrawOverBackdrop(const DrawList& list, const SDL_Rect& d);
    std::vector<SDL_Rect> damage_ = std::vector<SDL_Rect>(4);
    std::vector<Drawn> drawn_, drawing_;
    View drawnView_;
    Color drawnClear_;
    bool partial_ = false;  // the target keeps its pixels between frames (software renderer)
    // A GPU target scales, slices, tiles and colours pictures as it draws them: nothing is baked.
    bool gpuScales_ = false;
    bool DrawSlicedOnGpu(const DrawCmd& cmd, const SDL_Rect& r);  // false: baked after all
    bool lastFull_ = true;
    SDL_Texture* SpriteTexture(const Sprite& sprite);
    const RunTex* Run(TTF_Font* font, std::string_view text);
    const TextLayout& LayoutFor(const DrawCmd& cmd, float ppu);
    void DrawRect(const DrawCmd& cmd);
    void DrawText(const DrawCmd& cmd);
    void DrawTextPass(const TextLayout& layout, float left, float top, Color color, bool useRunColors);
    void SetClip(const SDL_Rect* r);
    SDL_Rect ToPixels(const CanvasRect& r) const;
    void Evict();

    SDL_Renderer* renderer_;
    View view_;
    std::unordered_map<uint32_t, SpriteTex> sprites_;
    std::unordered_map<BakeKey, SpriteTex, BakeHash> baked_;
    std::unordered_map<RunKey, RunTex, RunHash, RunEq> runs_;
    std::unordered_map<const Text*, LayoutEntry> layouts_;
    std::vector<SDL_Rect> clips_;  // pixel clip rects pushed by masks
    // The screen rects later pictures of a pass cover with opaque pixels (the band of opaque rows
    // of a picture drawn as it is), with their command's index: what lies wholly under one is
    // not drawn (the background pattern under the machine's frame).
    struct Cover {
        size_t index;
        SDL_Rect rect;
    };
    std::vector<Cover> covers_;
    std::vector<SDL_Rect> coverClips_;  // FindCovers' own clip stack
    size_t current_ = 0;                // the index of the command being drawn
    void FindCovers(const DrawList& list, const SDL_Rect* area);
    // Applies a mask's push or pop to `clips` (never popping below `base`); false for any other command.
    bool ClipStep(const DrawCmd& cmd, std::vector<SDL_Rect>& clips, size_t base) const;
    bool Hidden(const SDL_Rect& r);  // under a cover of a later command (within the clip)
    bool clipEmpty_ = false;         // the current clip has no area: draw nothing
    Stats stats_;
    TextLayouter layouter_;
};

// A software renderer drawing onto its own RGBA surface: screenshots, tools and tests without a
// window.
class OffscreenCanvas {
public:
    OffscreenCanvas(int width, int height);
    ~OffscreenCanvas();
    OffscreenCanvas(const OffscreenCanvas&) = delete;
    OffscreenCanvas& operator=(const OffscreenCanvas&) = delete;
    bool ok() const { return renderer_ != nullptr; }
    SdlRenderer& renderer() { return *renderer_; }
    SDL_Surface* surface() const { return surface_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // A view of this canvas's pixel size showing `halfHeight` canvas units above the centre.
    View MakeView(float halfHeight) const;

private:
    int width_, height_;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    SdlRenderer* renderer_ = nullptr;
};
