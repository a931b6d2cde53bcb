/*
 * Converts between calendar fields, ISO 8601 text and a count of 100 ns ticks. Formatting splits
 * the ticks into a day number and a rest within the day, while parsing reads fields at fixed
 * positions and leaves their range checks to FromCivil. Both directions share day arithmetic on
 * years that begin in March, grouped in 400-year eras of 146097 days.
 */
#include "platform/DateTime.h"

#include <cstdio>

namespace {
// Days from 0001-01-01 to y-m-d (the well-known civil-from-days algorithm, shifted epoch).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Counting January and February to the year before puts a leap day last, so month lengths need
    // no leap case.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 0001-01-01, y becomes 0 and doy 306, so subtracting 306 gives day 0.
    return era * 146097 + static_cast<int64_t>(doe) - 306;  // relative to 0001-01-01
}
void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
    z += 306;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out leap days before dividing: doe 1460, a 29 February, gives 1459 /
    // 365 = 3, not 4.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}
constexpr int64_t TicksPerDay = 86400LL * DateTime::TicksPerSecond;
}  // namespace

std::optional<DateTime> DateTime::FromCivil(int y, int mo, int d, int h, int mi, int s) {
    // Second 60 is refused, so a leap second cannot be built here.
    if (y < 1 || y > 9999 || mo < 1 || mo > 12 || d < 1 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59)
        return std::nullopt;
    static const int mdays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    int maxd = mdays[mo - 1] + (mo == 2 && leap ? 1 : 0);
    if (d > maxd) return std::nullopt;
    int64_t days = DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d));
    return DateTime{days * TicksPerDay + (h * 3600LL + mi * 60LL + s) * TicksPerSecond};
}

std::string DateTime::ToIso8601() const {
    int64_t days = ticks / TicksPerDay;
    int64_t rem = ticks % TicksPerDay;
    // Division truncates toward zero, so -1 tick gives day 0 and rest -1; the borrow makes it the
    // last tick of day -1.
    if (rem < 0) {
        rem += TicksPerDay;
        --days;
    }
    int64_t y;
    unsigned m, d;
    CivilFromDays(days, y, m, d);
    int64_t secs = rem / TicksPerSecond;
    int64_t frac = rem % TicksPerSecond;
    char buf[64];
    if (frac == 0)
        std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02lld:%02lld:%02lldZ", static_cast<long long>(y), m, d,
                      static_cast<long long>(secs / 3600), static_cast<long long>(secs / 60 % 60),
                      static_cast<long long>(secs % 60));
    else
        std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02lld:%02lld:%02lld.%07lldZ", static_cast<long long>(y), m, d,
                      static_cast<long long>(secs / 3600), static_cast<long long>(secs / 60 % 60),
                      static_cast<long long>(secs % 60), static_cast<long long>(frac));
    return buf;
}

std::optional<DateTime> DateTime::ParseIso8601(const std::string& t) {
    auto digits = [&](size_t pos, size_t n, int& out) {
        if (pos + n > t.size()) return false;
        out = 0;
        for (size_t i = pos; i < pos + n; ++i) {
            if (t[i] < '0' || t[i] > '9') return false;
            out = out * 10 + (t[i] - '0');
        }
        return true;
    };
    int y, mo, d, h, mi, s;
    // The length test comes first so that the fixed indexes after it stay inside the text.
    if (t.size() < 19 || !digits(0, 4, y) || t[4] != '-' || !digits(5, 2, mo) || t[7] != '-' || !digits(8, 2, d) ||
        (t[10] != 'T' && t[10] != ' ') || !digits(11, 2, h) || t[13] != ':' || !digits(14, 2, mi) || t[16] != ':' ||
        !digits(17, 2, s))
        return std::nullopt;
    size_t pos = 19;
    int64_t frac = 0;
    if (pos < t.size() && t[pos] == '.') {
        ++pos;
        int n = 0;
        while (pos < t.size() && t[pos] >= '0' && t[pos] <= '9') {
            // An eighth digit would be finer than a tick, so the text is refused rather than
            // rounded.
            if (n >= 7) return std::nullopt;
            frac = frac * 10 + (t[pos] - '0');
            ++pos;
            ++n;
        }
        if (n == 0) return std::nullopt;
        // Scales to ticks: ".25" has n = 2 and frac = 25, which becomes 2500000.
        for (; n < 7; ++n) frac *= 10;
    }
    if (pos < t.size() && t[pos] == 'Z') ++pos;
    // Whatever remains, such as an offset "+02:00", fails the parse.
    if (pos != t.size()) return std::nullopt;
    auto base = FromCivil(y, mo, d, h, mi, s);
    if (!base) return std::nullopt;
    base->ticks += frac;
    return base;
}
