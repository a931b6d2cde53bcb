#pragma once
// The yardstick of velmora-math simulate: the same session written by hand as one flat loop —
// the lucky rule, the same draws in the same order from the same xoshiro256** and mapping, the
// bet lines, the same statistics — with nothing of the game's code in it but the tables it is
// handed. Its figures must equal simulate's (--threads 1, no bonuses) bit for bit; the
// benchmarks check that before they report a ratio.
#include <array>
#include <cstdint>

namespace limit_loop {

struct Result {
    // [0] ordinary, [1] lucky spins
    std::array<int64_t, 2> n{}, pay{}, bet{}, pay2{}, bet2{}, payBet{};
    int64_t hits = 0, longestLosingStreak = 0, ranOut = 0, resetCredits = 0, finalCredits = 0;
};

class Xoshiro {
public:
    explicit Xoshiro(uint64_t seed) {
        for (auto& s : s_) {
            uint64_t z = (seed += 0x9E3779B97F4A7C15ULL);
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
            s = z ^ (z >> 31);
        }
    }
    // [0, range), multiply-shift with rejection.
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

private:
    static uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    uint32_t Next32() {
        const uint64_t result = Rotl(s_[1] * 5, 7) * 9;
        const uint64_t t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = Rotl(s_[3], 45);
        return static_cast<uint32_t>(result >> 32);
    }
    uint64_t s_[4];
};

// `spinPays`: what each window pays at `bet`, [left * 676 + middle * 26 + right]; or, when it
// is null, `linePays` [s0 * 36 + s1 * 6 + s2] for each of the `bet` lines of `lines` over the
// symbols `rows` [reel][stop][row] shows (no bet 8: its three wilds pay differently).
inline Result Run(int64_t spins, uint64_t seed, int32_t bet, const uint16_t* spinPays, const int32_t* linePays,
                  const int32_t (*rows)[26][3], const int32_t (*lines)[3]) {
    Result r;
    Xoshiro x(seed);
    int64_t credits = 700, streak = 0;
    int32_t count = 0, timer = 0;
    for (int64_t i = 0; i < spins; ++i) {
        if (credits < bet) {
            ++r.ranOut;
            r.resetCredits += 700 - credits;
            credits = 700;
        }
        credits -= bet;
        ++count;
        bool lucky;
        if (timer > 0) {
            --timer;
            lucky = true;
        } else {
            bool run;
            if (credits < 10LL * bet) run = true;
            else if (credits <= 999 && count <= 49) run = x.Below(100) < 30;
            else if (credits <= 999) run = x.Below(1000) < 5;
            else if (credits <= 4999) run = x.Below(1000) < 4;
            else run = x.Below(1000) < 3;
            if (run) timer = static_cast<int32_t>(7 + x.Below(5)) - 1;
            lucky = run;
        }
        const uint32_t T = lucky ? 65 : 35;
        int32_t stop[3];
        for (int reel = 0; reel < 3; ++reel) {
            const bool any = x.Below(100) < T;
            int32_t s = any ? static_cast<int32_t>(x.Below(26)) : 2 + static_cast<int32_t>(x.Below(23));
            if (reel == 2 && !any && !lucky && x.Below(100) < 5) s = (s + ((s - stop[0] + 1) % 2)) % 26;
            stop[reel] = s;
        }
        int64_t pay;
        if (spinPays) {
            pay = spinPays[stop[0] * 676 + stop[1] * 26 + stop[2]];
        } else {
            pay = 0;
            for (int p = 0; p < bet; ++p) {
                const int32_t* l = lines[p];
                const int32_t s0 = rows[0][stop[0]][l[0]];
                const int32_t s1 = rows[1][stop[1]][l[1]];
                const int32_t s2 = rows[2][stop[2]][l[2]];
                pay += linePays[s0 * 36 + s1 * 6 + s2];
            }
        }
        credits += pay;
        const int k = lucky ? 1 : 0;
        ++r.n[k];
        r.pay[k] += pay;
        r.bet[k] += bet;
        r.pay2[k] += pay * pay;
        r.bet2[k] += static_cast<int64_t>(bet) * bet;
        r.payBet[k] += pay * bet;
        if (pay > 0) {
            ++r.hits;
            streak = 0;
        } else if (++streak > r.longestLosingStreak) {
            r.longestLosingStreak = streak;
        }
    }
    r.finalCredits = credits;
    return r;
}

}  // namespace limit_loop
