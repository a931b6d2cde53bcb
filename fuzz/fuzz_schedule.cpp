// The notification schedule file: any text reads as a schedule (lines that do not read are
// counted, not fatal), and what it reads writes back to a file that reads the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/sim/LocalNotifications.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    int skipped = -1;
    Schedule s = ParseSchedule(text, &skipped);
    if (skipped < 0) std::abort();
    const std::string once = FormatSchedule(s);
    int again = -1;
    if (FormatSchedule(ParseSchedule(once, &again)) != once || again != 0) std::abort();
    return 0;
}
