#pragma once
// The draws of a spin for any source of draws: the game's own through Random&, the simulations'
// through their SeededRandom (inlined, one spin's seven or eight draws without a call each).
#include "Scripts/Machine.h"
#include "Scripts/Saturating.h"

template <class R>
bool Machine::DecideLucky(R& rng) {
    if (_luckyTimer > 0) {
        --_luckyTimer;
        return true;
    }
    const int64_t C = _credit;
    const int32_t S = _spinCount, B = _bet;
    bool run;
    if (C < 10LL * B) run = true;
    else if (C <= 999 && S <= 49) run = rng.Range(0, 100) < 30;
    else if (C <= 999) run = rng.Range(0, 1000) < 5;
    else if (C <= 4999) run = rng.Range(0, 1000) < 4;
    else run = rng.Range(0, 1000) < 3;
    if (!run) return false;
    _luckyTimer = rng.Range(7, 12);
    --_luckyTimer;
    return true;
}

template <class R>
int32_t Machine::ChooseStop(R& rng, int32_t r, bool lucky) {
    const int32_t T = lucky ? ANY_PERCENT_LUCKY : ANY_PERCENT;
    const bool any = rng.Range(0, 100) < T;
    int32_t index = any ? rng.Range(0, STRIP_LENGTH) : rng.Range(INNER_LO, INNER_HI);
    // Opposite parities on the outer reels put a blank on every line.
    if (r == 2 && !any && !lucky && rng.Range(0, 100) < SHIFT_PERCENT) index = ShiftedStop(index, _reelIndex[0]);
    return index;
}

template <class R>
bool Machine::TakeBetAndDrawStops(R& rng) {
    if (_credit < 1 || _credit < _bet) return false;
    isSpinning = true;
    _credit -= _bet;
    _spinCount = SaturatingAdd(_spinCount, 1);
    _win = 0;
    const bool lucky = DecideLucky(rng);
    for (int32_t r = 0; r < 3; ++r) _reelIndex[static_cast<size_t>(r)] = ChooseStop(rng, r, lucky);
    return true;
}
