#include "platform/sdl/SdlRenderer.h"

#include "platform/Files.h"
#include "platform/ImageApi.h"
#include "platform/Picture.h"
#include "platform/sdl/TtfApi.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>

namespace {
constexpr uint64_t kEvictEvery = 256;  // frames between sweeps of the caches
constexpr uint64_t kKeepUnused = 600;  // frames an unused texture or layout is kept

Uint8 ToByte(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
int Round(float v) { return static_cast<int>(std::floor(v + 0.5f)); }

// A colour channel in the 32 steps large pictures carry their colour in (see Baked).
uint32_t Steps31(float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 31.0f)); }

// Drawn at its own size and not tiled: its pixels land on the screen as they are (flipped, perhaps).
bool AsItIs(const DrawCmd& cmd, const SDL_Rect& r) {
    return cmd.kind != DrawCmd::Kind::Tiled && r.w == cmd.sprite->width && r.h == cmd.sprite->height;
}

void Modulate(SDL_Texture* tex, Color c) {
    SDL_SetTextureColorMod(tex, ToByte(c.r), ToByte(c.g), ToByte(c.b));
    SDL_SetTextureAlphaMod(tex, ToByte(c.a));
}

// A rect in pixels from float edges, rounded so that neighbours share their edges.
SDL_Rect Edges(float x0, float y0, float x1, float y1) {
    int l = Round(x0), t = Round(y0), r = Round(x1), b = Round(y1);
    return {l, t, r - l, b - t};
}
}  // namespace

size_t SdlRenderer::RunHash::Hash(TTF_Font* f, std::string_view t) {
    return std::hash<std::string_view>()(t) ^ (std::hash<const void*>()(f) * 0x9E3779B97F4A7C15ull);
}

SdlRenderer::SdlRenderer(SDL_Renderer* renderer) : renderer_(renderer) {
    clips_.reserve(16);
    drawn_.reserve(256);
    drawing_.reserve(256);
    bySource_.reserve(256);
    matched_.reserve(256);
    SDL_RendererInfo info;
    // Only a software target is sure to keep last frame's pixels; a GPU one redraws everything.
    const bool info_ok = SDL_GetRendererInfo(renderer_, &info) == 0;
    partial_ = info_ok && (info.flags & SDL_RENDERER_SOFTWARE) && SDL_GetRenderTarget(renderer_) == nullptr;
    gpuScales_ = info_ok && !(info.flags & SDL_RENDERER_SOFTWARE) && (info.flags & SDL_RENDERER_ACCELERATED);
    if (partial_)
        if (SDL_Window* w = SDL_RenderGetWindow(renderer_))
            if (SDL_Surface* screen = SDL_GetWindowSurface(w); screen && screen->format->BytesPerPixel == 4)
                targetFormat_ = screen->format->format;
}

void SdlRenderer::Record(const DrawList& list, std::vector<Drawn>& out) {
    out.clear();
    std::vector<SDL_Rect>& stack = clips_;
    stack.clear();
    auto b = [](float v) { return static_cast<uint64_t>(ToByte(v)); };
    for (size_t index = 0; index < list.cmds.size(); ++index) {
        const DrawCmd& cmd = list.cmds[index];
        SDL_Rect r = ToPixels(cmd.rect);
        if (cmd.kind == DrawCmd::Kind::ClipPush) {
            SDL_Rect inner{0, 0, 0, 0};
            if (!stack.empty()) r = SDL_IntersectRect(&r, &stack.back(), &inner) ? inner : SDL_Rect{0, 0, 0, 0};
            stack.push_back(r);
            continue;
        }
        if (cmd.kind == DrawCmd::Kind::ClipPop) {
            if (!stack.empty()) stack.pop_back();
            continue;
        }
        const void* what = cmd.sprite;
        bool seen = b(cmd.color.a) > 0;
        if (cmd.kind == DrawCmd::Kind::Text) {
            what = cmd.text;
            seen = (seen || (cmd.outline && b(cmd.outlineColor.a) > 0)) && cmd.text->font() &&
                   !cmd.text->text().empty();
            r.x -= 4;
            r.y -= 4;
            r.w += 8;
            r.h += 8;  // outlines and glyphs may reach past the box
        }
        // Its part among the commands of its object (an outlined picture has five).
        const uint32_t part = !out.empty() && out.back().source == cmd.source ? out.back().part + 1 : 0;
        // What draws nothing (hidden by a mask, or invisible) stays in the record with no area and
        // no look, so scrolling under a mask or fading out keeps the list's shape and only the
        // visible change counts.
        SDL_Rect vis{0, 0, 0, 0};
        if (stack.empty()) vis = r;
        else if (!SDL_IntersectRect(&r, &stack.back(), &vis)) vis = {0, 0, 0, 0};
        if (!seen || vis.w <= 0 || vis.h <= 0) {
            out.push_back({cmd.kind, {0, 0, 0, 0}, {0, 0, 0, 0}, what, 0, index, cmd.source, part});
            continue;
        }
        uint64_t look = b(cmd.color.r) | b(cmd.color.g) << 8 | b(cmd.color.b) << 16 | b(cmd.color.a) << 24;
        // The scale flips a picture and sizes its tiles and borders within the same rect.
        uint32_t sx, sy;
        std::memcpy(&sx, &cmd.scale.x, sizeof sx);
        std::memcpy(&sy, &cmd.scale.y, sizeof sy);
        look ^= (static_cast<uint64_t>(sx) * 0x9E3779B1u ^ static_cast<uint64_t>(sy)) << 32;
        if (cmd.kind == DrawCmd::Kind::Text) {
            look ^= std::hash<std::string>()(cmd.text->text()) * 31 + static_cast<uint64_t>(cmd.text->fontSize());
            if (cmd.outline) look ^= (b(cmd.outlineColor.a) << 40) | (b(cmd.outlineColor.r) << 48);
        }
        out.push_back({cmd.kind, vis, r, what, look, index, cmd.source, part});
    }
    stack.clear();
}

namespace {
// The rects a frame changed, a few of them: a pulsing button far from the spinning reels does not
// drag the whole screen in.
void AddDamage(std::vector<SDL_Rect>& damage, SDL_Rect r) {
    auto area = [](const SDL_Rect& x) { return static_cast<int64_t>(x.w) * x.h; };
    if (r.w <= 0 || r.h <= 0) return;
    for (;;) {
        bool merged = false;
        for (size_t i = 0; i < damage.size(); ++i) {
            SDL_Rect u;
            SDL_UnionRect(&damage[i], &r, &u);
            // Join rects that overlap or would cost little more as one.
            if (SDL_HasIntersection(&damage[i], &r) || area(u) <= (area(damage[i]) + area(r)) * 5 / 4) {
                r = u;
                damage.erase(damage.begin() + static_cast<ptrdiff_t>(i));
                merged = true;
                break;
            }
        }
        if (!merged) break;
    }
    if (damage.size() == damage.capacity()) {  // full: fold into the first
        SDL_UnionRect(&damage[0], &r, &damage[0]);
        return;
    }
    damage.push_back(r);
}
}  // namespace

bool SdlRenderer::SameSource(const Drawn& a, const Drawn& b) {
    return a.source == b.source && a.part == b.part && a.kind == b.kind && a.what == b.what;
}

bool SdlRenderer::SourceBefore(const Drawn& a, const Drawn& b) {
    const std::less<const void*> before;
    if (a.source != b.source) return before(a.source, b.source);
    if (a.part != b.part) return a.part < b.part;
    if (a.kind != b.kind) return a.kind < b.kind;
    return before(a.what, b.what);
}

