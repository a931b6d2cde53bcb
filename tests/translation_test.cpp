/*
 * Tests loading of compiled catalogs, lookup and filling of texts, and the choice of language. Mo
 * builds catalog bytes in memory, so a test can pick the byte order or damage a chosen byte; the
 * later tests load the build's own catalogs through UseLanguage. The language in use outlives a
 * single test, so the tests that change it hold a Restore, which returns to English as they end.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Scripts/Translation.h"
#include "app/game/GameLanguage.h"

namespace {
// A compiled catalog as msgfmt lays it out, in either byte order.
std::string Mo(const std::vector<std::pair<std::string, std::string>>& entries, bool bigEndian = false) {
    std::string out;
    // Appends 32 bits in the chosen order: 28 becomes 1C 00 00 00, or 00 00 00 1C when bigEndian
    // is set.
    auto word = [&](uint32_t w) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(w >> (bigEndian ? 24 - 8 * i : 8 * i)));
    };
    // Seven header words take 28 bytes, then come two tables with 8 bytes per entry. For four
    // entries the originals start at 28, the translations at 60 and the strings at 92.
    const uint32_t n = static_cast<uint32_t>(entries.size()), originals = 28, translations = originals + 8 * n;
    uint32_t at = translations + 8 * n;
    // The comma operator runs these left to right, which fixes the header's order. The last two
    // zeros declare no hash table.
    word(0x950412de), word(0), word(n), word(originals), word(translations), word(0), word(0);
    std::string strings;
    // The first pass writes the originals' table, the second the translations'. The strings gather
    // apart and are appended after both.
    for (int side = 0; side < 2; ++side)
        for (auto& e : entries) {
            const std::string& s = side ? e.second : e.first;
            // The length leaves out the closing zero byte, but the next offset counts it: with
            // four entries an empty first string sits at 92 and the second at 93.
            word(static_cast<uint32_t>(s.size())), word(at + static_cast<uint32_t>(strings.size()));
            strings += s + '\0';
        }
    return out + strings;
}

// A destructor also runs when an ASSERT leaves the test early.
struct Restore {
    ~Restore() { tr::Use(Catalog(), "en"); }
};
}  // namespace

TEST(Catalog, ReadsEitherByteOrderWithContextsAndRefusesDamage) {
    // The entry with the empty original is the header. \x04 parts a context from its text; the
    // literal is split after it because the b of "button" would otherwise be read as another hex
    // digit.
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"", "Content-Type: text/plain; charset=UTF-8\n"},
        {"CREDITS", "GUTHABEN"},
        {"Close\x04"
         "button",
         "Schließen"},
        {"Untranslated", ""},
    };
    for (bool big : {false, true}) {
        Catalog c;
        std::string why;
        ASSERT_TRUE(c.Load(Mo(entries, big), &why)) << why;
        EXPECT_EQ(c.size(), 2u) << "the header and an empty translation are no entries";
        ASSERT_NE(c.Find("", "CREDITS"), nullptr);
        EXPECT_EQ(*c.Find("", "CREDITS"), "GUTHABEN");
        EXPECT_EQ(*c.Find("Close", "button"), "Schließen");
        EXPECT_EQ(c.Find("", "button"), nullptr) << "a context's entry is not the plain text's";
        EXPECT_EQ(c.Find("", "Untranslated"), nullptr);
    }
    const std::string good = Mo(entries);
    std::string badMagic = good, outOfBounds = good;
    badMagic[0] = 'x';
    // 28 skips the header, 8 the first entry, and 7 reaches the top byte of the little-endian
    // offset, so 93 turns into more than two billion.
    outOfBounds[28 + 8 + 7] = '\x7f';  // the second original's offset, far past the end
    // Twenty bytes end inside the 28-byte header. Each refusal must give a reason and leave the
    // catalog empty.
    for (const std::string& bytes : {badMagic, good.substr(0, 20), outOfBounds, std::string()}) {
        Catalog c;
        std::string why;
        EXPECT_FALSE(c.Load(bytes, &why));
        EXPECT_FALSE(why.empty());
        EXPECT_EQ(c.size(), 0u);
    }
}

TEST(Translation, EnglishWithoutACatalogAndTheCatalogsTextWithOne) {
    Restore restore;
    tr::Use(Catalog(), "en");
    EXPECT_EQ(Tr("CREDITS"), "CREDITS");
    Catalog c;
    // Has no header entry, and must load all the same.
    ASSERT_TRUE(c.Load(Mo({{"Get {0} Credits", "{0} Credits holen"},
                           {"a\x04"
                            "b",
                            "c"}})));
    tr::Use(std::move(c), "de");
    EXPECT_EQ(tr::Lang(), "de");
    EXPECT_EQ(Tr("Get {0} Credits"), "{0} Credits holen");
    EXPECT_EQ(TrC("a", "b"), "c");
    EXPECT_EQ(Tr("Not in it"), "Not in it");
    // A translation orders the values its own way, and may repeat one.
    EXPECT_EQ(Fill("{1} / {0} / {1}", {"a", "b"}), "b / a / b");
    EXPECT_EQ(Fill("{0}", {"{0}{0}"}), "{0}{0}") << "a value is not filled again";
}

TEST(Translation, LanguageCodesOfTheSystemsNamesAndTheBuiltCatalogs) {
    Restore restore;
    // A name with no language of its own here, such as Polish or the empty one, falls back to
    // English.
    const std::pair<const char*, const char*> names[] = {
        {"German", "de"},  {"ChineseSimplified", "zh"},
        {"Chinese", "zh"}, {"ChineseTraditional", "tw"},
        {"Arabic", "ar"},  {"Polish", "en"},
        {"English", "en"}, {"", "en"},
    };
    for (auto [name, code] : names) EXPECT_EQ(tr::CodeOf(name), code) << name;
    EXPECT_FALSE(tr::Known("xx"));
    EXPECT_TRUE(tr::Known("tw"));
    // The build's own catalog, as a program run from the build tree finds it.
    std::string why;
    ASSERT_TRUE(UseLanguage("de", &why)) << why;
    EXPECT_EQ(tr::Lang(), "de");
    // Only asks that the text changed, so rewording the translation does not break the test.
    EXPECT_NE(Tr("BET LINES"), "BET LINES");
    ASSERT_TRUE(UseLanguage("en"));
    EXPECT_EQ(Tr("BET LINES"), "BET LINES");
}

// The test languages, made at build from the English: chosen by their codes only (never the
// system's language), every text changed the way its language shows faults, its placeholders kept.
TEST(Translation, TestLanguagesFromTheEnglish) {
    Restore restore;
    EXPECT_TRUE(tr::Known("en-XA") && tr::Known("ar-XB"));
    EXPECT_TRUE(tr::RightToLeft("ar-XB") && tr::RightToLeft("ar") && !tr::RightToLeft("en-XA"));
    for (const char* system : {"en-XA", "ar-XB", "Pseudo", "English (Pseudo)"}) EXPECT_EQ(tr::CodeOf(system), "en");
    // en-XA adds accents, brackets and extra words. ar-XB opens with a right-to-left mark and
    // wraps each word in an override (202e) and its end (202c), leaving {0} outside.
    struct Case {
        const char* lang;
        std::string text;  // Tr("Get {0} Credits")
    } cases[] = {
        {"en-XA", "[Ĝéţ {0} Çŕéðîţš one two]"},
        {"ar-XB", "\u200f\u202eGet\u202c {0} \u202eCredits\u202c"},
    };
    for (const Case& c : cases) {
        std::string why;
        ASSERT_TRUE(UseLanguage(c.lang, &why)) << why;
        EXPECT_EQ(tr::Lang(), c.lang);
        EXPECT_EQ(Tr("Get {0} Credits"), c.text) << c.lang;
        // Finding the value shows that the placeholder came through intact.
        EXPECT_NE(Fill(Tr("Get {0} Credits"), {"100"}).find("100"), std::string::npos) << c.lang;
    }
}
