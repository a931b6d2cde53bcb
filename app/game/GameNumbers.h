#pragma once
#include <cstdint>
#include <functional>
#include <string>

// The locale the player's numbers are written in: the game's language with the region of the
// system's locale when that is the same language ("de" and de_CH.UTF-8: "de-CH"). Arabic keeps
// Latin digits, as the meters show them ("ar-u-nu-latn").
std::string NumberLocale(const std::string& lang, const std::string& systemLocale);
// Whole numbers grouped as ICU writes them in that locale (on the page, as the browser's
// Intl.NumberFormat does from the same data); empty when there is no format for it.
std::function<std::string(int64_t)> LocaleNumbers(const std::string& localeTag);