void SdlRenderer::Damage(std::vector<SDL_Rect>& damage) {
    // The areas holding everything that moved, appeared, vanished or changed its look.
    damage.clear();
    // The whole rect counts as well: a clip may show the same area of a picture that moved.
    auto changed = [](const Drawn& a, const Drawn& b) {
        return a.look != b.look || !SDL_RectEquals(&a.rect, &b.rect) || !SDL_RectEquals(&a.whole, &b.whole);
    };
    // The commands before the first difference draw as they did (the kept pixels under a change
    // stay good while it lies above them).
    const size_t n = std::min(drawn_.size(), drawing_.size());
    size_t same = 0;
    while (same < n && SameSource(drawn_[same], drawing_[same]) && drawn_[same].index == drawing_[same].index &&
           !changed(drawn_[same], drawing_[same]))
        ++same;
    firstChanged_ = same < drawing_.size() ? drawing_[same].index
                    : same < drawn_.size() ? drawn_[same].index
                                           : SIZE_MAX;
    if (drawn_.size() == drawing_.size() &&
        std::equal(drawn_.begin() + same, drawn_.end(), drawing_.begin() + same, SameSource)) {
        // The same commands in the same order: compared one by one.
        for (size_t i = same; i < drawing_.size(); ++i)
            if (changed(drawn_[i], drawing_[i])) {
                AddDamage(damage, drawn_[i].rect);
                AddDamage(damage, drawing_[i].rect);
            }
        return;
    }
    // The list changed its shape: each command is found in the last frame by its object. What
    // came, went or changed counts, and so does a command drawn now after one it was before (the
    // later of each such pair is counted, so every place the two overlap is redrawn).
    bySource_.clear();
    for (size_t i = 0; i < drawn_.size(); ++i) bySource_.push_back(static_cast<uint32_t>(i));
    std::sort(bySource_.begin(), bySource_.end(),
              [this](uint32_t x, uint32_t y) { return SourceBefore(drawn_[x], drawn_[y]); });
    matched_.assign(drawn_.size(), 0);
    size_t latest = 0;  // the last frame's place of the latest command matched, plus one
    for (const Drawn& b : drawing_) {
        auto it = std::lower_bound(bySource_.begin(), bySource_.end(), b,
                                   [this](uint32_t x, const Drawn& y) { return SourceBefore(drawn_[x], y); });
        // Found once, and not taken already (a source seen twice counts as new).
        if (it == bySource_.end() || !SameSource(drawn_[*it], b) ||
            (it + 1 != bySource_.end() && SameSource(drawn_[*(it + 1)], b)) || matched_[*it]) {
            AddDamage(damage, b.rect);
            continue;
        }
        const size_t i = *it;
        matched_[i] = 1;
        const Drawn& a = drawn_[i];
        if (changed(a, b) || i + 1 < latest) {
            AddDamage(damage, a.rect);
            AddDamage(damage, b.rect);
        }
        latest = std::max(latest, i + 1);
    }
    for (size_t i = 0; i < drawn_.size(); ++i)
        if (!matched_[i]) AddDamage(damage, drawn_[i].rect);
}

SdlRenderer::~SdlRenderer() { ClearCaches(); }

void SdlRenderer::ClearCaches() {
    DropComposites();
    if (backdrop_.tex) SDL_DestroyTexture(backdrop_.tex);
    backdrop_ = Backdrop{};
    for (auto& [id, s] : sprites_) Destroy(s);
    for (auto& [k, r] : runs_)
        if (r.tex) SDL_DestroyTexture(r.tex);
    for (auto& [k, b] : baked_) Destroy(b);
    baked_.clear();
    sprites_.clear();
    runs_.clear();
    layouts_.clear();
}

void SdlRenderer::Destroy(SpriteTex& t) {
    if (t.tex) SDL_DestroyTexture(t.tex);
    for (Piece& p : t.pieces)
        if (p.tex) SDL_DestroyTexture(p.tex);
    t.tex = nullptr;
    t.pieces.clear();
}

SDL_Rect SdlRenderer::ToPixels(const CanvasRect& r) const {
    return Edges(view_.ToPixelX(r.cx - r.w * 0.5f), view_.ToPixelY(r.cy + r.h * 0.5f),
                 view_.ToPixelX(r.cx + r.w * 0.5f), view_.ToPixelY(r.cy - r.h * 0.5f));
}

void SdlRenderer::SetClip(const SDL_Rect* r) {
    if (!r) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        clipEmpty_ = false;
    } else if (r->w <= 0 || r->h <= 0) {
        clipEmpty_ = true;  // SDL would take an empty rect as "no clip"
    } else {
        SDL_RenderSetClipRect(renderer_, r);
        clipEmpty_ = false;
    }
}

SDL_Texture* SdlRenderer::SpriteTexture(const Sprite& sprite) {
    if (auto it = sprites_.find(sprite.id); it != sprites_.end()) {
        it->second.used = stats_.frames;
        return it->second.tex;
    }
    if (!sprite.Surface()) return nullptr;
    SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer_, sprite.Surface());
    if (tex) {
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
    }
    sprites_.emplace(sprite.id, SpriteTex{tex, stats_.frames});
    ++stats_.spriteTextures;
    return tex;
}

const SdlRenderer::RunTex* SdlRenderer::Run(TTF_Font* font, std::string_view text) {
    if (auto it = runs_.find(RunKeyView{font, text}); it != runs_.end()) {
        it->second.used = stats_.frames;
        return &it->second;
    }
    RunKey key{font, std::string(text)};
    RunTex run;
    run.used = stats_.frames;
    // A font is open, so its library is loaded.
    if (SDL_Surface* surf = TtfLibrary()->TTF_RenderUTF8_Blended(font, key.text.c_str(),
                                                                 SDL_Color{255, 255, 255, 255})) {
        run.tex = SDL_CreateTextureFromSurface(renderer_, surf);
        run.w = surf->w;
        run.h = surf->h;
        SDL_FreeSurface(surf);
        if (run.tex) {
            SDL_SetTextureBlendMode(run.tex, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(run.tex, SDL_ScaleModeLinear);
        }
    }
    ++stats_.runTextures;
    return &runs_.emplace(std::move(key), run).first->second;
}

const TextLayout& SdlRenderer::LayoutFor(const DrawCmd& cmd, float ppu) {
    const Text& t = *cmd.text;
    auto [it, inserted] = layouts_.try_emplace(&t);
    LayoutEntry& e = it->second;
    e.used = stats_.frames;
    std::string_view fontFile = t.font() ? std::string_view(t.font()->path) : std::string_view();
    float sx = std::fabs(cmd.scale.x), sy = std::fabs(cmd.scale.y);
    if (!inserted && e.fontFile == fontFile && e.text == t.text() && e.fontSize == t.fontSize() &&
        e.bestFit == t.bestFit() && e.bestFitMin == t.bestFitMin() && e.bestFitMax == t.bestFitMax() &&
        e.alignment == t.alignment() && e.lineSpacing == t.lineSpacing() && e.richText == t.richText() &&
        e.w == cmd.rect.w && e.h == cmd.rect.h && e.ppu == ppu && e.sx == sx && e.sy == sy)
        return e.layout;
    e.fontFile.assign(fontFile);
    e.text.assign(t.text());
    e.fontSize = t.fontSize();
    e.bestFit = t.bestFit();
    e.bestFitMin = t.bestFitMin();
    e.bestFitMax = t.bestFitMax();
    e.alignment = t.alignment();
    e.lineSpacing = t.lineSpacing();
    e.richText = t.richText();
    e.w = cmd.rect.w;
    e.h = cmd.rect.h;
    e.ppu = ppu;
    e.sx = sx;
    e.sy = sy;
    layouter_.Layout(t, cmd.rect, ppu, cmd.scale, e.layout);
    ++stats_.layouts;
    return e.layout;
}

const TextLayout* SdlRenderer::CachedLayout(const Text* text) const {
    auto it = layouts_.find(text);
    return it == layouts_.end() ? nullptr : &it->second.layout;
}

void SdlRenderer::DrawRect(const DrawCmd& cmd) {
    SDL_Rect r = ToPixels(cmd.rect);
    if (r.w <= 0 || r.h <= 0 || cmd.color.a <= 0 || Hidden(r)) return;
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, ToByte(cmd.color.r), ToByte(cmd.color.g), ToByte(cmd.color.b),
                           ToByte(cmd.color.a));
    SDL_RenderFillRect(renderer_, &r);
}

