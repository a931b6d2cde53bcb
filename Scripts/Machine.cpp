#include "Scripts/Machine.h"

#include <algorithm>

// Odd positions hold 0 and even positions hold symbols 1 to 5. The wild, 1, appears once per
// strip, at index 0; the others appear three times each. The parity shift of the right reel's stop
// relies on this alternation.
const std::array<std::array<int32_t, 26>, 3> Machine::STRIPS = {{
    {1, 0, 4, 0, 5, 0, 3, 0, 2, 0, 5, 0, 2, 0, 3, 0, 4, 0, 5, 0, 3, 0, 2, 0, 4, 0},
    {1, 0, 5, 0, 3, 0, 4, 0, 2, 0, 4, 0, 5, 0, 3, 0, 2, 0, 4, 0, 2, 0, 3, 0, 5, 0},
    {1, 0, 4, 0, 2, 0, 3, 0, 5, 0, 3, 0, 4, 0, 2, 0, 5, 0, 3, 0, 5, 0, 4, 0, 2, 0},
}};

// Row used on the left, middle and right reel (0 bottom, 1 middle, 2 top), line 1 first.
const std::array<std::array<int32_t, 3>, 9> Machine::LINES = {{
    {1, 1, 1},
    {2, 2, 2},
    {0, 0, 0},
    {2, 1, 0},
    {0, 1, 2},
    {1, 2, 1},
    {1, 0, 1},
    {0, 1, 0},
    {2, 1, 2},
}};

namespace {
constexpr int32_t kSuper = 1, kBlank = 0;

// Two super symbols and one other, `a`, on reels `other` of the line.
Machine::LineWin TwoSupers(int32_t a, std::array<int32_t, 2> supers) {
    if (a == kBlank) {
        Flags3 lit{0, 0, 0};
        for (int32_t r : supers) lit[static_cast<size_t>(r)] = 1;
        return {10, 6, lit};
    }
    static constexpr int32_t pays[6] = {0, 0, 900, 360, 180, 90};
    if (a < 2 || a > 5) return {0, Machine::NO_KIND, {0, 0, 0}};
    return {pays[a], a, {1, 1, 1}};
}

// One super symbol and two others.
Machine::LineWin OneSuper(int32_t a, int32_t b) {
    if (a == b && a >= 2 && a <= 5) {
        static constexpr int32_t pays[6] = {0, 0, 300, 120, 60, 30};
        return {pays[a], a, {1, 1, 1}};
    }
    if (a >= 3 && a <= 5 && b >= 3 && b <= 5) return {15, 6, {1, 1, 1}};
    return {0, Machine::NO_KIND, {0, 0, 0}};
}

// The line rules themselves, at a bet other than 8 (three supers pay more at 8).
Machine::LineWin LineRule(int32_t s0, int32_t s1, int32_t s2) {
    const bool w0 = s0 == kSuper, w1 = s1 == kSuper, w2 = s2 == kSuper;
    if (w0 && w1 && w2) return {2000, 1, {1, 1, 1}};
    if (w0 && w1) return TwoSupers(s2, {0, 1});
    if (w0 && w2) return TwoSupers(s1, {2, 0});
    if (w1 && w2) return TwoSupers(s0, {1, 2});
    if (w0) return OneSuper(s1, s2);
    if (w1) return OneSuper(s2, s0);
    if (w2) return OneSuper(s0, s1);
    if (s0 == s1 && s1 == s2 && s0 >= 2 && s0 <= 5) {
        static constexpr int32_t triple[6] = {0, 0, 100, 40, 20, 10};
        return {triple[s0], s0, {1, 1, 1}};
    }
    if (s0 >= 3 && s0 <= 5 && s1 >= 3 && s1 <= 5 && s2 >= 3 && s2 <= 5) return {5, 6, {1, 1, 1}};
    return {0, Machine::NO_KIND, {0, 0, 0}};
}

// Every line of the strips' six symbols worked out once: a spin's evaluation then costs a
// lookup a line (the machine's simulations run it millions of times).
struct LineTable {
    std::array<Machine::LineWin, 216> lines{};
    LineTable() {
        for (int32_t s0 = 0; s0 < 6; ++s0)
            for (int32_t s1 = 0; s1 < 6; ++s1)
                for (int32_t s2 = 0; s2 < 6; ++s2)
                    lines[static_cast<size_t>(s0 * 36 + s1 * 6 + s2)] = LineRule(s0, s1, s2);
    }
};
const LineTable& Lines() {
    static const LineTable table;
    return table;
}

// The table's entry for three symbols, or none for a symbol the strips do not have (it pays
// nothing by the line rules).
const Machine::LineWin* Lookup(int32_t s0, int32_t s1, int32_t s2) {
    if (static_cast<uint32_t>(s0) >= 6 || static_cast<uint32_t>(s1) >= 6 || static_cast<uint32_t>(s2) >= 6)
        return nullptr;
    return &Lines().lines[static_cast<size_t>(s0 * 36 + s1 * 6 + s2)];
}

int32_t PayAt(const Machine::LineWin& r, int32_t bet) { return r.kind == 1 && bet == 8 ? 5000 : r.pay; }

const Machine::LineWin* LineOf(const Window& w, int p) {
    const auto& line = Machine::LINES[static_cast<size_t>(p)];
    return Lookup(w[0][static_cast<size_t>(line[0])], w[1][static_cast<size_t>(line[1])],
                  w[2][static_cast<size_t>(line[2])]);
}
}  // namespace

