// The languages' rules in the text layout: lines in the bidi algorithm's visual order, Thai broken
// where ICU's line break iterator allows.
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <set>

#include "SdlTestSupport.h"
#include "app/game/GameLanguage.h"
#include "platform/sdl/SdlText.h"

using namespace sdltest;

namespace {
struct TextRulesTest : ::testing::Test {
    void SetUp() override {
        font = MakeFont("Rambla-Bold");
        if (!font) GTEST_SKIP() << "the game's fonts are not installed";
        text.SetFont(font);
        text.SetFontSize(20);
    }
    void TearDown() override {
        SetFallbackFaces({});
        SetTextRules({});
    }
    static std::string Face(const char* lang) {
        return std::string(VELMORA_BUILD_DIR) + "/fonts/velmora-" + lang + ".otf";
    }
    TextLayout At(float w, float h = 1000) { return LayoutText(text, {0, 0, w, h}, 1); }
    // The runs' texts from the left, spaces and the invisible bidi marks trimmed, runs of nothing
    // else left out.
    static std::vector<std::string> FromTheLeft(const TextLayout& l) {
        std::vector<const TextRun*> runs;
        for (const TextRun& r : l.runs) runs.push_back(&r);
        std::sort(runs.begin(), runs.end(), [](const TextRun* a, const TextRun* b) { return a->x < b->x; });
        std::vector<std::string> out;
        for (const TextRun* r : runs) {
            std::string s = l.plain.substr(r->begin, r->end - r->begin);
            for (const char* mark : {"\u200f", "\u202e", "\u202c"})
                for (size_t at; (at = s.find(mark)) != std::string::npos;) s.erase(at, 3);
            s.erase(0, s.find_first_not_of(' '));
            s.erase(s.find_last_not_of(' ') + 1);
            if (!s.empty()) out.push_back(s);
        }
        return out;
    }
    std::shared_ptr<Font> font;
    Text text;
};
}  // namespace

// An Arabic line that starts with a Latin word or a number, or has two Latin words together:
// each left-to-right stretch keeps its own order, the stretches and the Arabic words run from
// the right.
TEST_F(TextRulesTest, ArabicLinesInTheBidiAlgorithmsOrder) {
    if (!OpenFont(Face("ar"), 20)) GTEST_SKIP() << "the build's Arabic face was not made";
    UseLanguageFace("ar");
    struct Case {
        std::string text;
        std::vector<std::string> fromTheLeft;
    } cases[] = {
        {"Velmora ترحب بك", {"ترحب بك", "Velmora"}},
        {"500 رصيد مجاني", {"رصيد مجاني", "500"}},
        {"اضغط MAX BET الآن", {"الآن", "MAX", "BET", "اضغط"}},
        {"Velmora 5 دورات", {"دورات", "Velmora 5"}},
        {"مع 15", {"15", "مع"}},
    };
    for (const Case& c : cases) {
        text.SetText(c.text);
        const TextLayout l = At(1000);
        ASSERT_EQ(l.lines.size(), 1u) << c.text;
        EXPECT_EQ(FromTheLeft(l), c.fromTheLeft) << c.text;
        // Side by side, from the line's left edge.
        float x = 0;
        for (const TextRun& r : l.runs) {
            EXPECT_NEAR(r.x, x, 0.01) << c.text;
            x += r.width;
        }
    }
    // An English text keeps its order (and its fonts) under the same rules.
    text.SetText("MAX BET 500");
    const TextLayout en = At(1000);
    ASSERT_EQ(en.runs.size(), 1u);
    EXPECT_EQ(en.runs[0].font, OpenFont(font->path, 20));
}

// The mirrored test language: its words overridden right to left run from the right, their
// letters shaped right to left by a font of their own; a placeholder's number stays as it is.
TEST_F(TextRulesTest, MirroredWordsRunFromTheRight) {
    UseLanguageFace("ar-XB");
    text.SetText("\u200f\u202eSpin\u202c \u202enow\u202c 25");
    const TextLayout l = At(1000);
    ASSERT_EQ(l.lines.size(), 1u);
    const std::vector<std::string> runs = FromTheLeft(l);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0], "25");
    EXPECT_NE(runs[1].find("now"), std::string::npos);
    EXPECT_NE(runs[2].find("Spin"), std::string::npos);
    for (const TextRun& r : l.runs) {
        if (l.plain.substr(r.begin, r.end - r.begin).find("Spin") != std::string::npos) {
            EXPECT_NE(r.font, OpenFont(font->path, 20)) << "shaped right to left: another instance of the font";
        }
    }
}

// A long Thai text in a narrow box: every line ends where ICU's line break iterator for Thai
// allows (Thai puts no spaces between words), none is split inside a word, and all fit.
TEST_F(TextRulesTest, ThaiWrapsOnlyAtIcusBoundaries) {
    if (!OpenFont(Face("th"), 20)) GTEST_SKIP() << "the build's Thai face was not made";
    SetFallbackFaces({{Face("th"), "Thai", false}});
    UseLanguageRules("th");
    const std::string thai = "ช่วงนำโชคคือสิบถึงยี่สิบสปินที่สัญลักษณ์พิเศษออกบ่อยขึ้นเริ่มแบบสุ่มและเริ่มเสมอเมื่อเครดิตต่ำกว่าหนึ่งร้อย";
    // ICU's boundaries, as byte offsets.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createLineInstance(icu::Locale("th"), status));
    ASSERT_TRUE(U_SUCCESS(status));
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(thai);
    it->setText(u);
    std::set<size_t> boundaries;
    for (int32_t k = it->next(); k != icu::BreakIterator::DONE; k = it->next()) {
        std::string head;
        u.tempSubString(0, k).toUTF8String(head);
        boundaries.insert(head.size());
    }
    ASSERT_GT(boundaries.size(), 8u) << "ICU finds the words";

    // The shaper draws SARA AM (in the text) as NIKHAHIT and SARA AA: the subset face keeps both.
    TTF_Font* face = OpenFont(Face("th"), 20);
    EXPECT_TRUE(TTF_GlyphIsProvided32(face, 0x0e4d) && TTF_GlyphIsProvided32(face, 0x0e32));

    text.SetText(thai);
    for (float width : {120.0f, 200.0f, 320.0f}) {
        const TextLayout l = At(width);
        SCOPED_TRACE(width);
        ASSERT_GT(l.lines.size(), 2u);
        EXPECT_TRUE(l.fits);
        EXPECT_FALSE(l.brokeWord);
        std::string joined;
        for (size_t i = 0; i < l.lines.size(); ++i) {
            EXPECT_TRUE(boundaries.count(l.lines[i].end)) << "line " << i << " ends inside a word: " << l.LineText(i);
            EXPECT_LE(l.lines[i].width, width + 0.5f);
            joined += l.LineText(i);
        }
        EXPECT_EQ(joined, thai) << "every character on a line, in order";
    }
}