void SdlRenderer::DrawTextPass(const TextLayout& layout, float left, float top, Color color, bool useRunColors) {
    for (const TextLine& line : layout.lines) {
        for (uint32_t i = 0; i < line.runCount; ++i) {
            const TextRun& run = layout.runs[line.firstRun + i];
            if (!run.font) continue;
            const RunTex* t = Run(run.font, std::string_view(layout.plain).substr(run.begin, run.end - run.begin));
            if (!t->tex) continue;
            Color c = color;
            if (useRunColors && run.hasColor) c = Color(run.color.r, run.color.g, run.color.b, run.color.a * color.a);
            if (c.a <= 0) continue;
            Modulate(t->tex, c);
            int x = Round(left + line.x + run.x), y = Round(top + line.y + line.ascent - run.ascent);
            SDL_Rect dst{x, y, std::max(1, Round(run.width)), t->h};
            SDL_RenderCopy(renderer_, t->tex, nullptr, &dst);
        }
    }
}

void SdlRenderer::DrawText(const DrawCmd& cmd) {
    if (!cmd.text->font() || cmd.text->text().empty()) return;
    SDL_Rect box = ToPixels(cmd.rect);
    box.x -= 4;
    box.y -= 4;
    box.w += 8;
    box.h += 8;
    if (!Visible(box)) return;
    const float ppu = view_.PixelsPerUnit();
    const TextLayout& layout = LayoutFor(cmd, ppu);
    float left = view_.ToPixelX(cmd.rect.cx - cmd.rect.w * 0.5f);
    float top = view_.ToPixelY(cmd.rect.cy + cmd.rect.h * 0.5f);
    if (cmd.outline && cmd.outlineColor.a > 0) {
        float dx = cmd.outlineDistance.x * ppu, dy = cmd.outlineDistance.y * ppu;
        static constexpr int signs[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
        for (const auto& s : signs)  // canvas y is up, pixels go down
            DrawTextPass(layout, left + s[0] * dx, top - s[1] * dy, cmd.outlineColor, false);
    }
    if (cmd.color.a > 0) DrawTextPass(layout, left, top, cmd.color, true);
}

bool SdlRenderer::Visible(const SDL_Rect& r) const {
    if (r.w <= 0 || r.h <= 0) return false;
    if (r.x >= view_.pixelWidth || r.y >= view_.pixelHeight || r.x + r.w <= 0 || r.y + r.h <= 0) return false;
    return clips_.empty() || SDL_HasIntersection(&r, &clips_.back());
}

namespace {
// The nine parts of a sliced picture drawn at w x h pixels: the edges in the picture and on screen.
struct Slices {
    int sx[4], sy[4], dx[4], dy[4];
};
Slices SlicesOf(const DrawCmd& cmd, float ppu, int w, int h) {
    // The borders keep their size on screen (shrunk together when the rect is smaller).
    const Sprite& sp = *cmd.sprite;
    int L = std::clamp(Round(sp.border.left), 0, sp.width), R = std::clamp(Round(sp.border.right), 0, sp.width - L);
    int T = std::clamp(Round(sp.border.top), 0, sp.height), B = std::clamp(Round(sp.border.bottom), 0, sp.height - T);
    float kx = std::fabs(cmd.scale.x) * ppu, ky = std::fabs(cmd.scale.y) * ppu;
    float dl = L * kx, dr = R * kx, dt = T * ky, db = B * ky;
    if (dl + dr > w && dl + dr > 0) {
        float f = w / (dl + dr);
        dl *= f;
        dr *= f;
    }
    if (dt + db > h && dt + db > 0) {
        float f = h / (dt + db);
        dt *= f;
        db *= f;
    }
    return {{0, L, sp.width - R, sp.width},
            {0, T, sp.height - B, sp.height},
            {0, Round(dl), w - Round(dr), w},
            {0, Round(dt), h - Round(db), h}};
}
}  // namespace

bool SdlRenderer::Compose(const DrawCmd& cmd, SDL_Surface* out, const SDL_Rect* from) {
    const int w = out->w, h = out->h;
    const Sprite& sp = *cmd.sprite;
    if (!sp.Surface()) return false;
    // Pictures come as RGBA32; anything else is converted for the composition.
    SDL_Surface* converted = sp.surface->format->format == SDL_PIXELFORMAT_RGBA32
                                 ? nullptr
                                 : SDL_ConvertSurfaceFormat(sp.surface, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_Surface* src = converted ? converted : sp.surface;
    if (src->format->format != SDL_PIXELFORMAT_RGBA32) {
        SDL_FreeSurface(converted);
        return false;
    }
    auto stretch = [&](SDL_Rect a, SDL_Rect b) {
        if (a.w <= 0 || a.h <= 0 || b.w <= 0 || b.h <= 0) return;
        if (a.w != b.w || a.h != b.h) {
            SDL_SoftStretchLinear(src, &a, out, &b);
            return;
        }
        // Same size: the pixels as they are (most pictures are drawn at their own size).
        const auto* from = static_cast<const uint8_t*>(src->pixels) + static_cast<ptrdiff_t>(a.y) * src->pitch +
                           4 * a.x;
        auto* to = static_cast<uint8_t*>(out->pixels) + static_cast<ptrdiff_t>(b.y) * out->pitch + 4 * b.x;
        for (int y = 0; y < a.h; ++y)
            std::memcpy(to + static_cast<ptrdiff_t>(y) * out->pitch, from + static_cast<ptrdiff_t>(y) * src->pitch,
                        4 * static_cast<size_t>(a.w));
    };
    if (cmd.kind == DrawCmd::Kind::Sliced) {
        const Slices s = SlicesOf(cmd, view_.PixelsPerUnit(), w, h);
        const int *sx = s.sx, *sy = s.sy, *dx = s.dx, *dy = s.dy;
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                stretch({sx[i], sy[j], sx[i + 1] - sx[i], sy[j + 1] - sy[j]},
                        {dx[i], dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j]});
    } else if (cmd.kind == DrawCmd::Kind::Tiled) {
        const float ppu = view_.PixelsPerUnit();
        int tw = std::max(1, Round(sp.width * std::fabs(cmd.scale.x) * ppu));
        int th = std::max(1, Round(sp.height * std::fabs(cmd.scale.y) * ppu));
        SDL_Surface* tile = SDL_CreateRGBSurfaceWithFormat(0, tw, th, 32, SDL_PIXELFORMAT_RGBA32);
        if (tile) {
            SDL_SoftStretchLinear(src, nullptr, tile, nullptr);
            SDL_SetSurfaceBlendMode(tile, SDL_BLENDMODE_NONE);
            // From the bottom-left corner, right and up.
            for (int y = h - th; y > -th; y -= th)
                for (int x = 0; x < w; x += tw) {
                    SDL_Rect d{x, y, tw, th};
                    SDL_BlitSurface(tile, nullptr, out, &d);
                }
            SDL_FreeSurface(tile);
        }
    } else if (from) {
        stretch(*from, {0, 0, w, h});  // the same size: rows copied
    } else {
        stretch({0, 0, sp.width, sp.height}, {0, 0, w, h});
    }
    SDL_FreeSurface(converted);
    return true;
}

namespace {
constexpr int kAlphaShift = SDL_BYTEORDER == SDL_LIL_ENDIAN ? 24 : 0;  // RGBA32 is R, G, B, A in memory
constexpr uint32_t kAlpha = 0xFFu << kAlphaShift;

// The colour a large picture carries in its pixels (see Baked): 32 steps a channel.
struct Tint {
    uint32_t key = 0xFFFFFu;  // 5 bits a channel, R G B A; all ones: none
    uint32_t m[4] = {31, 31, 31, 31};
    Tint() = default;
    explicit Tint(Color c)
        : key(Steps31(c.r) << 15 | Steps31(c.g) << 10 | Steps31(c.b) << 5 | Steps31(c.a)),
          m{key >> 15 & 31, key >> 10 & 31, key >> 5 & 31, key & 31} {}
    bool any() const { return key != 0xFFFFFu; }
    bool alphaOnly() const { return m[0] == 31 && m[1] == 31 && m[2] == 31; }

    // Writes `out`'s rows tinted from `in` (rows `inPitch` bytes apart; `out` itself for in place);
    // whether every pixel came out opaque.
    bool Apply(SDL_Surface* out, const uint8_t* in, int inPitch) const {
        // Each channel through its own table; a channel at full strength is left as it is, so a
        // pale or fading picture (its alpha alone changed) costs one lookup a pixel.
        uint8_t table[4][256];
        for (int c = 0; c < 4; ++c)
            for (uint32_t v = 0; v < 256; ++v) table[c][v] = static_cast<uint8_t>((v * m[c] + 15) / 31);
        bool opaque = true;
        auto* px = static_cast<uint8_t*>(out->pixels);
        for (int y = 0; y < out->h; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(px + static_cast<ptrdiff_t>(y) * out->pitch);
            const auto* from = reinterpret_cast<const uint32_t*>(in + static_cast<ptrdiff_t>(y) * inPitch);
            uint32_t all = kAlpha;
            if (alphaOnly()) {
                for (int x = 0; x < out->w; ++x) {
                    const uint32_t v = (from[x] & ~kAlpha) |
                                       static_cast<uint32_t>(table[3][(from[x] >> kAlphaShift) & 0xFF]) << kAlphaShift;
                    row[x] = v;
                    all &= v;
                }
            } else {
                for (int x = 0; x < out->w; ++x) {
                    const auto* i = reinterpret_cast<const uint8_t*>(from + x);
                    auto* o = reinterpret_cast<uint8_t*>(row + x);
                    for (int c = 0; c < 4; ++c) o[c] = table[c][i[c]];
                    all &= row[x];
                }
            }
            opaque = opaque && (all & kAlpha) == kAlpha;
        }
        return opaque;
    }
};

// Whether every pixel of an RGBA32 surface is opaque (stops at the first row that is not).
bool AllOpaque(const SDL_Surface* s) {
    const auto* px = static_cast<const uint8_t*>(s->pixels);
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(px + static_cast<ptrdiff_t>(y) * s->pitch);
        uint32_t all = kAlpha;
        for (int x = 0; x < s->w; ++x) all &= row[x];
        if ((all & kAlpha) != kAlpha) return false;
    }
    return true;
}

bool IsRgba32(const SDL_Surface* s) { return s && s->format->format == SDL_PIXELFORMAT_RGBA32; }
}  // namespace

