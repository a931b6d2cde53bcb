/*
 * Checks that credit amounts are written the way the player's language and region write them, and
 * that the meter font can draw the result. Each row leads from a game language and system locale
 * to a locale tag, from there to the number format installed with tr::UseNumbers, and on to
 * Game::FormatN0, whose text is compared and then looked up character by character. The installed
 * format is shared state, so the test resets it at the end.
 */
#include <gtest/gtest.h>

#include <SDL_ttf.h>

#include <cstdint>
#include <limits>
#include <string>

#include "Scripts/Game.h"
#include "Scripts/Translation.h"
#include "app/game/GameNumbers.h"

namespace {
struct Case {
    // The region counts only if the system locale is in the game's language: "ja" under en_US
    // stays plain "ja".
    const char *lang, *systemLocale, *tag;
    const char* shown[5];  // 0, 7, 7000, 1234567, the largest credit
};
// What ICU writes; U+202F narrow no-break space, U+00A0 no-break space, U+2019 right quote.
const Case kCases[] = {
    {"en", "en_IN.UTF-8", "en-IN", {"0", "7", "7,000", "12,34,567", "92,23,37,20,36,85,47,75,807"}},
    {"fr",
     "fr_FR.UTF-8",
     "fr-FR",
     {"0", "7", "7\u202f000", "1\u202f234\u202f567", "9\u202f223\u202f372\u202f036\u202f854\u202f775\u202f807"}},
    {"de",
     "de_CH.UTF-8",
     "de-CH",
     {"0", "7", "7\u2019000", "1\u2019234\u2019567", "9\u2019223\u2019372\u2019036\u2019854\u2019775\u2019807"}},
    {"de", "C.UTF-8", "de", {"0", "7", "7.000", "1.234.567", "9.223.372.036.854.775.807"}},
    {"es", "es_ES.UTF-8", "es-ES", {"0", "7", "7000", "1.234.567", "9.223.372.036.854.775.807"}},
    {"ru",
     "",
     "ru",
     {"0", "7", "7\u00a0000", "1\u00a0234\u00a0567", "9\u00a0223\u00a0372\u00a0036\u00a0854\u00a0775\u00a0807"}},
    {"ar", "ar_EG.UTF-8", "ar-EG-u-nu-latn", {"0", "7", "7,000", "1,234,567", "9,223,372,036,854,775,807"}},
    {"tw", "", "zh-TW", {"0", "7", "7,000", "1,234,567", "9,223,372,036,854,775,807"}},
    {"ja", "en_US.UTF-8", "ja", {"0", "7", "7,000", "1,234,567", "9,223,372,036,854,775,807"}},
    {"pt", "pt_BR.UTF-8", "pt-BR", {"0", "7", "7.000", "1.234.567", "9.223.372.036.854.775.807"}},
};
// Matched by index with the shown texts of each row, so both must keep the same order.
const int64_t kValues[] = {0, 7, 7000, 1234567, std::numeric_limits<int64_t>::max()};
}  // namespace

TEST(Numbers, ThePlayersFormatAsIcuWritesItAndTheMeterFontHasItsSeparators) {
    ASSERT_EQ(TTF_Init(), 0);
    TTF_Font* meter = TTF_OpenFont(VELMORA_SOURCE_DIR "/assets/Fonts/Digital-7MonoA.ttf", 45);
    ASSERT_NE(meter, nullptr);
    for (const Case& c : kCases) {
        EXPECT_EQ(NumberLocale(c.lang, c.systemLocale), c.tag) << c.lang << " " << c.systemLocale;
        tr::UseNumbers(LocaleNumbers(c.tag));
        for (int i = 0; i < 5; ++i) {
            const std::string shown = Game::FormatN0(kValues[i]);
            EXPECT_EQ(shown, c.shown[i]) << c.tag;
            // Every character of it, decoded from UTF-8, is one the meters can draw.
            for (size_t at = 0; at < shown.size();) {
                const unsigned char b = static_cast<unsigned char>(shown[at]);
                const int len = b < 0x80 ? 1 : b < 0xe0 ? 2 : b < 0xf0 ? 3 : 4;
                // Keeps the payload bits of the lead byte. U+202F is e2 80 af: three bytes, mask
                // 0x0f, so 2, then 0x80, then 0x202f.
                uint32_t cp = len == 1 ? b : b & (0x3f >> (len - 1));
                for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(shown[at + k]) & 0x3f);
                EXPECT_TRUE(TTF_GlyphIsProvided32(meter, cp)) << c.tag << ": U+" << std::hex << cp;
                at += len;
            }
        }
    }
    tr::UseNumbers(nullptr);
    EXPECT_EQ(Game::FormatN0(1234567), "1,234,567") << "English keeps the game's own grouping";
    TTF_CloseFont(meter);
    TTF_Quit();
}
