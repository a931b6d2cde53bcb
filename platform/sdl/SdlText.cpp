#include "platform/sdl/SdlText.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "platform/Files.h"
#include "platform/Platform.h"
#include "platform/System.h"
#include "platform/sdl/TtfApi.h"

namespace {
struct FontKey {
    std::string file;
    int px;
};
// Lets OpenFont look a font up without building a std::string on each hit.
struct FontKeyView {
    std::string_view file;
    int px;
};
// Both overloads go through the same Hash, since a view has to land in the bucket of the equal
// owning key. Lookup by view needs is_transparent here and in FontEq.
struct FontHash {
    using is_transparent = void;
    size_t operator()(const FontKey& k) const { return Hash(k.file, k.px); }
    size_t operator()(const FontKeyView& k) const { return Hash(k.file, k.px); }
    static size_t Hash(std::string_view f, int px) {
        return std::hash<std::string_view>()(f) ^ (static_cast<size_t>(px) * 0x9E3779B97F4A7C15ull);
    }
};
struct FontEq {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
        return a.px == b.px && std::string_view(a.file) == std::string_view(b.file);
    }
};

constexpr size_t kMaxFontBytes = 32u << 20;  // a larger file is opened from disk instead

// Fonts stay open for the life of the process: layouts and cached runs point at them.
struct FontCache {
    std::unordered_map<FontKey, TTF_Font*, FontHash, FontEq> fonts;
    // Keyed by file alone, so a font that fails at several sizes is reported once.
    std::unordered_set<std::string> failed;
    // Made after the library's table (OpenFont asks for the library first), so gone before it.
    ~FontCache() {
        // With no entries the library is not asked for, so exit does not load it just to close
        // nothing.
        const TtfApi* ttf = fonts.empty() ? nullptr : TtfLibrary();
        if (!ttf) return;
        for (auto& [k, f] : fonts)
            if (f) ttf->TTF_CloseFont(f);
    }
};
FontCache& Fonts() {
    static FontCache cache;
    return cache;
}

// Font files read whole, once, by whichever thread comes first (the picture loader reads the
// game's ahead of its first text): their glyphs are then read from memory rather than by a seek
// and a read apiece. Empty for a file that cannot be read. Never freed: open fonts read from them
// until the process ends.
std::shared_ptr<const std::string> FontFileBytes(const std::string& file) {
    // Allocated and left alive on purpose: no destructor runs at exit while open fonts still read
    // these bytes.
    static std::mutex& mutex = *new std::mutex;
    static auto& files = *new std::unordered_map<std::string, std::shared_ptr<const std::string>>;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (auto it = files.find(file); it != files.end()) return it->second;
    }
    // The file is read outside the lock, so a slow read does not hold up a thread wanting another
    // font. Two threads may then read the same file; emplace keeps the first result and both get
    // that one.
    auto bytes = std::make_shared<std::string>();
    if (!files::ReadFile(file, *bytes, kMaxFontBytes)) bytes->clear();
    std::lock_guard<std::mutex> lock(mutex);
    return files.emplace(file, std::move(bytes)).first->second;
}

bool HexDigit(char c, int& v) {
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else return false;
    return true;
}

// A positive decimal number: digits with an optional fraction.
bool ParseSize(std::string_view s, float& out) {
    if (s.empty()) return false;
    // `scale` is 0 until the point is seen, then the weight of the last fraction digit: "12.5"
    // gives 12, then adds 5 * 0.1.
    float v = 0, scale = 0;
    for (char c : s) {
        if (c == '.' && scale == 0) {
            scale = 1;
            continue;
        }
        if (c < '0' || c > '9') return false;
        if (scale > 0) v += (c - '0') * (scale *= 0.1f);
        else v = v * 10 + (c - '0');
    }
    out = v;
    return v > 0 && v <= 10000;
}

// The start of the next UTF-8 character: continuation bytes (10xxxxxx) are skipped, so from the
// first byte of a two-byte character this returns p + 2. It advances by at least one byte even on
// malformed text, which keeps the splitting loop moving.
uint32_t NextChar(const std::string& s, uint32_t p) {
    ++p;
    while (p < s.size() && (static_cast<unsigned char>(s[p]) & 0xC0) == 0x80) ++p;
    return p;
}