SdlRenderer::Canvas SdlRenderer::NewCanvas(int w, int h) {
    Canvas c;
    // The software renderer's texture is plain memory: compose straight into it rather than into
    // a surface that is then copied.
    if (partial_) c.target = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (c.target) {
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(c.target, nullptr, &pixels, &pitch) == 0)
            c.surf = SDL_CreateRGBSurfaceWithFormatFrom(pixels, w, h, 32, pitch, SDL_PIXELFORMAT_RGBA32);
        if (!c.surf) {
            SDL_DestroyTexture(c.target);
            c.target = nullptr;
        }
    }
    if (!c.surf) c.surf = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    return c;
}

SDL_Texture* SdlRenderer::Finish(Canvas& c, bool ok, bool opaque) {
    SDL_Texture* tex = nullptr;
    if (c.target) {
        SDL_FreeSurface(c.surf);  // only the wrapper: the pixels are the texture's
        SDL_UnlockTexture(c.target);
        tex = c.target;
        if (!ok) {
            SDL_DestroyTexture(tex);
            tex = nullptr;
        }
    } else {
        if (ok && c.surf) tex = SDL_CreateTextureFromSurface(renderer_, c.surf);
        SDL_FreeSurface(c.surf);
    }
    // A fully opaque picture is copied, not blended.
    if (tex) SDL_SetTextureBlendMode(tex, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    return tex;
}

SDL_Texture* SdlRenderer::Baked(const DrawCmd& cmd, const SDL_Rect& dst, bool& tinted, int64_t area, SDL_Rect* part,
                                const std::vector<Piece>** pieces) {
    const Sprite& sp = *cmd.sprite;
    if (part) *part = SDL_Rect{0, 0, dst.w, dst.h};
    if (pieces) *pieces = nullptr;
    if (gpuScales_ && cmd.kind == DrawCmd::Kind::Simple) {
        tinted = false;
        return SpriteTexture(sp);
    }
    // Blending a large picture through a colour or alpha modulation takes the software renderer's
    // slow path: large pictures carry their colour in the texture instead, in 32 steps a channel.
    tinted = area >= 32768;
    // A small picture at its own size: its own texture, coloured as it is drawn.
    if (!tinted && cmd.kind == DrawCmd::Kind::Simple && dst.w == sp.width && dst.h == sp.height)
        return SpriteTexture(sp);
    const Tint tint = tinted ? Tint(cmd.color) : Tint();

    // At its own size a picture's pixels are copied as they are: what they hold (its visible box,
    // whether it is opaque) holds for the copy too, so it is baked trimmed to its visible pixels
    // (a payline is a thin stroke across a wide picture) and never scanned.
    const bool asItIs = AsItIs(cmd, dst);
    if (asItIs && !sp.content.known && sp.Surface() && IsRgba32(sp.surface))
        sp.content = MeasureContent(static_cast<const uint8_t*>(sp.surface->pixels), sp.width, sp.height,
                                    sp.surface->pitch);
    const bool known = asItIs && sp.content.known;
    SDL_Rect from{0, 0, dst.w, dst.h};
    if (known && part && cmd.kind == DrawCmd::Kind::Simple) {
        from = SDL_Rect{sp.content.x, sp.content.y, sp.content.w, sp.content.h};
        *part = from;
        if (from.w <= 0 || from.h <= 0) return nullptr;  // nothing visible
    }
    // Whoever takes pieces has bakes of its own.
    const BakeKey key{sp.id, static_cast<int>(cmd.kind) | (pieces ? 16 : 0), dst.w, dst.h,
                      tinted ? tint.key : 0xFFFFFu};
    if (auto it = baked_.find(key); it != baked_.end()) {
        it->second.used = stats_.frames;
        if (pieces && !it->second.pieces.empty()) *pieces = &it->second.pieces;
        return it->second.tex;
    }
    if (dst.w > 8192 || dst.h > 8192) return nullptr;

    // Then one of two: copied as it is and tinted, reading its pixels once; or composed (copied,
    // scaled, sliced or tiled), then tinted in place. Its opacity is what it holds when that is
    // known, else found in its pixels.
    Canvas canvas = NewCanvas(from.w, from.h);
    bool ok = true, opaque = known && sp.content.opaque && tint.m[3] == 31;
    if (canvas.surf && tint.any() && known && IsRgba32(sp.Surface())) {
        const auto* source = static_cast<const uint8_t*>(sp.surface->pixels);
        tint.Apply(canvas.surf, source + static_cast<ptrdiff_t>(from.y) * sp.surface->pitch + 4 * from.x,
                   sp.surface->pitch);
    } else if (canvas.surf && Compose(cmd, canvas.surf, from.w != dst.w || from.h != dst.h ? &from : nullptr)) {
        if (tint.any()) {
            const bool all = tint.Apply(canvas.surf, static_cast<const uint8_t*>(canvas.surf->pixels),
                                        canvas.surf->pitch);
            if (!known) opaque = all;
        } else if (!known) {
            opaque = AllOpaque(canvas.surf);
        }
    } else {
        ok = false;
    }
    if (ok) LetGo(sp);  // before the pieces are made: the picture, its canvas and its pieces never all at once
    std::vector<Piece> cut;
    if (ok && pieces && !opaque) cut = Cut(canvas.surf, SDL_Point{from.x, from.y}, tinted);
    if (!cut.empty()) {
        Finish(canvas, false, false);
        if (part) *part = SDL_Rect{0, 0, dst.w, dst.h};
        ++stats_.cutPictures;
        auto& made = baked_.emplace(key, SpriteTex{nullptr, stats_.frames, std::move(cut)}).first->second;
        ++stats_.spriteTextures;
        *pieces = &made.pieces;
        return nullptr;
    }
    SDL_Texture* tex = Finish(canvas, ok, opaque);  // a picture that cannot be made stays undrawn
    baked_.emplace(key, SpriteTex{tex, stats_.frames});
    ++stats_.spriteTextures;
    return tex;
}

void SdlRenderer::LetGo(const Sprite& sp) {
    // Only where the bakes are the software renderer's own memory, and only the large pictures.
    if (!partial_ || !sp.surface || static_cast<int64_t>(sp.width) * sp.height < 65536) return;
    if (released_.insert(sp.id).second) sp.Release();
}

std::vector<SdlRenderer::Piece> SdlRenderer::Cut(const SDL_Surface* pic, SDL_Point at, bool tinted) {
    constexpr int kTile = 16;
    std::vector<Piece> out;
    const int w = pic->w, h = pic->h;
    if (static_cast<int64_t>(w) * h < 128 * 128 || !IsRgba32(pic)) return out;
    const int cols = (w + kTile - 1) / kTile, rows = (h + kTile - 1) / kTile;
    // Each tile: 0 all clear, 1 all opaque, 2 mixed.
    std::vector<uint8_t> kind(static_cast<size_t>(cols) * rows);
    int plain = 0;
    const auto* px = static_cast<const uint8_t*>(pic->pixels);
    for (int ty = 0; ty < rows; ++ty)
        for (int tx = 0; tx < cols; ++tx) {
            uint32_t any = 0, all = kAlpha;
            for (int y = ty * kTile; y < std::min(h, (ty + 1) * kTile); ++y) {
                const auto* row = reinterpret_cast<const uint32_t*>(px + static_cast<ptrdiff_t>(y) * pic->pitch);
                for (int x = tx * kTile; x < std::min(w, (tx + 1) * kTile); ++x) {
                    any |= row[x];
                    all &= row[x];
                }
            }
            const uint8_t k = (any & kAlpha) == 0 ? 0 : (all & kAlpha) == kAlpha ? 1 : 2;
            kind[static_cast<size_t>(ty) * cols + tx] = k;
            plain += k != 2;
        }
    // Not worth the pieces unless a quarter of it is clear or opaque.
    if (plain * 4 < cols * rows) return out;
    // Runs of one kind along each band of tiles; a run the same as the one above it extends it.
    struct Run {
        SDL_Rect r;
        uint8_t kind;
        bool open;
    };
    std::vector<Run> runs;
    for (int ty = 0; ty < rows; ++ty) {
        for (Run& run : runs) run.open = run.open && run.r.y + run.r.h == ty * kTile;
        for (int tx = 0; tx < cols;) {
            const uint8_t k = kind[static_cast<size_t>(ty) * cols + tx];
            int end = tx + 1;
            while (end < cols && kind[static_cast<size_t>(ty) * cols + end] == k) ++end;
            if (k != 0) {
                const int x0 = tx * kTile, x1 = std::min(w, end * kTile), y1 = std::min(h, (ty + 1) * kTile);
                auto above = std::find_if(runs.begin(), runs.end(), [&](const Run& r) {
                    return r.open && r.kind == k && r.r.x == x0 && r.r.w == x1 - x0;
                });
                if (above != runs.end()) above->r.h = y1 - above->r.y;
                else runs.push_back({{x0, ty * kTile, x1 - x0, y1 - ty * kTile}, k, true});
            }
            tx = end;
        }
        // Runs that did not go on into this band are closed (the test at the top of the next).
        for (Run& run : runs) run.open = run.open && run.r.y + run.r.h == std::min(h, (ty + 1) * kTile);
    }
    for (const Run& run : runs) {
        // With its colour baked in, an opaque piece is always copied: kept as the target's pixels,
        // converted once as the copy would convert them each time.
        const uint32_t format = run.kind == 1 && tinted ? targetFormat_ : static_cast<uint32_t>(SDL_PIXELFORMAT_RGBA32);
        SDL_Texture* tex = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING, run.r.w, run.r.h);
        const auto* from = px + static_cast<ptrdiff_t>(run.r.y) * pic->pitch + 4 * run.r.x;
        void* to = nullptr;
        int pitch = 0;
        const bool made = tex && SDL_LockTexture(tex, nullptr, &to, &pitch) == 0;
        const bool filled = made && SDL_ConvertPixels(run.r.w, run.r.h, SDL_PIXELFORMAT_RGBA32, from, pic->pitch,
                                                      format, to, pitch) == 0;
        if (made) SDL_UnlockTexture(tex);
        if (!filled) {
            if (tex) SDL_DestroyTexture(tex);
            for (Piece& p : out) SDL_DestroyTexture(p.tex);
            out.clear();
            return out;
        }
        out.push_back({tex, {at.x + run.r.x, at.y + run.r.y, run.r.w, run.r.h}, run.kind == 1});
    }
    if (out.empty()) {  // all clear: one empty piece, so nothing is drawn
        out.push_back({nullptr, {0, 0, 0, 0}, false});
    }
    return out;
}

