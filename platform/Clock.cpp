#include "platform/Clock.h"

#include <chrono>
#include <ctime>

DateTime SystemClock::UtcNow() const {
    using namespace std::chrono;
    auto ns = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    return {DateTime::UnixEpochTicks + ns / 100};
}

DateTime SystemClock::LocalNow() const {
    DateTime utc = UtcNow();
    std::time_t t = static_cast<std::time_t>(utc.ToUnixSeconds());
    std::tm local{};
    localtime_r(&t, &local);
    return utc.AddSeconds(static_cast<double>(local.tm_gmtoff));
}
