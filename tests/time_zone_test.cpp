/*
 * Checks zone offsets against known values, and that work in other zones leaves the process's TZ
 * variable alone. The second test reads five zones by itself, then again while another thread
 * polls the environment, and compares the two lists. TZ belongs to the whole process, so it is set
 * before that thread starts and put back only after it is joined.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/Clock.h"

namespace {
DateTime Utc(int y, int mo, int d, int h = 0, int mi = 0) { return *DateTime::FromCivil(y, mo, d, h, mi, 0); }
}  // namespace

TEST(TimeZone, NamedOffsetsIncludingYearsPastTheFilesLastTransition) {
    // The database files list changes up to 2037; later years come from the rule at their end.
    struct Case {
        const char* zone;
        DateTime at;
        // Seconds to add to UTC: -18000 is five hours behind. Lord Howe's 39600 and 37800 differ
        // by 1800, a daylight saving step of half an hour.
        int64_t offset;
    } cases[] = {
        {"Europe/Berlin", Utc(2027, 1, 10, 12), 3600},    {"Europe/Berlin", Utc(2027, 7, 10, 12), 7200},
        {"Europe/Berlin", Utc(2045, 7, 1, 12), 7200},     {"Europe/Berlin", Utc(2300, 12, 1), 3600},
        {"America/New_York", Utc(2027, 1, 1), -18000},    {"America/New_York", Utc(2040, 8, 1), -14400},
        {"Australia/Sydney", Utc(2050, 1, 15), 39600},    {"Australia/Sydney", Utc(2050, 7, 15), 36000},
        {"Australia/Lord_Howe", Utc(2039, 1, 15), 39600}, {"Australia/Lord_Howe", Utc(2039, 7, 15), 37800},
        {"Asia/Kolkata", Utc(2100, 3, 1), 19800},         {"Asia/Tokyo", Utc(9000, 1, 1), 32400},
        {"Europe/London", Utc(1990, 7, 1), 3600},         {"Europe/Berlin", Utc(1950, 1, 1), 3600},
    };
    for (const Case& c : cases) {
        auto z = TimeZone::Named(c.zone);
        ASSERT_TRUE(z) << c.zone;
        EXPECT_EQ(z->OffsetAt(c.at), c.offset) << c.zone << " " << c.at.ToIso8601();
        EXPECT_EQ(z->Name(), c.zone);
    }
}

TEST(TimeZone, ReadingOtherZonesLeavesTheEnvironmentAlone) {
    // Other threads (the network library among them) read the environment whenever they like:
    // a reading in another zone must not rewrite it, not even for a moment.
    const char* old = std::getenv("TZ");
    // Copied because setenv may invalidate the pointer from getenv. Later `old` is only tested for
    // null, which tells an unset TZ from an empty one.
    const std::string saved = old ? old : "";
    setenv("TZ", "UTC", 1);  // before any thread starts
    tzset();
    const char* tzBefore = std::getenv("TZ");
    const char* names[] = {"Europe/Berlin", "Asia/Tokyo", "America/New_York", "Asia/Kolkata", "Pacific/Chatham"};
    std::shared_ptr<const TimeZone> zones[std::size(names)];
    // Assigns and checks in one step, since readAll dereferences every zone without a test.
    for (size_t i = 0; i < std::size(names); ++i) ASSERT_TRUE(zones[i] = TimeZone::Named(names[i])) << names[i];
    auto readAll = [&] {
        std::vector<int64_t> out;
        for (int round = 0; round < 3000; ++round) {
            // 3000 steps of three hours cover just under 375 days, so the readings pass through a
            // whole year of daylight saving changes.
            DateTime at = Utc(2027, 1, 1).AddSeconds(round * 3 * 3600.0);
            for (auto& z : zones) {
                out.push_back(z->OffsetAt(at));
                // The round trip is not compared with `at`: in an hour that occurs twice it could
                // come back different. It only has to match between runs.
                out.push_back(z->ToUtc(z->ToLocal(at)).ticks);
            }
        }
        return out;
    };
    // The reference list, taken before a second thread exists.
    const std::vector<int64_t> alone = readAll();

    std::atomic<bool> stop{false};
    std::atomic<long> reads{0}, otherTz{0};
    std::thread reader([&] {
        while (!stop.load(std::memory_order_relaxed)) {
            for (const char* v : {"HOME", "PATH", "CURL_CA_BUNDLE", "http_proxy"}) (void)std::getenv(v);
            const char* tz = std::getenv("TZ");
            if (!tz || std::strcmp(tz, "UTC") != 0) otherTz.fetch_add(1, std::memory_order_relaxed);
            reads.fetch_add(1, std::memory_order_relaxed);
        }
    });
    std::vector<int64_t> beside;
    for (int i = 0; i < 3; ++i) beside = readAll();
    // Has to come before the join, as the reader loops until it sees this.
    stop = true;
    reader.join();
    // Without a single read, a zero in otherTz would prove nothing.
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(beside, alone);
    EXPECT_EQ(otherTz.load(), 0) << "TZ changed under a reading thread";
    // On two char pointers EXPECT_EQ compares addresses, not the text.
    EXPECT_EQ(std::getenv("TZ"), tzBefore);  // the same entry: never set again
    // Needs TZ still at UTC, so it stands before the restore.
    EXPECT_EQ(TimeZone::Process()->OffsetAt(Utc(2027, 7, 1)), 0);

    if (old) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}