constexpr float kEps = 0.5f;  // pixels of slack in the fit tests

std::vector<FallbackFace>& Faces() {
    static std::vector<FallbackFace> faces;
    return faces;
}

TextRules& Rules() {
    static TextRules rules;
    return rules;
}

// How a font is shaped: as its face's script and direction, or forced one way.
enum class Shaping { Natural, LeftToRight, RightToLeft };
TTF_Font* OpenFontAs(std::string_view file, int pixelSize, Shaping shaping);

uint32_t CodePoint(const std::string& s, uint32_t p) {
    const unsigned char b = static_cast<unsigned char>(s[p]);
    const int len = b < 0x80 ? 1 : b < 0xe0 ? 2 : b < 0xf0 ? 3 : 4;
    uint32_t cp = len == 1 ? b : b & (0x3fu >> (len - 1));
    for (int k = 1; k < len && p + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[p + k]) & 0x3f);
    return cp;
}

bool InScript(uint32_t cp, const std::string& script) {
    if (script == "Arab")
        return (cp >= 0x0600 && cp <= 0x06ff) || (cp >= 0x0750 && cp <= 0x077f) || (cp >= 0xfb50 && cp <= 0xfdff) ||
               (cp >= 0xfe70 && cp <= 0xfeff);
    if (script == "Thai") return cp >= 0x0e00 && cp <= 0x0e7f;
    return false;
}

// Spaces and punctuation stay in the run they are in, so a sentence of one script is shaped
// whole; digits and letters go to their own face.
bool Neutral(uint32_t cp) {
    return cp == ' ' || cp == 0xa0 ||
           (cp < 0x80 && std::string_view("!?.,:;'\"()-").find(static_cast<char>(cp)) != std::string_view::npos) ||
           cp == 0x060c || cp == 0x061f;
}

// Where a line may break besides spaces: between Chinese, Japanese or Thai characters (they put
// no spaces between words), never before a closing mark or a Thai vowel or tone mark.
bool BreaksBefore(uint32_t prev, uint32_t cp) {
    auto cjk = [](uint32_t c) {
        return (c >= 0x3040 && c <= 0x30ff) || (c >= 0x3400 && c <= 0x9fff) || (c >= 0xf900 && c <= 0xfaff) ||
               (c >= 0xff01 && c <= 0xff5e);
    };
    auto thai = [](uint32_t c) { return c >= 0x0e01 && c <= 0x0e5b; };
    auto thaiMark = [](uint32_t c) {
        return c == 0x0e31 || (c >= 0x0e33 && c <= 0x0e3a) || (c >= 0x0e47 && c <= 0x0e4e);
    };
    static const std::u32string_view kClosing =
        U"、。，．！？：；）」』〕】〜ー・ゃゅょっャュョッぁぃぅぇぉァィゥェォ!?.,:;)";
    if (kClosing.find(static_cast<char32_t>(cp)) != std::u32string_view::npos) return false;
    if (thaiMark(cp) || (thai(prev) && (cp == 0x0e30 || cp == 0x0e32 || cp == 0x0e45))) return false;
    if (prev >= 0x0e40 && prev <= 0x0e44) return false;  // a leading vowel stays with its consonant
    return (cjk(prev) || thai(prev)) && (cjk(cp) || thai(cp));
}
}  // namespace

void SetFallbackFaces(std::vector<FallbackFace> faces) { Faces() = std::move(faces); }

void SetTextRules(TextRules rules) { Rules() = std::move(rules); }

void PrefetchFontFile(const std::string& file) { FontFileBytes(file); }

TTF_Font* OpenFont(std::string_view fileView, int pixelSize) {
    return OpenFontAs(fileView, pixelSize, Shaping::Natural);
}

