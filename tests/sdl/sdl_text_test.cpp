// Text layout: wrapping, line breaks, truncation, alignment, best fit and rich-text markup.
#include "SdlTestSupport.h"
#include "platform/sdl/SdlText.h"

using namespace sdltest;

namespace {
using Lines = std::vector<std::string>;

struct TextLayoutTest : ::testing::Test {
    void SetUp() override {
        font = MakeFont("Rambla-Bold");
        // A skip in SetUp keeps the test body from running, so tests may use the font without
        // checking it.
        if (!font) GTEST_SKIP() << "the game's fonts are not installed";
        text.SetFont(font);
        text.SetFontSize(20);
    }
    // Pixel width of `s` in the test font at `size` (1 pixel per unit).
    int Width(const std::string& s, int size = 20) {
        int w = 0, h = 0;
        // Expected widths are measured from the font itself, so the tests hold no pixel numbers
        // tied to one face.
        TTF_SizeUTF8(OpenFont(font->path, size), s.c_str(), &w, &h);
        return w;
    }
    int LineSkip(int size = 20) { return TTF_FontLineSkip(OpenFont(font->path, size)); }
    std::vector<std::string> LinesOf(const TextLayout& l) {
        std::vector<std::string> out;
        for (size_t i = 0; i < l.lines.size(); ++i) out.push_back(l.LineText(i));
        return out;
    }
    void CheckBestFit();
    // The rectangle starts at the origin, so line positions can be read as offsets within it.
    TextLayout At(float w, float h, float ppu = 1) { return LayoutText(text, {0, 0, w, h}, ppu); }
    std::shared_ptr<Font> font;
    Text text;
};

}  // namespace

TEST_F(TextLayoutTest, WrapsAtSpacesAndBreaksAtNewlines) {
    const float wide = 1000, tall = 1000;
    // Each narrow width is a measured text plus one pixel, enough for that text but not for
    // another word. At the width of "one two" the third word moves down; at the width of "three"
    // each word stands alone. The empty line between two newlines is kept.
    struct Case {
        std::string text;
        float width;
        Lines lines;
    } cases[] = {
        {"one two three", wide, {"one two three"}},
        {"one two three", Width("one two") + 1.0f, {"one two", "three"}},
        {"one two three", Width("three") + 1.0f, {"one", "two", "three"}},
        {"one   two", Width("one") + 1.0f, {"one", "two"}},  // spaces at a wrap are dropped
        {"a\nb\n\nc", wide, {"a", "b", "", "c"}},
        {"one two\nthree four", Width("three") + 1.0f, {"one", "two", "three", "four"}},
    };
    for (const Case& c : cases) {
        text.SetText(c.text);
        TextLayout l = At(c.width, tall);
        EXPECT_EQ(LinesOf(l), c.lines) << c.text << " in " << c.width;
        EXPECT_TRUE(l.fits) << c.text;
        // Half a pixel is allowed for rounding.
        for (const TextLine& line : l.lines) EXPECT_LE(line.width, c.width + 0.5f) << c.text;
    }
}

TEST_F(TextLayoutTest, SplitsAWordLongerThanTheLine) {
    text.SetText("abcdefghij xy");
    TextLayout l = At(Width("abcd") + 1.0f, 1000);
    // The long word is cut wherever the line is full, and its remainder "ij" still shares a line
    // with the next word.
    EXPECT_EQ(LinesOf(l), (Lines{"abcd", "efgh", "ij xy"}));
    EXPECT_TRUE(l.brokeWord);
    // The height is ample, so it is the split word alone that makes the text count as not fitting.
    EXPECT_FALSE(l.fits);
}

TEST_F(TextLayoutTest, DropsLinesBelowTheRect) {
    text.SetText("1\n2\n3\n4\n5");
    // Two lines end at 2.0 line heights, and a third would end at 3.0, past the 2.5 available.
    TextLayout l = At(100, 2.5f * LineSkip());
    EXPECT_EQ(LinesOf(l), (Lines{"1", "2"}));
    EXPECT_FALSE(l.fits);
    // Lines now step by half a height while one still needs its full height: four take 3 x 0.5 + 1
    // = 2.5, and a fifth would need 3.
    text.SetLineSpacing(0.5f);  // half the line height: four lines fit
    EXPECT_EQ(At(100, 2.5f * LineSkip()).lines.size(), 4u);
}

