#include "platform/Random.h"

namespace {
uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}
}  // namespace

void SeededRandom::Seed(uint64_t seed) {
    for (auto& s : s_) s = SplitMix(seed);
}

void SeededRandom::SeedStream(uint64_t seed, uint64_t index) {
    if (index == 0) return Seed(seed);
    // The seed and the index each through its own mixing, so neighbouring seeds and indexes
    // land far apart; the state is then filled as Seed fills it.
    uint64_t a = seed, b = index ^ 0xD1B54A32D192ED03ULL;
    uint64_t x = SplitMix(a) ^ (SplitMix(b) * 0xDA942042E4DD58B5ULL);
    for (auto& s : s_) s = SplitMix(x);
}