namespace {
TTF_Font* OpenFontAs(std::string_view fileView, int pixelSize, Shaping shaping) {
    std::string why;
    const TtfApi* ttf = TtfLibrary(&why);
    FontCache& cache = Fonts();
    // A font forced one way is an instance of its own (the direction is the font's state).
    const int key = pixelSize | (static_cast<int>(shaping) << 24);
    if (auto it = cache.fonts.find(FontKeyView{fileView, key}); it != cache.fonts.end()) return it->second;
    std::string file(fileView);
    if (files::Arriving(file)) return nullptr;  // asked again once it is here
    TTF_Font* font = nullptr;
    if (ttf) {
        auto bytes = FontFileBytes(file);
        SDL_RWops* rw = bytes->empty() ? nullptr : SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size()));
        font = rw ? ttf->TTF_OpenFontRW(rw, 1, pixelSize) : ttf->TTF_OpenFont(file.c_str(), pixelSize);
        why = SDL_GetError();
    }
    // A fallback face is shaped as its script, and right to left where that script runs so.
    if (font)
        for (const FallbackFace& f : Faces())
            if (f.file == file && !f.script.empty()) {
                ttf->TTF_SetFontScriptName(font, f.script.c_str());
                ttf->TTF_SetFontDirection(font, f.rtl ? TTF_DIRECTION_RTL : TTF_DIRECTION_LTR);
            }
    if (font && shaping != Shaping::Natural)
        ttf->TTF_SetFontDirection(font, shaping == Shaping::RightToLeft ? TTF_DIRECTION_RTL : TTF_DIRECTION_LTR);
    if (!font && cache.failed.insert(file).second && CurrentPlatform().system)
        CurrentPlatform().system->DebugLog(System::Level::Warning, "Text: cannot open font '" + file + "': " + why);
    cache.fonts.emplace(FontKey{file, key}, font);
    return font;
}
}  // namespace

bool ParseTextColor(std::string_view s, Color& out) {
    if (!s.empty() && s[0] == '#') {
        if (s.size() != 7 && s.size() != 9) return false;
        int c[8] = {0, 0, 0, 0, 0, 0, 15, 15};
        for (size_t i = 1; i < s.size(); ++i)
            if (!HexDigit(s[i], c[i - 1])) return false;
        out = Color((c[0] * 16 + c[1]) / 255.0f, (c[2] * 16 + c[3]) / 255.0f, (c[4] * 16 + c[5]) / 255.0f,
                    (c[6] * 16 + c[7]) / 255.0f);
        return true;
    }
    struct Named {
        const char* name;
        uint32_t rgb;
    };
    static constexpr Named names[] = {{"black", 0x000000},   {"blue", 0x0000ff},   {"cyan", 0x00ffff},
                                      {"green", 0x008000},   {"grey", 0x808080},   {"gray", 0x808080},
                                      {"magenta", 0xff00ff}, {"orange", 0xffa500}, {"red", 0xff0000},
                                      {"white", 0xffffff},   {"yellow", 0xffff00}};
    for (const auto& n : names)
        if (s == n.name) {
            out = Color(((n.rgb >> 16) & 255) / 255.0f, ((n.rgb >> 8) & 255) / 255.0f, (n.rgb & 255) / 255.0f, 1);
            return true;
        }
    return false;
}

// Splits the text into spans that cover `plain` without gaps: "a<size=20>b</size>c" gives "abc"
// with spans [0,1), [1,2) at size 20 and [2,3). Size and colour have separate stacks, so their
// tags need not nest within each other, and an unclosed tag lasts to the end.
void TextLayouter::Parse(std::string_view text, bool rich, std::string& plain) {
    spans_.clear();
    plain.clear();
    colorStack_.clear();
    sizeStack_.clear();
    uint32_t spanStart = 0;
    // Records the text since the last span under the current stack tops, so it has to run before a
    // tag pushes or pops. Adjacent tags leave no empty span.
    auto closeSpan = [&] {
        if (plain.size() == spanStart) return;
        Span s{spanStart, static_cast<uint32_t>(plain.size()), sizeStack_.empty() ? 0 : sizeStack_.back(),
               !colorStack_.empty(), colorStack_.empty() ? Color() : colorStack_.back()};
        spans_.push_back(s);
        spanStart = static_cast<uint32_t>(plain.size());
    };
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r') continue;
        if (c == '<' && rich) {
            size_t close = text.find('>', i + 1);
            if (close != std::string_view::npos) {
                std::string_view tag = text.substr(i + 1, close - i - 1);
                bool known = true;
                float size = 0;
                Color color;
                if (tag == "/size" && !sizeStack_.empty()) {
                    closeSpan();
                    sizeStack_.pop_back();
                } else if (tag == "/color" && !colorStack_.empty()) {
                    closeSpan();
                    colorStack_.pop_back();
                } else if (tag.substr(0, 5) == "size=" && ParseSize(tag.substr(5), size)) {
                    closeSpan();
                    sizeStack_.push_back(size);
                } else if (tag.substr(0, 6) == "color=" && ParseTextColor(tag.substr(6), color)) {
                    closeSpan();
                    colorStack_.push_back(color);
                } else {
                    // The tag stays visible as text. Only this '<' is copied and scanning resumes
                    // right after it, so in "<<size=20>" the second '<' still opens a tag.
                    known = false;
                }
                if (known) {
                    i = close;
                    continue;
                }
            }
        }
        plain.push_back(c);
    }
    closeSpan();
    // Empty text still gets one span: LayoutAt reads fonts_[0], and an empty line takes its height
    // from a span's font.
    if (spans_.empty()) spans_.push_back({0, static_cast<uint32_t>(plain.size()), 0, false, Color()});
}

