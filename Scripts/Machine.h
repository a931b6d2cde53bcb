#pragma once
// The machine's rules on their own: strips, bet lines, what a window pays and how a spin draws
// its stops for a player's state. No state of its own, no screen, no services: the game plays
// them, and velmora-math runs them alone.
#include <array>
#include <cstdint>
#include <optional>

#include "Scripts/Player.h"

// Kinds of win per bet line, at most nine; a fixed buffer so an evaluation allocates nothing.
struct WinTypes {
    std::array<int32_t, 9> v{};
    int n = 0;
    int size() const { return n; }
    bool empty() const { return n == 0; }
    int32_t& operator[](int i) { return v[static_cast<size_t>(i)]; }
    int32_t operator[](int i) const { return v[static_cast<size_t>(i)]; }
    const int32_t* begin() const { return v.data(); }
    const int32_t* end() const { return v.data() + n; }
};
using Flags3 = std::array<int32_t, 3>;
using Window = std::array<std::array<int32_t, 3>, 3>;  // [reel][row 0 bottom, 1 middle, 2 top]
using Stops = std::array<int32_t, 3>;

class Machine {
public:
    static constexpr int32_t REEL_COUNT = 3;
    static constexpr int32_t PAYLINES = 9;
    static constexpr int32_t MULTIPLE = 3;
    static constexpr int32_t STRIP_LENGTH = 26;
    static const std::array<std::array<int32_t, 26>, 3> STRIPS;
    static const std::array<std::array<int32_t, 3>, 9> LINES;
    // A line's kind when it pays nothing.
    static constexpr int32_t NO_KIND = 100;

    // What one spin came to: where the reels stop, the window they show, what each bet line
    // and the whole spin pay.
    struct Outcome {
        Stops stops{};
        Window window{};
        WinTypes kinds;                              // per bet line (NO_KIND: none)
        std::array<std::optional<Flags3>, 9> lit{};  // per bet line: the reels in its win
        std::array<int32_t, 9> linePay{};
        int32_t win = 0;
        // The smallest kind among the bet lines (1 three wilds, 2..5 three of a symbol, 6 mixed), 0 none.
        int Kind() const;
    };

    // ---- reels, lines and pay ----
    // Rows 0 (bottom), 1 (middle), 2 (top) of a reel stopped at `index`.
    static std::array<int32_t, 3> WindowOf(const std::array<int32_t, 26>& strip, int32_t index) {
        return {strip[static_cast<size_t>((index + 25) % 26)], strip[static_cast<size_t>(index)],
                strip[static_cast<size_t>((index + 1) % 26)]};
    }
    static Window WindowAt(const Stops& stops) {
        return {WindowOf(STRIPS[0], stops[0]), WindowOf(STRIPS[1], stops[1]), WindowOf(STRIPS[2], stops[2])};
    }
    // One bet line of three symbol codes by the line rules: its pay at a bet, its kind and the
    // reels in its win.
    struct LineWin {
        int32_t pay, kind;
        Flags3 lit;
    };
    static LineWin Line(int32_t s0, int32_t s1, int32_t s2, int32_t bet);
    // Every bet line of a window at a bet (lines beyond the bet left empty), and the sum.
    static void Evaluate(const Window& window, int32_t bet, Outcome& out);
    // What a window pays at a bet and the smallest kind among its bet lines (0 none), from the
    // same line outcomes as Evaluate: the simulations' and the pay table's path.
    struct WindowPay {
        int32_t pay, kind;
    };
    static WindowPay EvaluateWindow(const Window& window, int32_t bet);
    // The same at every bet 1..9 at once (out[bet]; out[0] is no bet): one pass over the lines.
    static void EvaluateWindowAtEveryBet(const Window& window, std::array<WindowPay, 10>& out);

    // ---- the draws of a spin ----
    // On a source the caller holds by its own type, so a concrete one draws without a virtual
    // call (the simulations' SeededRandom), or through Random& as the game draws.
    // Whether this spin is lucky: a run under way goes on, else the player's credits, bet and
    // spins decide whether one starts.
    template <class R>
    static bool DecideLucky(R& rng, Player& player);
    // The stop index of reel r (the right reel's may depend on the left one's, `left`).
    template <class R>
    static int32_t ChooseStop(R& rng, int32_t r, bool lucky, int32_t left);
    // Takes the player's bet, decides lucky and draws the stops; false (changing nothing) when
    // the credits are short.
    template <class R>
    static bool Spin(R& rng, Player& player, Stops& stops);
    // How a stop is drawn: the whole strip with ANY_PERCENT (lucky: ANY_PERCENT_LUCKY), else
    // the inner band [INNER_LO, INNER_HI); an ordinary spin's inner draw on the right reel then
    // moves, with SHIFT_PERCENT, to the parity opposite the left reel's (ShiftedStop).
    static constexpr int32_t ANY_PERCENT = 35, ANY_PERCENT_LUCKY = 65, SHIFT_PERCENT = 5;
    static constexpr int32_t INNER_LO = 2, INNER_HI = STRIP_LENGTH - 1;
    // A lucky run lasts LUCKY_RUN_SHORTEST..LUCKY_RUN_LONGEST spins; one always starts when the
    // credits, the bet taken, are below LUCKY_BELOW_BETS bets.
    static constexpr int32_t LUCKY_RUN_SHORTEST = 7, LUCKY_RUN_LONGEST = 11, LUCKY_BELOW_BETS = 10;
    static constexpr int32_t ShiftedStop(int32_t index, int32_t left) {
        return (index + ((index - left + 1) % 2)) % STRIP_LENGTH;
    }
};

template <class R>
[[gnu::always_inline]] inline bool Machine::DecideLucky(R& rng, Player& player) {
    if (player.ContinueLuckyRun()) return true;
    const int64_t C = player.credit();
    const int32_t S = player.spinCount(), B = player.bet();
    bool run;
    if (C < int64_t{LUCKY_BELOW_BETS} * B) run = true;
    else if (C <= 999 && S <= 49) run = rng.Range(0, 100) < 30;
    else if (C <= 999) run = rng.Range(0, 1000) < 5;
    else if (C <= 4999) run = rng.Range(0, 1000) < 4;
    else run = rng.Range(0, 1000) < 3;
    if (!run) return false;
    player.StartLuckyRun(rng.Range(LUCKY_RUN_SHORTEST, LUCKY_RUN_LONGEST + 1));
    return true;
}

template <class R>
[[gnu::always_inline]] inline int32_t Machine::ChooseStop(R& rng, int32_t r, bool lucky, int32_t left) {
    const int32_t T = lucky ? ANY_PERCENT_LUCKY : ANY_PERCENT;
    const bool any = rng.Range(0, 100) < T;
    int32_t index = any ? rng.Range(0, STRIP_LENGTH) : rng.Range(INNER_LO, INNER_HI);
    // Opposite parities on the outer reels put a blank on every line.
    if (r == 2 && !any && !lucky && rng.Range(0, 100) < SHIFT_PERCENT) index = ShiftedStop(index, left);
    return index;
}

// Inlined into the simulations' loop: one spin's seven or eight draws without a call.
template <class R>
[[gnu::always_inline]] inline bool Machine::Spin(R& rng, Player& player, Stops& stops) {
    if (!player.TakeBet()) return false;
    const bool lucky = DecideLucky(rng, player);
    for (int32_t r = 0; r < 3; ++r) stops[static_cast<size_t>(r)] = ChooseStop(rng, r, lucky, stops[0]);
    return true;
}
