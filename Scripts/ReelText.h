#pragma once
#include <array>
#include <cstdint>
#include <string>

constexpr int32_t kReelTextStripLength = 26;

// The "Reel" entry: three strip positions "a|b|c", each in 0..25. False (and `out` untouched)
// for anything else.
bool ParseReelText(const std::string& text, std::array<int32_t, 3>& out);