void TextLayouter::SplitByFace(const std::string& plain, std::string_view fontFile) {
    const std::vector<FallbackFace>& faces = Faces();
    const TtfApi* ttf = TtfLibrary();
    if (faces.empty() || !ttf) return;
    // Which faces have a glyph does not depend on the size.
    TTF_Font* own = OpenFont(fontFile, 16);
    std::vector<TTF_Font*> fb;
    for (const FallbackFace& f : faces) fb.push_back(OpenFont(f.file, 16));
    auto has = [&](int face, uint32_t cp) {
        TTF_Font* f = face < 0 ? own : fb[static_cast<size_t>(face)];
        return f && ttf->TTF_GlyphIsProvided32(f, cp);
    };
    auto faceOf = [&](uint32_t cp) {
        for (size_t i = 0; i < faces.size(); ++i)
            if (!faces[i].script.empty() && InScript(cp, faces[i].script) && has(static_cast<int>(i), cp))
                return static_cast<int>(i);
        if (!own || has(-1, cp)) return -1;
        for (size_t i = 0; i < faces.size(); ++i)
            if (has(static_cast<int>(i), cp)) return static_cast<int>(i);
        return -1;  // drawn as the text font's missing-glyph box
    };
    // In a right-to-left text, spaces and punctuation go with the right-to-left face: a space
    // between a number and a word then stays between them, and brackets are mirrored.
    int rtlFace = -1;
    for (uint32_t p = 0; p < plain.size(); p = NextChar(plain, p)) {
        const uint32_t cp = CodePoint(plain, p);
        if (Neutral(cp) || (cp >= '0' && cp <= '9')) continue;
        const int f = faceOf(cp);
        if (f >= 0 && faces[static_cast<size_t>(f)].rtl) rtlFace = f;
        break;
    }
    std::vector<Span> out;
    for (const Span& s : spans_) {
        uint32_t start = s.begin;
        int face = -2;  // none yet
        for (uint32_t p = s.begin; p < s.end; p = NextChar(plain, p)) {
            const uint32_t cp = CodePoint(plain, p);
            // A point or comma inside a number is the number's ("96.13").
            const uint32_t next = NextChar(plain, p);
            const bool inNumber = (cp == '.' || cp == ',') && p > 0 && plain[p - 1] >= '0' && plain[p - 1] <= '9' &&
                                  next < plain.size() && plain[next] >= '0' && plain[next] <= '9';
            const bool neutral = Neutral(cp) && !inNumber;
            const int f = neutral && rtlFace >= 0 && has(rtlFace, cp)            ? rtlFace
                          : face != -2 && (neutral || inNumber) && has(face, cp) ? face
                                                                                 : faceOf(cp);
            if (face == -2) face = f;
            if (f == face) continue;
            Span t = s;
            t.begin = start, t.end = p, t.face = face;
            out.push_back(t);
            start = p, face = f;
        }
        Span t = s;
        t.begin = start, t.end = s.end, t.face = face < -1 ? -1 : face;
        out.push_back(t);
    }
    spans_ = std::move(out);
}

