/*
 * Splits a text at its bars into three range-checked strip positions, filling a local array first.
 */
#include "Scripts/ReelText.h"

#include "Scripts/SecurityPrefs.h"

bool ParseReelText(const std::string& text, std::array<int32_t, 3>& out) {
    std::array<int32_t, 3> idx{0, 0, 0};
    size_t start = 0;
    for (size_t i = 0; i < 3; ++i) {
        const size_t bar = text.find('|', start);
        // The third part alone must have no bar after it: "1|2" and "1|2|3|4" both fail here.
        if ((bar == std::string::npos) != (i == 2)) return false;
        const std::string part = text.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        if (!SecurityPrefs::ParseInt32(part, idx[i]) || idx[i] < 0 || idx[i] >= kReelTextStripLength) return false;
        start = bar + 1;
    }
    out = idx;
    return true;
}
