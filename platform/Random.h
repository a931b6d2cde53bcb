#pragma once
#include <cstdint>

// Uniform integers in [lo, hi). The game draws only through this.
class Random {
public:
    virtual ~Random() = default;
    virtual int32_t Range(int32_t lo, int32_t hi) = 0;
};

// xoshiro256** seeded through splitmix64, with an unbiased multiply-and-reject mapping,
// so a seed replays the same draws on every build and standard library.
class SeededRandom : public Random {
public:
    explicit SeededRandom(uint64_t seed = 0x5EEDULL) { Seed(seed); }
    void Seed(uint64_t seed);
    uint64_t Next64();
    uint32_t Next32() { return static_cast<uint32_t>(Next64() >> 32); }
    // Unbiased draw from [0, range), range > 0.
    uint32_t Below(uint32_t range);
    int32_t Range(int32_t lo, int32_t hi) override;

private:
    uint64_t s_[4];
};