int Machine::Outcome::Kind() const {
    int k = NO_KIND;
    for (int32_t t : kinds) k = std::min<int>(k, t);
    return k >= 1 && k <= 6 ? k : 0;
}

Machine::LineWin Machine::Line(int32_t s0, int32_t s1, int32_t s2, int32_t bet) {
    const LineWin* r = Lookup(s0, s1, s2);
    if (!r) return LineRule(s0, s1, s2);
    return {PayAt(*r, bet), r->kind, r->lit};
}

void Machine::Evaluate(const Window& window, int32_t bet, Outcome& out) {
    // Never more lines than the machine has, whatever bet it is handed.
    const int lines = std::clamp(bet, 0, PAYLINES);
    out.window = window;
    out.kinds = WinTypes{};
    out.kinds.n = lines;
    out.lit = {};
    out.linePay = {};
    out.win = 0;
    for (int p = 0; p < lines; ++p) {
        const auto& line = LINES[static_cast<size_t>(p)];
        const LineWin r = Line(window[0][static_cast<size_t>(line[0])], window[1][static_cast<size_t>(line[1])],
                               window[2][static_cast<size_t>(line[2])], bet);
        out.kinds[p] = r.kind;
        out.lit[static_cast<size_t>(p)] = r.lit;
        out.linePay[static_cast<size_t>(p)] = r.pay;
        out.win += r.pay;
    }
}

Machine::WindowPay Machine::EvaluateWindow(const Window& window, int32_t bet) {
    const int lines = std::clamp(bet, 0, PAYLINES);
    int32_t pay = 0, kind = NO_KIND;
    for (int p = 0; p < lines; ++p) {
        const LineWin* r = LineOf(window, p);
        if (!r) continue;
        pay += PayAt(*r, bet);
        kind = std::min(kind, r->kind);
    }
    return {pay, kind >= 1 && kind <= 6 ? kind : 0};
}

void Machine::EvaluateWindowAtEveryBet(const Window& window, std::array<WindowPay, 10>& out) {
    std::array<const LineWin*, PAYLINES> lines{};
    for (int p = 0; p < PAYLINES; ++p) lines[static_cast<size_t>(p)] = LineOf(window, p);
    out[0] = {0, 0};
    int32_t kind = NO_KIND, sum = 0;
    for (int bet = 1; bet <= PAYLINES; ++bet) {
        if (const LineWin* last = lines[static_cast<size_t>(bet - 1)]) {
            kind = std::min(kind, last->kind);
            sum += last->pay;
        }
        // A line pays its own pay at every bet but 8 (PayAt): the others are running sums.
        int32_t pay = sum;
        if (bet == 8) {
            pay = 0;
            for (int p = 0; p < bet; ++p)
                if (const LineWin* r = lines[static_cast<size_t>(p)]) pay += PayAt(*r, bet);
        }
        out[static_cast<size_t>(bet)] = {pay, kind >= 1 && kind <= 6 ? kind : 0};
    }
}