size_t TextLayouter::SpanAt(uint32_t pos) const {
    auto it = std::upper_bound(spans_.begin(), spans_.end(), pos,
                               [](uint32_t p, const Span& s) { return p < s.begin; });
    return it == spans_.begin() ? 0 : static_cast<size_t>(it - spans_.begin() - 1);
}

// Adds up the pieces of [begin, end) span by span, each in its own font. fonts_ must already match
// spans_ index for index. A span whose font did not open counts as zero width.
float TextLayouter::Measure(const std::string& plain, uint32_t begin, uint32_t end) {
    float total = 0;
    for (size_t s = SpanAt(begin); s < spans_.size() && spans_[s].begin < end; ++s) {
        uint32_t a = std::max(begin, spans_[s].begin), b = std::min(end, spans_[s].end);
        if (a >= b || !fonts_[s].font) continue;
        // SDL_ttf wants a terminated string, so the piece is copied into a buffer that is reused
        // between calls.
        scratch_.assign(plain, a, b - a);
        int w = 0, h = 0;
        if (TtfLibrary()->TTF_SizeUTF8(fonts_[s].font, scratch_.c_str(), &w, &h) == 0) total += w * stretch_;
    }
    return total;
}

TTF_Font* TextLayouter::DirectedFont(size_t span, bool rtl) {
    const int face = spans_[span].face;
    const bool natural = face >= 0 && static_cast<size_t>(face) < Faces().size() &&
                         Faces()[static_cast<size_t>(face)].rtl;
    if (natural == rtl || !fonts_[span].font) return fonts_[span].font;
    const std::string_view file = face >= 0 && static_cast<size_t>(face) < Faces().size()
                                      ? Faces()[static_cast<size_t>(face)].file
                                      : fontFile_;
    TTF_Font* f = OpenFontAs(file, fonts_[span].pixelSize, rtl ? Shaping::RightToLeft : Shaping::LeftToRight);
    return f ? f : fonts_[span].font;
}

// The runs of [begin, end), each a face's piece of one direction, from the left: in logical order,
// or in the bidi algorithm's visual order (a right-to-left stretch's pieces from its end, each
// shaped right to left) where the program gives it.
void TextLayouter::PlaceRuns(const std::string& plain, uint32_t begin, uint32_t end, TextLayout& out, float& x) {
    visual_.clear();
    if (Rules().visualRuns && begin < end) {
        Rules().visualRuns(std::string_view(plain).substr(begin, end - begin), Rules().rtl, visual_);
        for (DirectionalRun& d : visual_) d.begin += begin, d.end += begin;
    }
    if (visual_.empty()) visual_.push_back({begin, end, false});
    for (const DirectionalRun& d : visual_) {
        const size_t first = out.runs.size();
        for (size_t s = SpanAt(d.begin); s < spans_.size() && spans_[s].begin < d.end; ++s) {
            uint32_t a = std::max(d.begin, spans_[s].begin), b = std::min(d.end, spans_[s].end);
            if (a >= b) continue;
            TextRun r;
            r.begin = a;
            r.end = b;
            r.font = d.rtl || Rules().visualRuns ? DirectedFont(s, d.rtl) : fonts_[s].font;
            r.pixelSize = fonts_[s].pixelSize;
            r.width = Measure(plain, a, b);
            r.ascent = fonts_[s].ascent;
            r.hasColor = spans_[s].hasColor;
            r.color = spans_[s].color;
            out.runs.push_back(r);
        }
        if (d.rtl) std::reverse(out.runs.begin() + static_cast<std::ptrdiff_t>(first), out.runs.end());
        for (size_t i = first; i < out.runs.size(); ++i) {
            out.runs[i].x = x;
            x += out.runs[i].width;
        }
    }
}

