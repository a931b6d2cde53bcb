#pragma once
#include <cstdint>

// Uniform integers in [lo, hi). The game draws only through this.
class Random {
public:
    virtual ~Random() = default;
    virtual int32_t Range(int32_t lo, int32_t hi) = 0;
};

// xoshiro256** seeded through splitmix64, with an unbiased multiply-and-reject mapping,
// so a seed replays the same draws on every build and standard library. Final and inline, so
// code that holds one by its own type (the simulations) draws without a virtual call.
class SeededRandom final : public Random {
public:
    explicit SeededRandom(uint64_t seed = 0x5EEDULL) { Seed(seed); }
    void Seed(uint64_t seed);
    // Stream `index` of a seed, for runs split into independent parts; stream 0 is Seed(seed).
    void SeedStream(uint64_t seed, uint64_t index);
    uint64_t Next64() {
        const uint64_t result = Rotl(s_[1] * 5, 7) * 9;
        const uint64_t t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = Rotl(s_[3], 45);
        return result;
    }
    uint32_t Next32() { return static_cast<uint32_t>(Next64() >> 32); }
    // Unbiased draw from [0, range), range > 0: multiply-shift with rejection of the short low
    // band, so exact uniformity without a modulo bias.
    uint32_t Below(uint32_t range) {
        uint64_t m = static_cast<uint64_t>(Next32()) * range;
        uint32_t low = static_cast<uint32_t>(m);
        if (low < range) [[unlikely]] {
            const uint32_t threshold = static_cast<uint32_t>(-range) % range;
            while (low < threshold) {
                m = static_cast<uint64_t>(Next32()) * range;
                low = static_cast<uint32_t>(m);
            }
        }
        return static_cast<uint32_t>(m >> 32);
    }
    int32_t Range(int32_t lo, int32_t hi) override {
        if (hi <= lo) return lo;
        const uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(hi) - lo);
        return static_cast<int32_t>(static_cast<int64_t>(lo) + Below(span));
    }

private:
    static uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    uint64_t s_[4];
};