const std::vector<SdlRenderer::Piece>* SdlRenderer::PiecesOf(const DrawCmd& cmd, const SDL_Rect& r) const {
    // As Baked finds the bake DrawImage asks for (pieces taken, not flipped).
    if (gpuScales_ || r.w <= 0 || r.h <= 0) return nullptr;
    const bool tinted = static_cast<int64_t>(r.w) * r.h >= 32768;
    const BakeKey key{cmd.sprite->id, static_cast<int>(cmd.kind) | 16, r.w, r.h,
                      tinted ? Tint(cmd.color).key : 0xFFFFFu};
    auto it = baked_.find(key);
    return it == baked_.end() || it->second.pieces.empty() ? nullptr : &it->second.pieces;
}

void SdlRenderer::DrawPieces(const DrawCmd& cmd, const SDL_Rect& r, bool tinted, const std::vector<Piece>& pieces) {
    // An opaque piece at full alpha comes out as it is: copied (a colour's modulation applies
    // to a copy as to a blend of opaque pixels).
    const bool fullAlpha = tinted ? Steps31(cmd.color.a) == 31 : cmd.color.a >= 1;
    const Color mod = tinted ? Color(1, 1, 1, 1) : cmd.color;
    for (const Piece& p : pieces) {
        const SDL_Rect to{r.x + p.at.x, r.y + p.at.y, p.at.w, p.at.h};
        if (!p.tex || !Visible(to) || Hidden(to)) continue;
        Modulate(p.tex, mod);
        SDL_SetTextureBlendMode(p.tex, p.opaque && fullAlpha ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_RenderCopy(renderer_, p.tex, nullptr, &to);
    }
}

bool SdlRenderer::DrawTiles(const DrawCmd& cmd, const SDL_Rect& r) {
    // One scaled tile drawn over and over, rather than a picture of the whole area: the same
    // pixels on screen without a screen-sized texture to make first.
    if (cmd.scale.x < 0 || cmd.scale.y < 0) return false;
    const Sprite& sp = *cmd.sprite;
    const float ppu = view_.PixelsPerUnit();
    const int tw = std::max(1, Round(sp.width * cmd.scale.x * ppu));
    const int th = std::max(1, Round(sp.height * cmd.scale.y * ppu));
    SDL_Rect clip = r;
    if (!clips_.empty() && !SDL_IntersectRect(&r, &clips_.back(), &clip)) return true;
    DrawCmd tile = cmd;
    tile.kind = DrawCmd::Kind::Simple;
    bool tinted = false;
    SDL_Texture* tex = Baked(tile, SDL_Rect{0, 0, tw, th}, tinted, static_cast<int64_t>(r.w) * r.h);
    if (!tex) return true;
    Modulate(tex, tinted ? Color(1, 1, 1, 1) : cmd.color);
    SDL_RenderSetClipRect(renderer_, &clip);
    // From the bottom-left corner, right and up.
    for (int y = r.y + r.h - th; y > r.y - th; y -= th)
        for (int x = r.x; x < r.x + r.w; x += tw) {
            const SDL_Rect d{x, y, tw, th};
            if (SDL_HasIntersection(&d, &clip) && !Hidden(d)) SDL_RenderCopy(renderer_, tex, nullptr, &d);
        }
    SetClip(clips_.empty() ? nullptr : &clips_.back());
    return true;
}

bool SdlRenderer::DrawSlicedOnGpu(const DrawCmd& cmd, const SDL_Rect& r) {
    if (cmd.scale.x < 0 || cmd.scale.y < 0) return false;
    SDL_Texture* tex = SpriteTexture(*cmd.sprite);
    if (!tex) return true;
    Modulate(tex, cmd.color);
    const Slices s = SlicesOf(cmd, view_.PixelsPerUnit(), r.w, r.h);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            const SDL_Rect a{s.sx[i], s.sy[j], s.sx[i + 1] - s.sx[i], s.sy[j + 1] - s.sy[j]};
            const SDL_Rect b{r.x + s.dx[i], r.y + s.dy[j], s.dx[i + 1] - s.dx[i], s.dy[j + 1] - s.dy[j]};
            if (a.w > 0 && a.h > 0 && b.w > 0 && b.h > 0) SDL_RenderCopy(renderer_, tex, &a, &b);
        }
    return true;
}

