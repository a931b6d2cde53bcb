#pragma once
// The machine's rules on their own: strips, bet lines, what a window pays and how a spin draws
// its stops. No screen, no services: the game builds on it, and velmora-math runs it alone.
#include <array>
#include <cstdint>
#include <optional>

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

class Machine {
public:
    static constexpr int32_t CREDITS = 700;
    static constexpr int32_t HOURLY_REWARD = 100;
    static constexpr int32_t DAILY_REWARD = 500;
    static constexpr int32_t REEL_COUNT = 3;
    static constexpr int32_t PAYLINES = 9;
    static constexpr int32_t MULTIPLE = 3;
    static constexpr int32_t STRIP_LENGTH = 26;
    static const std::array<std::array<int32_t, 26>, 3> STRIPS;
    static const std::array<std::array<int32_t, 3>, 9> LINES;

    // ---- reels, lines and pay ----
    void BuildTables();
    // Rows 0 (bottom), 1 (middle), 2 (top) of a reel stopped at `index`.
    static std::array<int32_t, 3> WindowOf(const std::array<int32_t, 26>& strip, int32_t index) {
        return {strip[static_cast<size_t>((index + 25) % 26)], strip[static_cast<size_t>(index)],
                strip[static_cast<size_t>((index + 1) % 26)]};
    }
    void GetWin(const Window& reel_item, int32_t bet);
    // What a window pays at a bet and the smallest kind among its bet lines (0 none), from the
    // same line outcomes as GetWin but leaving the line slots alone: the simulations' and the
    // pay table's path. Needs BuildTables.
    struct WindowPay {
        int32_t pay, kind;
    };
    WindowPay EvaluateWindow(const Window& reel_item, int32_t bet) const;
    // The same at every bet 1..9 at once (out[bet]; out[0] is no bet): one pass over the lines.
    void EvaluateWindowAtEveryBet(const Window& reel_item, std::array<WindowPay, 10>& out) const;
    // One bet line by the rules above, writing that line's kind and flags; returns its pay.
    int32_t EvaluateLine(int32_t p, int32_t s0, int32_t s1, int32_t s2, int32_t bet);
    int32_t GetWin(int32_t a, std::array<int32_t, 2> index, int32_t payline);
    int32_t GetWin(int32_t a, int32_t b, int32_t payline);

    // ---- the draws of a spin ----
    // On a source the caller holds by its own type, so a concrete one draws without a virtual
    // call (Scripts/GameDraw.h). TakeBetAndDrawStops takes the bet, decides lucky and draws the
    // stops, without the window and its evaluation; false (changing nothing) when credits are short.
    template <class R>
    bool DecideLucky(R& rng);
    // The stop index of reel r (the right reel's may depend on the left one's, already drawn).
    template <class R>
    int32_t ChooseStop(R& rng, int32_t r, bool lucky);
    template <class R>
    bool TakeBetAndDrawStops(R& rng);
    // How a stop is drawn: the whole strip with ANY_PERCENT (lucky: ANY_PERCENT_LUCKY), else
    // the inner band [INNER_LO, INNER_HI); an ordinary spin's inner draw on the right reel then
    // moves, with SHIFT_PERCENT, to the parity opposite the left reel's (ShiftedStop).
    static constexpr int32_t ANY_PERCENT = 35, ANY_PERCENT_LUCKY = 65, SHIFT_PERCENT = 5;
    static constexpr int32_t INNER_LO = 2, INNER_HI = STRIP_LENGTH - 1;
    static constexpr int32_t ShiftedStop(int32_t index, int32_t left) {
        return (index + ((index - left + 1) % 2)) % STRIP_LENGTH;
    }

    // ---- state (names as the rest of the game knows them) ----
    bool isSpinning = false;
    int32_t _spinCount = 0;
    int32_t _luckyTimer = 0;
    int64_t _credit = 0;
    int32_t _bet = 9;
    int32_t _win = 0;
    std::array<std::array<int32_t, 26>, 3> REEL{};
    std::array<std::array<int32_t, 3>, 9> PAYLINE{};
    std::array<int32_t, 3> _reelIndex{};
    Window _reelItem{};
    WinTypes _winType;
    std::array<std::optional<Flags3>, 9> _winPayline{};
    std::array<int32_t, 9> _linePay{};  // what each bet line paid at the last evaluation

private:
    // What every line of three symbol codes pays, worked out once by EvaluateLine: the spin
    // evaluation then costs a lookup a line (the machine's simulations run it millions of times).
    struct LineResult {
        int32_t pay, kind;
        Flags3 flags;
    };
    std::array<LineResult, 216> lineResults_{};
    // A line's pay at a bet: three wilds pay more at bet 8.
    static int32_t LinePay(const LineResult& r, int32_t bet) { return r.kind == 1 && bet == 8 ? 5000 : r.pay; }
    bool lineResultsReady_ = false;
};
