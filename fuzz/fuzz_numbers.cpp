// The number and date-time readers of the save: whatever the text, a clean yes or no, and what
// is read writes back to the same value.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Scripts/SecurityPrefs.h"
#include "platform/DateTime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    int32_t i = 0;
    if (SecurityPrefs::ParseInt32(text, i)) {
        int32_t again = 0;
        if (!SecurityPrefs::ParseInt32(std::to_string(i), again) || again != i) std::abort();
    }
    int64_t l = 0;
    if (SecurityPrefs::ParseInt64(text, l)) {
        int64_t again = 0;
        if (!SecurityPrefs::ParseInt64(std::to_string(l), again) || again != l) std::abort();
    }
    float f = 0;
    (void)SecurityPrefs::ParseFloat(text, f);
    if (auto t = DateTime::ParseIso8601(text)) {
        auto back = DateTime::ParseIso8601(t->ToIso8601());
        if (!back || back->ticks != t->ticks) std::abort();
        (void)t->AddSeconds(3600).ToIso8601();
        (void)t->ToUnixSeconds();
    }
    return 0;
}