void SdlRenderer::DrawImage(const DrawCmd& cmd) {
    SDL_Rect r = ToPixels(cmd.rect);
    if (!Visible(r) || cmd.color.a <= 0) return;
    if (cmd.kind == DrawCmd::Kind::Tiled && DrawTiles(cmd, r)) return;
    if (Hidden(r)) return;
    if (gpuScales_ && cmd.kind == DrawCmd::Kind::Sliced && DrawSlicedOnGpu(cmd, r)) return;
    bool tinted = false;
    int flip = (cmd.scale.x < 0 ? SDL_FLIP_HORIZONTAL : 0) | (cmd.scale.y < 0 ? SDL_FLIP_VERTICAL : 0);
    SDL_Rect part{0, 0, r.w, r.h};
    const std::vector<Piece>* pieces = nullptr;
    SDL_Texture* tex = Baked(cmd, r, tinted, static_cast<int64_t>(r.w) * r.h, flip ? nullptr : &part,
                             flip ? nullptr : &pieces);
    if (pieces) {
        DrawPieces(cmd, r, tinted, *pieces);
        return;
    }
    if (!tex) return;
    Modulate(tex, tinted ? Color(1, 1, 1, 1) : cmd.color);
    if (flip) {
        SDL_RenderCopyEx(renderer_, tex, nullptr, &r, 0, nullptr, static_cast<SDL_RendererFlip>(flip));
    } else {
        const SDL_Rect to{r.x + part.x, r.y + part.y, part.w, part.h};
        // A blended picture drawn as it is and at full alpha copies its band of opaque rows
        // rather than blending them (the machine's frame is opaque but for its corners).
        const PictureContent& c = cmd.sprite->content;
        const bool fullAlpha = tinted ? Steps31(cmd.color.a) == 31 : cmd.color.a >= 1;
        SDL_BlendMode mode = SDL_BLENDMODE_NONE;
        const int b0 = std::clamp(c.bandY - part.y, 0, part.h), b1 = std::clamp(c.bandY + c.bandH - part.y, 0, part.h);
        if (partial_ && AsItIs(cmd, r) && fullAlpha && c.known && b1 > b0 && part.x == 0 && part.w == r.w &&
            SDL_GetTextureBlendMode(tex, &mode) == 0 && mode == SDL_BLENDMODE_BLEND) {
            const SDL_Rect rows[3] = {{0, 0, part.w, b0}, {0, b0, part.w, b1 - b0}, {0, b1, part.w, part.h - b1}};
            for (int i = 0; i < 3; ++i) {
                if (rows[i].h <= 0) continue;
                const SDL_Rect dst{to.x, to.y + rows[i].y, to.w, rows[i].h};
                SDL_SetTextureBlendMode(tex, i == 1 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
                SDL_RenderCopy(renderer_, tex, &rows[i], &dst);
            }
            SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        } else {
            SDL_RenderCopy(renderer_, tex, nullptr, &to);
        }
    }
}

void SdlRenderer::Render(const DrawList& list) {
    ++stats_.frames;
    view_ = list.view;
    clips_.clear();
    SetClip(nullptr);
    bool full = true;
    if (partial_) {
        Record(list, drawing_);
        const bool sameView = drawnView_.pixelWidth == list.view.pixelWidth &&
                              drawnView_.pixelHeight == list.view.pixelHeight &&
                              drawnView_.halfHeight == list.view.halfHeight;
        const bool sameClear = drawnClear_.r == list.clear.r && drawnClear_.g == list.clear.g &&
                               drawnClear_.b == list.clear.b && drawnClear_.a == list.clear.a;
        full = !(sameView && sameClear && stats_.frames > 1);
        if (full) firstChanged_ = 0;
        else Damage(damage_);
        drawn_.swap(drawing_);
        drawnView_ = list.view;
        drawnClear_ = list.clear;
    }
    lastFull_ = full;
    // What the backdrop holds is still on screen under the same commands, or it is dropped.
    if (full || firstChanged_ < backdrop_.below) backdrop_.valid = false;
    SDL_SetRenderDrawColor(renderer_, ToByte(list.clear.r), ToByte(list.clear.g), ToByte(list.clear.b),
                           ToByte(list.clear.a));
    if (full) {
        SDL_RenderClear(renderer_);
        DrawPass(list, nullptr);
    } else if (damage_.empty()) {
        ++stats_.skippedFrames;  // the pixels on screen are already right
    } else {
        ++stats_.partialFrames;
        for (const SDL_Rect& d : damage_) {
            if (damage_.size() == 1 && DrawOverBackdrop(list, d)) continue;
            // Clear only the damaged area, then draw what touches it.
            SDL_SetRenderDrawColor(renderer_, ToByte(list.clear.r), ToByte(list.clear.g), ToByte(list.clear.b),
                                   ToByte(list.clear.a));
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
            SDL_RenderSetClipRect(renderer_, &d);
            SDL_RenderFillRect(renderer_, &d);
            DrawPass(list, &d);
        }
    }
    SetClip(nullptr);
    if (stats_.frames % kEvictEvery == 0) Evict();
}

bool SdlRenderer::ClipStep(const DrawCmd& cmd, std::vector<SDL_Rect>& clips, size_t base) const {
    if (cmd.kind == DrawCmd::Kind::ClipPush) {
        SDL_Rect r = ToPixels(cmd.rect), inner{0, 0, 0, 0};
        if (!clips.empty()) r = SDL_IntersectRect(&r, &clips.back(), &inner) ? inner : SDL_Rect{0, 0, 0, 0};
        clips.push_back(r);
        return true;
    }
    if (cmd.kind == DrawCmd::Kind::ClipPop) {
        if (clips.size() > base) clips.pop_back();
        return true;
    }
    return false;
}

void SdlRenderer::FindCovers(const DrawList& list, const SDL_Rect* area) {
    covers_.clear();
    std::vector<SDL_Rect>& clips = coverClips_;  // kept: no allocation a frame
    clips.clear();
    if (area) clips.push_back(*area);
    const size_t base = clips.size();
    for (size_t i = 0; i < list.cmds.size(); ++i) {
        const DrawCmd& cmd = list.cmds[i];
        if (ClipStep(cmd, clips, base)) continue;
        // Drawn as it is, at full alpha (a tint's colour leaves the alpha as it is): its opaque
        // rows come out as they are, whatever lies below.
        if ((cmd.kind != DrawCmd::Kind::Simple && cmd.kind != DrawCmd::Kind::Sliced) || !cmd.sprite ||
            cmd.color.a < 1 || cmd.scale.x < 0 || cmd.scale.y < 0)
            continue;
        const Sprite& sp = *cmd.sprite;
        const SDL_Rect r = ToPixels(cmd.rect);
        if (const std::vector<Piece>* pieces = AsItIs(cmd, r) ? nullptr : PiecesOf(cmd, r)) {
            for (const Piece& p : *pieces) {
                if (!p.opaque || !p.tex) continue;
                SDL_Rect at{r.x + p.at.x, r.y + p.at.y, p.at.w, p.at.h}, seen = at;
                if (!clips.empty() && !SDL_IntersectRect(&at, &clips.back(), &seen)) continue;
                covers_.push_back({i, seen});
            }
            continue;
        }
        if (!sp.content.known || sp.content.bandH <= 0) continue;
        if (!AsItIs(cmd, r)) continue;
        SDL_Rect band{r.x, r.y + sp.content.bandY, r.w, sp.content.bandH}, seen = band;
        if (!clips.empty() && !SDL_IntersectRect(&band, &clips.back(), &seen)) continue;
        covers_.push_back({i, seen});
    }
}

bool SdlRenderer::Hidden(const SDL_Rect& r) {
    SDL_Rect seen = r;
    if (!clips_.empty() && !SDL_IntersectRect(&r, &clips_.back(), &seen)) return false;  // not drawn anyway
    for (const Cover& c : covers_) {
        if (c.index <= current_ || c.index >= coverLimit_) continue;
        if (seen.x >= c.rect.x && seen.y >= c.rect.y && seen.x + seen.w <= c.rect.x + c.rect.w &&
            seen.y + seen.h <= c.rect.y + c.rect.h) {
            ++stats_.hiddenDraws;
            return true;
        }
    }
    return false;
}

bool SdlRenderer::DrawOverBackdrop(const DrawList& list, const SDL_Rect& d) {
    const size_t k = firstChanged_;
    if (k == 0 || k >= list.cmds.size() || d.w <= 0 || d.h <= 0) return false;
    Backdrop& b = backdrop_;
    // Kept pixels of fewer commands than lie below the change serve as well: those between are
    // drawn again over them (the reels' first moving symbol is a later one from frame to frame).
    if (!b.valid || b.below > k || !SDL_RectEquals(&b.rect, &d)) {
        b.valid = false;
        if (!b.tex || b.texW != d.w || b.texH != d.h) {
            if (b.tex) SDL_DestroyTexture(b.tex);
            if (SDL_Window* w = SDL_RenderGetWindow(renderer_))
                if (uint32_t f = SDL_GetWindowPixelFormat(w); f != SDL_PIXELFORMAT_UNKNOWN && SDL_BYTESPERPIXEL(f) == 4)
                    b.format = f;
            b.tex = SDL_CreateTexture(renderer_, b.format, SDL_TEXTUREACCESS_STREAMING, d.w, d.h);
            if (!b.tex) return false;
            SDL_SetTextureBlendMode(b.tex, SDL_BLENDMODE_NONE);
            b.texW = d.w;
            b.texH = d.h;
            b.pixels.resize(static_cast<size_t>(d.w) * d.h);
        }
        // What lies under the change, drawn honestly: a later picture that covers part of it
        // may change or go.
        SDL_SetRenderDrawColor(renderer_, ToByte(list.clear.r), ToByte(list.clear.g), ToByte(list.clear.b),
                               ToByte(list.clear.a));
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_RenderSetClipRect(renderer_, &d);
        SDL_RenderFillRect(renderer_, &d);
        coverLimit_ = k;
        DrawPass(list, &d, 0, k);
        coverLimit_ = SIZE_MAX;
        if (SDL_RenderReadPixels(renderer_, &d, b.format, b.pixels.data(), d.w * 4) != 0 ||
            SDL_UpdateTexture(b.tex, nullptr, b.pixels.data(), d.w * 4) != 0) {
            DrawPass(list, &d, k);
            return true;
        }
        b.valid = true;
        b.rect = d;
        b.below = k;
        DropComposites();
        DrawPass(list, &d, k);
        return true;
    }
    DrawAbove(list, d);
    return true;
}

void SdlRenderer::DropComposites() {
    for (Composite& c : composites_)
        if (c.tex) SDL_DestroyTexture(c.tex);
    composites_.clear();
    std::fill(std::begin(seen_), std::end(seen_), 0);
}

void SdlRenderer::DrawAbove(const DrawList& list, const SDL_Rect& d) {
    const Backdrop& b = backdrop_;
    // This frame's records (Render has swapped them in) of the commands over the backdrop.
    auto first = std::lower_bound(drawn_.begin(), drawn_.end(), b.below,
                                  [](const Drawn& r, size_t i) { return r.index < i; });
    const size_t count = static_cast<size_t>(drawn_.end() - first);
    auto same = [](const Drawn& x, const Drawn& y) {
        return x.kind == y.kind && x.what == y.what && x.look == y.look && x.index == y.index &&
               SDL_RectEquals(&x.rect, &y.rect) && SDL_RectEquals(&x.whole, &y.whole);
    };
    for (Composite& c : composites_) {
        if (!c.tex || c.above.size() != count || !std::equal(first, drawn_.end(), c.above.begin(), same)) continue;
        c.used = stats_.frames;
        ++stats_.composites;
        SDL_RenderSetClipRect(renderer_, &d);
        SDL_RenderCopy(renderer_, c.tex, nullptr, &d);
        return;
    }
    SDL_RenderSetClipRect(renderer_, &d);
    SDL_RenderCopy(renderer_, b.tex, nullptr, &d);
    DrawPass(list, &d, b.below);
    uint64_t hash = 0x9E3779B97F4A7C15ull ^ count;
    for (auto it = first; it != drawn_.end(); ++it) {
        const uint64_t parts[4] = {it->look, reinterpret_cast<uintptr_t>(it->what),
                                   static_cast<uint64_t>(static_cast<uint32_t>(it->rect.x)) << 32 |
                                       static_cast<uint32_t>(it->rect.y),
                                   static_cast<uint64_t>(static_cast<uint32_t>(it->rect.w)) << 32 |
                                       static_cast<uint32_t>(it->rect.h)};
        for (uint64_t p : parts) hash = (hash ^ p) * 0x100000001B3ull;
    }
    hash |= 1;  // 0 marks an empty slot
    if (std::find(std::begin(seen_), std::end(seen_), hash) == std::end(seen_)) {
        seen_[seenNext_] = hash;
        seenNext_ = (seenNext_ + 1) % kComposites;
        return;
    }
    // Seen before: keep what is on screen now (at most a few MB of them).
    if (static_cast<int64_t>(d.w) * d.h * 4 * static_cast<int64_t>(kComposites) > (8 << 20)) return;
    Composite* slot = nullptr;
    if (composites_.size() < kComposites) {
        if (composites_.capacity() < kComposites) composites_.reserve(kComposites);
        slot = &composites_.emplace_back();
    } else {
        slot = &*std::min_element(composites_.begin(), composites_.end(),
                                  [](const Composite& x, const Composite& y) { return x.used < y.used; });
        if (slot->tex) SDL_DestroyTexture(slot->tex);
        slot->tex = nullptr;
    }
    slot->above.assign(first, drawn_.end());
    slot->used = stats_.frames;
    slot->tex = SDL_CreateTexture(renderer_, b.format, SDL_TEXTUREACCESS_STREAMING, d.w, d.h);
    std::vector<uint32_t>& px = backdrop_.pixels;  // the backdrop's own copy is in its texture
    if (!slot->tex || SDL_RenderReadPixels(renderer_, &d, b.format, px.data(), d.w * 4) != 0 ||
        SDL_UpdateTexture(slot->tex, nullptr, px.data(), d.w * 4) != 0) {
        if (slot->tex) SDL_DestroyTexture(slot->tex);
        slot->tex = nullptr;
        slot->above.clear();  // matches no frame: drawn again
        return;
    }
    SDL_SetTextureBlendMode(slot->tex, SDL_BLENDMODE_NONE);
}

void SdlRenderer::DrawPass(const DrawList& list, const SDL_Rect* area, size_t from, size_t to) {
    clips_.clear();
    if (area) clips_.push_back(*area);
    SetClip(area);
    const size_t base = clips_.size();
    FindCovers(list, area);
    for (size_t i = 0; i < list.cmds.size() && i < to; ++i) {
        const DrawCmd& cmd = list.cmds[i];
        current_ = i;
        if (ClipStep(cmd, clips_, base)) {
            SetClip(clips_.empty() ? nullptr : &clips_.back());
            continue;
        }
        if (clipEmpty_ || i < from) continue;
        switch (cmd.kind) {
            case DrawCmd::Kind::Rect: DrawRect(cmd); break;
            case DrawCmd::Kind::Simple:
            case DrawCmd::Kind::Sliced:
            case DrawCmd::Kind::Tiled:
                if (cmd.sprite) DrawImage(cmd);
                break;
            case DrawCmd::Kind::Text:
                if (cmd.text) DrawText(cmd);
                break;
            default: break;
        }
    }
}

void SdlRenderer::Evict() {
    const uint64_t now = stats_.frames;
    auto stale = [now](uint64_t used) { return used + kKeepUnused < now; };
    for (auto it = sprites_.begin(); it != sprites_.end();) {
        if (!stale(it->second.used)) {
            ++it;
            continue;
        }
        Destroy(it->second);
        it = sprites_.erase(it);
    }
    for (auto it = baked_.begin(); it != baked_.end();) {
        // Sizes of a passing animation are dropped sooner than pictures.
        if (it->second.used + kEvictEvery / 2 >= now) {
            ++it;
            continue;
        }
        Destroy(it->second);
        it = baked_.erase(it);
    }
    for (auto it = runs_.begin(); it != runs_.end();) {
        if (!stale(it->second.used)) {
            ++it;
            continue;
        }
        if (it->second.tex) SDL_DestroyTexture(it->second.tex);
        it = runs_.erase(it);
    }
    for (auto it = layouts_.begin(); it != layouts_.end();) {
        if (stale(it->second.used)) it = layouts_.erase(it);
        else ++it;
    }
}

bool SdlRenderer::ReadPixels(std::vector<uint32_t>& rgba, int& w, int& h) {
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return false;
    rgba.resize(static_cast<size_t>(w) * h);
    return SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), w * 4) == 0;
}

