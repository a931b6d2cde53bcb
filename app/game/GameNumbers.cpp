/*
 * Chooses a locale tag for the player's numbers and turns it into a formatting function, which the
 * game installs through tr::UseNumbers.
 */
#include "app/game/GameNumbers.h"

#ifdef __EMSCRIPTEN__
#include "platform/web/WebPage.h"
#else
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#endif

std::string NumberLocale(const std::string& lang, const std::string& systemLocale) {
    // "de_CH.UTF-8@euro": language de, region CH.
    const std::string l = systemLocale.substr(0, systemLocale.find_first_of(".@"));
    const size_t bar = l.find('_');
    // A region that is not two characters is ignored below: "zh_Hant_TW" yields "Hant_TW" and adds
    // nothing.
    const std::string sysLang = l.substr(0, bar), region = bar == std::string::npos ? "" : l.substr(bar + 1);
    const std::string base = lang == "tw" ? "zh" : lang.empty() ? "en" : lang;
    std::string tag = base;
    if (sysLang == base && region.size() == 2) tag += "-" + region;
    else if (lang == "tw") tag += "-TW";
    // Extensions follow the region in a language tag, so this comes last: "ar" with "ar_EG" gives
    // "ar-EG-u-nu-latn".
    if (base == "ar") tag += "-u-nu-latn";
    return tag;
}

std::function<std::string(int64_t)> LocaleNumbers(const std::string& localeTag) {
#ifdef __EMSCRIPTEN__
    // The page has no ICU: the browser's own formats, from the same data.
    return web::PageNumbers(localeTag);
#else
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::forLanguageTag(localeTag, status);
    if (U_FAILURE(status)) return {};
    // Built once and shared by copies of the returned function.
    auto formatter = std::make_shared<icu::number::LocalizedNumberFormatter>(
        icu::number::NumberFormatter::withLocale(locale));
    return [formatter](int64_t value) {
        UErrorCode s = U_ZERO_ERROR;
        std::string out;
        formatter->formatInt(value, s).toString(s).toUTF8String(out);
        // If formatting fails, the plain digits are returned without grouping.
        return U_FAILURE(s) ? std::to_string(value) : out;
    };
#endif
}