void TextLayouter::EmitLine(const std::string& plain, uint32_t begin, uint32_t end, TextLayout& out) {
    if (line_.full) return;
    TextLine l;
    l.firstRun = static_cast<uint32_t>(out.runs.size());
    l.begin = begin;
    l.end = end;
    float x = 0, skip = 0, ascent = 0;
    size_t s = SpanAt(begin);
    if (begin == end) {
        skip = fonts_[s].lineSkip;
        ascent = fonts_[s].lineAscent;
    }
    for (; s < spans_.size() && spans_[s].begin < end; ++s) {
        if (std::max(begin, spans_[s].begin) >= std::min(end, spans_[s].end)) continue;
        skip = std::max(skip, fonts_[s].lineSkip);
        ascent = std::max(ascent, fonts_[s].lineAscent);
    }
    PlaceRuns(plain, begin, end, out, x);
    if (line_.y + skip > maxHeight_ + kEps) {  // truncated: this line and all after it
        line_.full = true;
        out.runs.resize(l.firstRun);
        return;
    }
    l.runCount = static_cast<uint32_t>(out.runs.size()) - l.firstRun;
    // Without the bidi algorithm, a line that starts right to left (its first letter) places its
    // runs from the right; each run's own letters are ordered by the shaper.
    bool rtl = false;
    for (uint32_t p = begin; p < end && !Rules().visualRuns; p = NextChar(plain, p)) {
        const uint32_t cp = CodePoint(plain, p);
        if (Neutral(cp) || (cp >= '0' && cp <= '9')) continue;
        rtl = InScript(cp, "Arab");
        break;
    }
    if (rtl)
        for (uint32_t r = l.firstRun; r < out.runs.size(); ++r) out.runs[r].x = x - (out.runs[r].x + out.runs[r].width);
    l.y = line_.y;
    l.width = x;
    l.height = skip;
    l.ascent = ascent;
    if (x > maxWidth_ + kEps) line_.tooWide = true;
    line_.bottom = line_.y + skip;
    line_.y += skip * lineSpacing_;
    out.lines.push_back(l);
}

void TextLayouter::LayoutAt(int size, const Style& style, TextLayout& out) {
    out.runs.clear();
    out.lines.clear();
    out.brokeWord = false;
    out.fontSize = size;
    out.pixelSize = std::max(1, static_cast<int>(std::lround(size * unit_)));
    line_ = LineState{};
    lineSpacing_ = style.lineSpacing;
    fonts_.resize(spans_.size());
    for (size_t i = 0; i < spans_.size(); ++i) {
        float sz = spans_[i].size > 0 ? spans_[i].size : static_cast<float>(size);
        int px = std::max(1, static_cast<int>(std::lround(sz * unit_)));
        const int face = spans_[i].face;
        TTF_Font* f = OpenFont(face < 0 || static_cast<size_t>(face) >= Faces().size()
                                   ? style.fontFile
                                   : std::string_view(Faces()[static_cast<size_t>(face)].file),
                               px);
        fonts_[i] = {f, px, f ? static_cast<float>(TtfLibrary()->TTF_FontAscent(f)) : 0.0f,
                     f ? static_cast<float>(TtfLibrary()->TTF_FontLineSkip(f)) : 0.0f};
        fonts_[i].lineAscent = fonts_[i].ascent;
        // A fallback face's glyphs sit on the text font's lines: its taller line box would push
        // the text down and out of its box.
        if (face >= 0)
            if (TTF_Font* own = OpenFont(style.fontFile, px)) {
                fonts_[i].lineAscent = static_cast<float>(TtfLibrary()->TTF_FontAscent(own));
                fonts_[i].lineSkip = static_cast<float>(TtfLibrary()->TTF_FontLineSkip(own));
            }
    }
    if (!fonts_[0].font) {
        out.fits = false;
        return;
    }
    const std::string& plain = out.plain;
    const uint32_t n = static_cast<uint32_t>(plain.size());
    uint32_t pos = 0;
    while (!line_.full) {
        size_t nlPos = plain.find('\n', pos);
        uint32_t b = nlPos == std::string::npos ? n : static_cast<uint32_t>(nlPos);
        // One paragraph [pos, b), wrapped at spaces, or where the language's rules allow.
        const bool useBreaks = static_cast<bool>(Rules().lineBreaks);
        if (useBreaks) {
            breaks_.clear();
            Rules().lineBreaks(std::string_view(plain).substr(pos, b - pos), breaks_);
            for (uint32_t& k : breaks_) k += pos;
        }
        uint32_t lineStart = pos, cur = pos, i = pos;
        bool hasWord = false, emitted = false;
        while (i < b && !line_.full) {
            uint32_t ws = i;
            while (ws < b && plain[ws] == ' ') ++ws;
            if (ws == b) break;
            // The word runs to the next space, or to where the script lets a line break.
            uint32_t we = ws, prev = 0;
            if (useBreaks) {
                // To the next place the language's rules let a line break, less its spaces.
                auto next = std::upper_bound(breaks_.begin(), breaks_.end(), ws);
                we = next == breaks_.end() ? b : std::min(b, *next);
                while (we > ws && plain[we - 1] == ' ') --we;
            }
            while (!useBreaks && we < b && plain[we] != ' ') {
                const uint32_t cp = CodePoint(plain, we);
                if (we > ws && BreaksBefore(prev, cp)) break;
                prev = cp;
                we = NextChar(plain, we);
            }
            if (Measure(plain, lineStart, we) <= maxWidth_ + kEps) {
                cur = i = we;
                hasWord = true;
                continue;
            }
            if (hasWord) {  // the word goes to the next line
                EmitLine(plain, lineStart, cur, out);
                emitted = true;
                lineStart = cur = i = ws;
                hasWord = false;
                continue;
            }
            // A word wider than the whole line: split it between characters.
            out.brokeWord = true;
            uint32_t e = NextChar(plain, ws);
            while (e < we) {
                uint32_t e2 = NextChar(plain, e);
                if (Measure(plain, lineStart, e2) > maxWidth_ + kEps) break;
                e = e2;
            }
            EmitLine(plain, lineStart, e, out);
            emitted = true;
            lineStart = cur = i = e;
        }
        if (hasWord || !emitted) EmitLine(plain, lineStart, hasWord ? cur : lineStart, out);
        if (b >= n) break;
        pos = b + 1;
    }
    out.fits = !line_.full && !line_.tooWide && !out.brokeWord;
    out.blockHeight = line_.bottom;
}