bool SdlRenderer::SaveScreenshot(const std::string& path) {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    if (!ReadPixels(pixels, w, h)) return false;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return false;
    // The name says the format: .jpg or .jpeg writes JPEG, anything else PNG.
    std::string ext = path.substr(path.find_last_of('.') == std::string::npos ? path.size() : path.find_last_of('.'));
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Encoded first, then written as a named file is: a FIFO or a device in its place is refused.
    std::string bytes, why;
    const bool png = !(ext == ".jpg" || ext == ".jpeg");
    bool ok = picture::EncodeSurface(s, png, 90, bytes);
    SDL_FreeSurface(s);
    if (!ok) return false;
    if (!files::WriteNamedFile(path, bytes, &why)) {
        SDL_SetError("%s", why.c_str());
        return false;
    }
    return true;
}

OffscreenCanvas::OffscreenCanvas(int width, int height) : width_(width), height_(height) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (surface_) sdl_ = SDL_CreateSoftwareRenderer(surface_);
    if (sdl_) renderer_ = new SdlRenderer(sdl_);
}

OffscreenCanvas::~OffscreenCanvas() {
    delete renderer_;  // its textures go before the SDL renderer
    if (sdl_) SDL_DestroyRenderer(sdl_);
    if (surface_) SDL_FreeSurface(surface_);
}

View OffscreenCanvas::MakeView(float halfHeight) const {
    View v;
    v.pixelWidth = width_;
    v.pixelHeight = height_;
    v.halfHeight = halfHeight;
    return v;
}
