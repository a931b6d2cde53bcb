#pragma once
// The limit loop's tables, worked out once by the game's line rules (set-up, not the loop).
#include <array>
#include <vector>

#include "Scripts/Machine.h"
#include "Scripts/MachineMath.h"
#include "bench/limit/LimitLoop.h"

namespace limit_loop {

struct Tables {
    std::vector<uint16_t> spinPays;
    std::array<int32_t, 216> linePays{};
    int32_t rows[3][26][3];
    int32_t lines[9][3];
    explicit Tables(int bet) {
        const machine_math::SpinPayTable t({bet});
        spinPays.assign(t.ForBet(bet), t.ForBet(bet) + 26 * 26 * 26);
        // One line's pay: the symbols on the middle row, one bet line.
        for (int s = 0; s < 216; ++s) {
            Window w{};
            w[0][1] = s / 36;
            w[1][1] = s / 6 % 6;
            w[2][1] = s % 6;
            linePays[static_cast<size_t>(s)] = Machine::EvaluateWindow(w, 1).pay;
        }
        for (int r = 0; r < 3; ++r)
            for (int i = 0; i < 26; ++i)
                for (int row = 0; row < 3; ++row)
                    rows[r][i][row] = Machine::STRIPS[static_cast<size_t>(r)][static_cast<size_t>((i + row + 25) % 26)];
        for (int p = 0; p < 9; ++p)
            for (int k = 0; k < 3; ++k) lines[p][k] = Machine::LINES[static_cast<size_t>(p)][static_cast<size_t>(k)];
    }
    Result Run(int64_t spins, uint64_t seed, int32_t bet, bool spinTable) const {
        return limit_loop::Run(spins, seed, bet, spinTable ? spinPays.data() : nullptr, linePays.data(), rows, lines);
    }
};

// The limit loop's figures against simulate's (one stream, no bonuses, fixed bet).
inline bool SameFigures(const Result& a, const machine_math::SimResult& b) {
    const machine_math::RtpStat* s[2] = {&b.ordinary, &b.lucky};
    for (int k = 0; k < 2; ++k)
        if (a.n[k] != s[k]->n || a.pay[k] != s[k]->pay || a.bet[k] != s[k]->bet || a.pay2[k] != s[k]->pay2 ||
            a.bet2[k] != s[k]->bet2 || a.payBet[k] != s[k]->payBet)
            return false;
    return a.hits == b.hits && a.longestLosingStreak == b.longestLosingStreak && a.ranOut == b.ranOut &&
           a.resetCredits == b.resetCredits && a.finalCredits == b.finalCredits;
}

}  // namespace limit_loop