TEST_F(TextLayoutTest, AnchorsPlaceTheBlockAndEachLine) {
    text.SetText("Hi\nHello");
    const float W = 200, H = 120;
    const float hi = Width("Hi"), hello = Width("Hello"), block = 2.0f * LineSkip();
    // The test relies on the nine alignments being numbered row by row from the top left. For a =
    // 5 the column is 2 and the row 1, so lines end at the right edge and the block is centred
    // vertically.
    for (int a = 0; a < 9; ++a) {
        text.SetAlignment(static_cast<Align>(a));
        TextLayout l = At(W, H);
        ASSERT_EQ(l.lines.size(), 2u);
        float col = (a % 3) * 0.5f, row = (a / 3) * 0.5f;  // 0, 1/2, 1 of the free space
        // Each line is placed by its own width, so the two differ in x unless the column is the
        // left one.
        EXPECT_NEAR(l.lines[0].x, (W - hi) * col, 1) << a;
        EXPECT_NEAR(l.lines[1].x, (W - hello) * col, 1) << a;
        EXPECT_NEAR(l.lines[0].y, (H - block) * row, 1) << a;
        EXPECT_NEAR(l.lines[1].y, l.lines[0].y + LineSkip(), 1) << a;
    }
}

TEST_F(TextLayoutTest, BestFitTakesTheLargestSizeThatFits) {
    auto digital = MakeFont("Digital-7MonoA");
    for (const auto& f : {font, digital}) {
        // The second font may be absent; the first is certain here because SetUp skips without it.
        if (!f) continue;
        text.SetFont(f);
        CheckBestFit();
    }
}

void TextLayoutTest::CheckBestFit() {
    // The check runs once for each font, so a failure message has to say which one it was.
    SCOPED_TRACE(text.font()->path);
    text.SetText("JACKPOT 1,000,000");
    text.SetBestFit(true);
    text.SetBestFitMin(8);
    text.SetBestFitMax(60);
    struct Case {
        float w, h, ppu;
    } cases[] = {{300, 60, 1}, {120, 90, 1}, {80, 24, 1}, {300, 60, 2.5f}, {120, 200, 1}};
    for (const Case& c : cases) {
        TextLayout l = At(c.w, c.h, c.ppu);
        // The size must lie strictly between the limits. At the maximum, a larger size might still
        // fit, and at the minimum the text might not fit at all, so the comparison below would
        // prove nothing.
        ASSERT_GT(l.fontSize, 8) << c.w << "x" << c.h;
        ASSERT_LT(l.fontSize, 60) << c.w << "x" << c.h;
        EXPECT_TRUE(l.fits);
        // The same text at a fixed size: the chosen one fits, one more does not.
        Text fixed = text;
        // Best fit is switched off on a copy, leaving the shared text ready for the next case.
        fixed.SetBestFit(false);
        fixed.SetFontSize(l.fontSize);
        EXPECT_TRUE(LayoutText(fixed, {0, 0, c.w, c.h}, c.ppu).fits);
        fixed.SetFontSize(l.fontSize + 1);
        EXPECT_FALSE(LayoutText(fixed, {0, 0, c.w, c.h}, c.ppu).fits) << c.w << "x" << c.h << " at " << l.fontSize;
    }
    EXPECT_EQ(At(2000, 2000).fontSize, 60);  // everything fits: the maximum
    EXPECT_EQ(At(10, 5).fontSize, 8);        // nothing fits: the minimum
    text.SetBestFit(false);
    // The 20 comes from SetUp, so best fit has chosen sizes without overwriting the text's own.
    EXPECT_EQ(At(10, 5).fontSize, 20);  // off: the text's own size
}

TEST_F(TextLayoutTest, BestFitIsTheSameAtEveryResolution) {
    text.SetText("Spin to win");
    text.SetBestFit(true);
    // The chosen size is in units, not pixels, so it should barely change with resolution. A
    // difference of one is allowed because glyph widths round differently at each pixel size.
    int at1 = At(150, 40, 1).fontSize;
    EXPECT_NEAR(At(150, 40, 2).fontSize, at1, 1);
    EXPECT_NEAR(At(150, 40, 3).fontSize, at1, 1);
    EXPECT_EQ(At(150, 40, 2).pixelSize, 2 * At(150, 40, 2).fontSize);
}

TEST_F(TextLayoutTest, RichTextMarkup) {
    // A valid tag is removed and starts a new run; a closing tag returns to the enclosing size, so
    // "c" in the nested case is 30 again, not 20. A tag that cannot be read stays as visible text
    // together with its closing tag, and the whole text remains one run.
    struct Case {
        std::string text;
        std::string plain;
        std::vector<int> runSizes;  // pixel size of each run
    } cases[] = {
        {"a<size=30>b</size>c", "abc", {20, 30, 20}},
        {"<size=30>a<size=10>b</size>c</size>", "abc", {30, 10, 30}},
        {"<size=abc>x</size>", "<size=abc>x</size>", {20}},
        {"</size>x", "</size>x", {20}},
        {"<color=#12345>x</color>", "<color=#12345>x</color>", {20}},
        {"<b>x</b>", "<b>x</b>", {20}},
        {"a < b > c", "a < b > c", {20}},
        {"unclosed <size=30", "unclosed <size=30", {20}},
    };
    for (const Case& c : cases) {
        text.SetText(c.text);
        TextLayout l = At(1000, 1000);
        EXPECT_EQ(l.plain, c.plain) << c.text;
        std::vector<int> sizes;
        for (const TextRun& r : l.runs) sizes.push_back(r.pixelSize);
        EXPECT_EQ(sizes, c.runSizes) << c.text;
    }
    // With markup off, even a valid tag is shown as written.
    text.SetRichText(false);
    text.SetText("a<size=30>b</size>");
    EXPECT_EQ(At(1000, 1000).plain, "a<size=30>b</size>");
}

