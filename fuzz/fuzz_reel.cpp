// The "Reel" entry: three strip positions or the default reels, never a position off the strip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Scripts/ReelText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::array<int32_t, 3> idx{7, 7, 7};
    const bool ok = ParseReelText(std::string(reinterpret_cast<const char*>(data), size), idx);
    for (int32_t v : idx)
        if (ok ? (v < 0 || v >= kReelTextStripLength) : v != 7) std::abort();
    return 0;
}
