#pragma once
#include <cstdint>
#include <optional>
#include <string>

// A calendar moment in ticks of 100 ns since 0001-01-01 00:00:00 (proleptic Gregorian).
struct DateTime {
    static constexpr int64_t TicksPerSecond = 10'000'000;
    static constexpr int64_t UnixEpochTicks = 621'355'968'000'000'000LL;
    int64_t ticks = 0;

    static DateTime FromUnixSeconds(double s) { return {UnixEpochTicks + static_cast<int64_t>(s * TicksPerSecond)}; }
    double ToUnixSeconds() const { return static_cast<double>(ticks - UnixEpochTicks) / TicksPerSecond; }
    DateTime AddSeconds(double s) const { return {ticks + static_cast<int64_t>(s * TicksPerSecond)}; }
    auto operator<=>(const DateTime&) const = default;

    // Locale-independent text form: "2026-12-22T23:22:46.1234567Z" (fraction omitted when zero).
    std::string ToIso8601() const;
    // Accepts the form above, with or without fraction (1-7 digits) and the trailing 'Z'.
    static std::optional<DateTime> ParseIso8601(const std::string& text);
    static std::optional<DateTime> FromCivil(int y, int mo, int d, int h, int mi, int s);
};