TEST_F(TextLayoutTest, ColourTagsNestAndCarryAlpha) {
    text.SetText("<color=#ff0000>r<color=#00ff0080>g</color>r</color>n");
    TextLayout l = At(1000, 1000);
    // The runs are r, g, r and n: every change of colour starts a new one, and closing the inner
    // tag brings the red back.
    ASSERT_EQ(l.runs.size(), 4u);
    EXPECT_TRUE(l.runs[0].hasColor);
    EXPECT_EQ(l.runs[0].color, Color(1, 0, 0, 1));
    EXPECT_NEAR(l.runs[1].color.g, 1, 1e-6);
    // Eight digits carry alpha last: 0x80 is 128, about 0.502. Six digits give an alpha of 1.
    EXPECT_NEAR(l.runs[1].color.a, 128 / 255.0f, 1e-6);
    EXPECT_EQ(l.runs[2].color, Color(1, 0, 0, 1));
    // Outside the tags a run has no colour of its own, which is distinct from having one equal to
    // the text's.
    EXPECT_FALSE(l.runs[3].hasColor);
    Color c;
    EXPECT_TRUE(ParseTextColor("yellow", c));
    EXPECT_EQ(c, Color(1, 1, 0, 1));
    // The length is right but g is not a hexadecimal digit.
    EXPECT_FALSE(ParseTextColor("#ggg000", c));
}

TEST_F(TextLayoutTest, MixedSizesShareABaseline) {
    text.SetText("a<size=40>B</size>c");
    TextLayout l = At(1000, 1000);
    ASSERT_EQ(l.lines.size(), 1u);
    ASSERT_EQ(l.runs.size(), 3u);
    // The tallest run sets the height of the whole line.
    EXPECT_EQ(l.lines[0].height, LineSkip(40));
    // The line's ascent covers that of each run, which leaves room for all of them to stand on one
    // baseline.
    for (const TextRun& r : l.runs) EXPECT_GE(l.lines[0].ascent, r.ascent);
    EXPECT_NEAR(l.runs[1].x, Width("a"), 0.5);
}

// A face for what the text font lacks: each character from the first face that has it, lines
// broken between Japanese characters but never before a closing mark, and a right-to-left line's
// runs placed from the right.
TEST_F(TextLayoutTest, FallbackFacesBreaksBetweenCjkCharactersAndRightToLeftRuns) {
    const std::string ja = std::string(VELMORA_BUILD_DIR) + "/fonts/velmora-ja.otf";
    const std::string ar = std::string(VELMORA_BUILD_DIR) + "/fonts/velmora-ar.otf";
    if (!OpenFont(ja, 20) || !OpenFont(ar, 20)) GTEST_SKIP() << "the build's faces were not made";
    // The fallback faces are shared by all text, so they are cleared by a destructor, which also
    // runs when an assertion returns early.
    struct Restore {
        ~Restore() { SetFallbackFaces({}); }
    } restore;
    SetFallbackFaces({{ja, "", false}, {ar, "Arab", true}});

    text.SetText("毎日500無料クレジット！");
    TextLayout wide = At(1000, 1000);
    ASSERT_EQ(wide.lines.size(), 1u);
    ASSERT_EQ(wide.runs.size(), 3u) << "Japanese, the digits in the text font, Japanese";
    // Comparing pointers works because OpenFont returns the same handle for the same file and
    // size.
    EXPECT_EQ(wide.runs[0].font, OpenFont(ja, 20));
    EXPECT_EQ(wide.runs[1].font, OpenFont(font->path, 20));
    EXPECT_TRUE(wide.fits);
    // Narrower: broken between characters as a whole line, not split as a word too long.
    TextLayout narrow = At(wide.lines[0].width * 0.6f, 1000);
    ASSERT_EQ(narrow.lines.size(), 2u);
    // Breaking between Japanese characters is an ordinary wrap, unlike cutting a long Latin word,
    // which sets this flag.
    EXPECT_FALSE(narrow.brokeWord);
    EXPECT_NE(narrow.LineText(1).rfind("！", 0), 0u) << "a line starting with a closing mark";

    text.SetText("مع 15");
    TextLayout rtl = At(1000, 1000);
    ASSERT_EQ(rtl.runs.size(), 2u);
    EXPECT_EQ(rtl.runs[0].font, OpenFont(ar, 20)) << "the Arabic word with its space";
    // Runs stay in reading order in the list, and only their x positions are laid out from the
    // right.
    EXPECT_GT(rtl.runs[0].x, rtl.runs[1].x) << "the first word stands at the right";
}
