#pragma once
#include <SDL_ttf.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Math.h"
#include "platform/render/DrawList.h"
#include "platform/scene/Graphics.h"

// A piece of one line drawn with one font and colour.
struct TextRun {
    uint32_t begin = 0, end = 0;  // bytes of TextLayout::plain
    TTF_Font* font = nullptr;     // opened at `pixelSize`
    int pixelSize = 0;
    float x = 0;            // pixels from the line's left edge
    float width = 0;        // pixels, as drawn
    float ascent = 0;       // pixels from the top of the run's picture to its baseline
    bool hasColor = false;  // a colour tag overrides the text's colour
    Color color;
};

struct TextLine {
    uint32_t firstRun = 0, runCount = 0;  // into TextLayout::runs
    uint32_t begin = 0, end = 0;          // bytes of TextLayout::plain shown on the line
    float x = 0, y = 0;                   // pixels from the rect's top-left corner to the line's
    float width = 0;                      // pixels
    float height = 0;                     // pixels: the tallest font's line skip
    float ascent = 0;                     // pixels from the line's top to its baseline
};

// Where the words of a Text go inside its rect. Positions are in output pixels, measured from the
// rect's top-left corner, x right and y down.
struct TextLayout {
    int fontSize = 0;             // canvas units used: the text's size, or best fit's choice
    int pixelSize = 0;            // the pixel size of that font size
    bool fits = true;             // every line fitted the rect and no word had to be split
    bool brokeWord = false;       // a word longer than the width was split between characters
    float width = 0, height = 0;  // the rect in pixels
    float blockHeight = 0;        // pixels from the first line's top to the last line's bottom
    std::string plain;            // the text without its markup
    std::vector<TextRun> runs;
    std::vector<TextLine> lines;  // only those that fit vertically

    std::string LineText(size_t i) const {
        return i < lines.size() ? plain.substr(lines[i].begin, lines[i].end - lines[i].begin) : std::string();
    }
};

// The TTF font of `file` at `pixelSize`, opened once per process and kept. nullptr when the
// file cannot be opened (warned once per file).
TTF_Font* OpenFont(std::string_view file, int pixelSize);
// Reads a font file into memory ahead of its first OpenFont (any thread).
void PrefetchFontFile(const std::string& file);

// Faces for the characters a text's own font lacks, tried in order, each character drawn by the
// first face that has it. A face with a script (ISO 15924, as "Arab" or "Thai") is shaped as that
// script (right to left when `rtl`) and preferred for the script's letters even where the text's
// font has them; a line whose first letter is right to left places its runs right to left.
struct FallbackFace {
    std::string file;
    std::string script;
    bool rtl = false;
};
void SetFallbackFaces(std::vector<FallbackFace> faces);

// A line's stretch of one direction: bytes [begin, end) of the text, right to left when `rtl`.
struct DirectionalRun {
    uint32_t begin = 0, end = 0;
    bool rtl = false;
};
// What the program knows of the language beyond the fonts (ICU's rules on the desktop). Without
// it a line breaks at spaces and between CJK and Thai characters, and a line whose first letter
// is right to left places its runs right to left.
struct TextRules {
    // The byte offsets after which `paragraph` may break (as a line break iterator gives them).
    std::function<void(std::string_view paragraph, std::vector<uint32_t>& breaks)> lineBreaks;
    // `line`'s runs in visual order, left to right, by the bidi algorithm; its base direction
    // right to left when `rtl`, else that of its first strong character.
    std::function<void(std::string_view line, bool rtl, std::vector<DirectionalRun>& runs)> visualRuns;
    bool rtl = false;  // the language's paragraphs run right to left
};
void SetTextRules(TextRules rules);

// Lays out text, reusing the storage of the layouts it fills.
//  - word wrap to the rect width at spaces; a word longer than the width is split between
//    characters; "\n" starts a new line;
//  - line height = the font's line skip x lineSpacing; lines below the rect's bottom are dropped;
//  - the nine anchors place the block of lines and each line inside the rect;
//  - best fit: the largest size in [bestFitMin, bestFitMax] at which every word fits its line and
//    every line fits the rect, else bestFitMin;
//  - rich text: <size=N> (canvas units) and <color=#rrggbb>, <color=#rrggbbaa> or a colour name,
//    each closed by </size> / </color>, nestable; anything else stays literal text.
// Fonts open at pixel size = canvas size x pixelsPerUnit x |scale.y|.
class TextLayouter {
public:
    void Layout(const Text& text, CanvasRect rect, float pixelsPerUnit, Vec2 scale, TextLayout& out);
    // The same from the parts of a Text.
    struct Style {
        std::string_view fontFile;
        std::string_view text;
        int fontSize = 14;
        bool bestFit = false;
        int bestFitMin = 10, bestFitMax = 40;
        Align alignment = Align::UpperLeft;
        float lineSpacing = 1;
        bool richText = true;
    };
    void Layout(const Style& style, CanvasRect rect, float pixelsPerUnit, Vec2 scale, TextLayout& out);

private:
    struct Span {
        uint32_t begin, end;
        float size;  // canvas units; 0 = the base size
        bool hasColor;
        Color color;
        int face = -1;  // into the fallback faces; -1: the text's own font
    };
    struct SpanFont {
        TTF_Font* font;
        int pixelSize;
        float ascent, lineSkip;
        float lineAscent;  // the line's: the text font's even for a fallback face's run
    };
    void Parse(std::string_view text, bool rich, std::string& plain);
    void SplitByFace(const std::string& plain, std::string_view fontFile);
    void LayoutAt(int size, const Style& style, TextLayout& out);
    float Measure(const std::string& plain, uint32_t begin, uint32_t end);
    void EmitLine(const std::string& plain, uint32_t begin, uint32_t end, TextLayout& out);
    size_t SpanAt(uint32_t pos) const;
    void PlaceRuns(const std::string& plain, uint32_t begin, uint32_t end, TextLayout& out, float& x);
    TTF_Font* DirectedFont(size_t span, bool rtl);

    struct LineState {
        float y = 0;        // top of the next line
        float bottom = 0;   // bottom of the last line placed
        bool full = false;  // a line fell below the rect: no more lines
        bool tooWide = false;
    };
    std::vector<Span> spans_;
    std::vector<SpanFont> fonts_;
    std::vector<Color> colorStack_;
    std::vector<float> sizeStack_;
    std::string scratch_;
    std::vector<uint32_t> breaks_;
    std::vector<DirectionalRun> visual_;
    std::string fontFile_;
    float unit_ = 1;     // pixels per canvas unit of font size (ppu x |scale.y|)
    float stretch_ = 1;  // horizontal pixels per vertical pixel (|scale.x| / |scale.y|)
    float maxWidth_ = 0, maxHeight_ = 0;
    float lineSpacing_ = 1;
    LineState line_;
};

// Lays out `text` in `rect` (canvas units, world) for a view of `pixelsPerUnit`.
TextLayout LayoutText(const Text& text, CanvasRect rect, float pixelsPerUnit, Vec2 scale = {1, 1});

// Parses a colour: "#rrggbb", "#rrggbbaa" or a name (black, blue, cyan, green, grey, magenta,
// orange, red, white, yellow). False when it is none of these.
bool ParseTextColor(std::string_view s, Color& out);