void TextLayouter::Layout(const Style& style, CanvasRect rect, float pixelsPerUnit, Vec2 scale, TextLayout& out) {
    float sy = std::fabs(scale.y), sx = std::fabs(scale.x);
    unit_ = pixelsPerUnit * sy;
    stretch_ = sy > 0 ? sx / sy : 1;
    maxWidth_ = out.width = rect.w * pixelsPerUnit;
    maxHeight_ = out.height = rect.h * pixelsPerUnit;
    Parse(style.text, style.richText, out.plain);
    SplitByFace(out.plain, style.fontFile);
    fontFile_.assign(style.fontFile);
    if (unit_ <= 0 || style.fontFile.empty()) {
        out.runs.clear();
        out.lines.clear();
        out.fits = false;
        out.blockHeight = 0;
        return;
    }
    if (style.bestFit) {
        int lo = style.bestFitMin, hi = std::max(style.bestFitMin, style.bestFitMax);
        for (int s = hi; s >= lo; --s) {
            LayoutAt(s, style, out);
            if (out.fits) break;
        }
    } else {
        LayoutAt(style.fontSize, style, out);
    }
    // Place the block and each line by the anchor.
    int a = static_cast<int>(style.alignment);
    int col = a % 3, row = a / 3;
    float top = row == 0 ? 0 : row == 1 ? (out.height - out.blockHeight) * 0.5f : out.height - out.blockHeight;
    for (TextLine& l : out.lines) {
        l.y += top;
        l.x = col == 0 ? 0 : col == 1 ? (out.width - l.width) * 0.5f : out.width - l.width;
    }
}

void TextLayouter::Layout(const Text& text, CanvasRect rect, float pixelsPerUnit, Vec2 scale, TextLayout& out) {
    Style s;
    if (text.font()) s.fontFile = text.font()->path;
    s.text = text.text();
    s.fontSize = text.fontSize();
    s.bestFit = text.bestFit();
    s.bestFitMin = text.bestFitMin();
    s.bestFitMax = text.bestFitMax();
    s.alignment = text.alignment();
    s.lineSpacing = text.lineSpacing();
    s.richText = text.richText();
    Layout(s, rect, pixelsPerUnit, scale, out);
}

TextLayout LayoutText(const Text& text, CanvasRect rect, float pixelsPerUnit, Vec2 scale) {
    // Kept between calls so its buffers are reused; calls must therefore not overlap.
    static TextLayouter layouter;
    TextLayout out;
    layouter.Layout(text, rect, pixelsPerUnit, scale, out);
    return out;
}
