/*
 * Decides what a window of symbols pays. EvaluateLine holds the rules for one bet line, handing
 * lines with one or two wilds to the GetWin overloads, and BuildTables stores its answer for each
 * of the 216 symbol combinations. The window evaluations then look lines up in that table: GetWin
 * records kinds, flags and pays in the members, while the const versions only return totals.
 */
#include <algorithm>
#include <stdexcept>

#include "Scripts/Machine.h"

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
    {1, 1, 1}, {2, 2, 2}, {0, 0, 0}, {2, 1, 0}, {0, 1, 2}, {1, 2, 1}, {1, 0, 1}, {0, 1, 0}, {2, 1, 2},
}};

void Machine::BuildTables() {
    REEL = STRIPS;
    PAYLINE = LINES;
    // The strips and lines above are copied on every call, but the pay table is worked out once
    // per machine.
    if (lineResultsReady_) return;
    // Work every combination out once with the line rules, on a scratch first line.
    const WinTypes savedTypes = _winType;
    const auto savedFlags = _winPayline[0];
    _winType.n = std::max(_winType.n, 1);
    for (int32_t s0 = 0; s0 < 6; ++s0)
        for (int32_t s1 = 0; s1 < 6; ++s1)
            for (int32_t s2 = 0; s2 < 6; ++s2) {
                _winPayline[0].reset();
                // Bet 9 stores the ordinary 2000 for three wilds; LinePay swaps in 5000 at bet 8,
                // the one bet that changes a line's pay.
                int32_t pay = EvaluateLine(0, s0, s1, s2, 9);
                // The three symbols act as base 6 digits: 4, 5, 3 lands at 144 + 30 + 3 = 177. The
                // lookups must use the same formula.
                lineResults_[static_cast<size_t>(s0 * 36 + s1 * 6 + s2)] = {pay, _winType[0], *_winPayline[0]};
            }
    _winType = savedTypes;
    _winPayline[0] = savedFlags;
    lineResultsReady_ = true;
}

int32_t Machine::EvaluateLine(int32_t p, int32_t s0, int32_t s1, int32_t s2, int32_t bet) {
    _winPayline[static_cast<size_t>(p)] = Flags3{0, 0, 0};
    // 100 marks a line without a win. It is above the real kinds 1 to 6, so taking the smallest
    // kind passes over it.
    _winType[p] = 100;
    const bool w0 = s0 == 1, w1 = s1 == 1, w2 = s2 == 1;
    if (w0 && w1 && w2) {
        _winType[p] = 1;
        _winPayline[static_cast<size_t>(p)] = Flags3{1, 1, 1};
        return bet == 8 ? 5000 : 2000;
    }
    // With two wilds, pass the remaining symbol and the numbers of the wild reels; with one wild,
    // pass the other two symbols. Testing pairs before single wilds matters, since a pair also
    // satisfies the single tests.
    if (w0 && w1) return GetWin(s2, {0, 1}, p);
    if (w0 && w2) return GetWin(s1, {2, 0}, p);
    if (w1 && w2) return GetWin(s0, {1, 2}, p);
    if (w0) return GetWin(s1, s2, p);
    if (w1) return GetWin(s2, s0, p);
    if (w2) return GetWin(s0, s1, p);
    int32_t pay = 0, kind = 0;
    if (s0 == s1 && s1 == s2 && s0 >= 2 && s0 <= 5) {
        static constexpr int32_t triple[6] = {0, 0, 100, 40, 20, 10};
        pay = triple[s0];
        // The triple is tested before the mix of 3, 4 and 5, so 4 4 4 pays 20 as kind 4, while 3 5
        // 4 pays 5 as kind 6.
        kind = s0;
    } else if (s0 >= 3 && s0 <= 5 && s1 >= 3 && s1 <= 5 && s2 >= 3 && s2 <= 5) {
        pay = 5;
        kind = 6;
    }
    if (pay > 0) {
        _winType[p] = kind;
        _winPayline[static_cast<size_t>(p)] = Flags3{1, 1, 1};
    }
    return pay;
}

// Adds to _win without clearing it, so the caller zeroes it before a new evaluation. Flags and
// pays of lines beyond the bet keep their earlier contents.
void Machine::GetWin(const Window& reel_item, int32_t bet) {
    if (!lineResultsReady_) BuildTables();
    // Never more lines than the machine has, whatever bet it is handed.
    const int lines = std::clamp(bet, 0, PAYLINES);
    _winType = WinTypes{};
    _winType.n = lines;
    for (int p = 0; p < lines; ++p) {
        const auto& line = PAYLINE[static_cast<size_t>(p)];
        const int32_t s0 = reel_item[0][static_cast<size_t>(line[0])];
        const int32_t s1 = reel_item[1][static_cast<size_t>(line[1])];
        const int32_t s2 = reel_item[2][static_cast<size_t>(line[2])];
        int32_t pay;
        // The unsigned cast turns a negative code into a huge number, so one comparison rejects
        // both ends before the table is indexed.
        if (static_cast<uint32_t>(s0) < 6 && static_cast<uint32_t>(s1) < 6 && static_cast<uint32_t>(s2) < 6) {
            const LineResult& r = lineResults_[static_cast<size_t>(s0 * 36 + s1 * 6 + s2)];
            pay = LinePay(r, bet);
            _winType[p] = r.kind;
            _winPayline[static_cast<size_t>(p)] = r.flags;
        } else {
            pay = EvaluateLine(p, s0, s1, s2, bet);
        }
        _linePay[static_cast<size_t>(p)] = pay;
        _win += pay;
    }
}

Machine::WindowPay Machine::EvaluateWindow(const Window& reel_item, int32_t bet) const {
    // Being const, this cannot build the table on demand as GetWin does, so it refuses instead.
    if (!lineResultsReady_) throw std::logic_error("Game::EvaluateWindow before BuildTables");
    const int lines = std::clamp(bet, 0, PAYLINES);
    int32_t pay = 0, kind = 100;
    for (int p = 0; p < lines; ++p) {
        const auto& line = PAYLINE[static_cast<size_t>(p)];
        const int32_t s0 = reel_item[0][static_cast<size_t>(line[0])];
        const int32_t s1 = reel_item[1][static_cast<size_t>(line[1])];
        const int32_t s2 = reel_item[2][static_cast<size_t>(line[2])];
        // A symbol the strips do not have pays nothing by the line rules.
        if (static_cast<uint32_t>(s0) >= 6 || static_cast<uint32_t>(s1) >= 6 || static_cast<uint32_t>(s2) >= 6) continue;
        const LineResult& r = lineResults_[static_cast<size_t>(s0 * 36 + s1 * 6 + s2)];
        pay += LinePay(r, bet);
        kind = std::min(kind, r.kind);
    }
    return {pay, kind >= 1 && kind <= 6 ? kind : 0};
}

void Machine::EvaluateWindowAtEveryBet(const Window& reel_item, std::array<WindowPay, 10>& out) const {
    if (!lineResultsReady_) throw std::logic_error("Game::EvaluateWindowAtEveryBet before BuildTables");
    std::array<const LineResult*, PAYLINES> lines{};
    for (int p = 0; p < PAYLINES; ++p) {
        const auto& line = PAYLINE[static_cast<size_t>(p)];
        const int32_t s0 = reel_item[0][static_cast<size_t>(line[0])];
        const int32_t s1 = reel_item[1][static_cast<size_t>(line[1])];
        const int32_t s2 = reel_item[2][static_cast<size_t>(line[2])];
        // A symbol the strips do not have pays nothing by the line rules.
        if (static_cast<uint32_t>(s0) < 6 && static_cast<uint32_t>(s1) < 6 && static_cast<uint32_t>(s2) < 6)
            lines[static_cast<size_t>(p)] = &lineResults_[static_cast<size_t>(s0 * 36 + s1 * 6 + s2)];
    }
    out[0] = {0, 0};
    int32_t kind = 100, sum = 0;
    for (int bet = 1; bet <= PAYLINES; ++bet) {
        if (const LineResult* last = lines[static_cast<size_t>(bet - 1)]) {
            kind = std::min(kind, last->kind);
            sum += last->pay;
        }
        // A line pays its own pay at every bet but 8 (LinePay): the others are running sums.
        int32_t pay = sum;
        if (bet == 8) {
            // Summed afresh because a line of three wilds counts 5000 here and 2000 in the running
            // sum. The kind does not depend on the bet, so it carries on unchanged.
            pay = 0;
            for (int p = 0; p < bet; ++p)
                if (const LineResult* r = lines[static_cast<size_t>(p)]) pay += LinePay(*r, bet);
        }
        out[static_cast<size_t>(bet)] = {pay, kind >= 1 && kind <= 6 ? kind : 0};
    }
}

// Two wilds with a third symbol pay nine times the plain triple: 2 gives 900 against 100. Beside a
// 0 the line still pays 10, with only the two wild reels flagged.
int32_t Machine::GetWin(int32_t a, std::array<int32_t, 2> index, int32_t payline) {
    auto& flags = _winPayline[static_cast<size_t>(payline)];
    if (!flags) flags = Flags3{0, 0, 0};
    if (a == 0) {
        _winType[payline] = 6;
        for (int32_t r : index) (*flags)[static_cast<size_t>(r)] = 1;
        return 10;
    }
    static constexpr int32_t pays[6] = {0, 0, 900, 360, 180, 90};
    if (a < 2 || a > 5) return 0;
    _winType[payline] = a;
    *flags = Flags3{1, 1, 1};
    return pays[a];
}

// One wild triples the pay of the line it completes: 4 4 gives 60 against 20, and a mix such as 3
// 5 gives 15 against 5. Any pair containing 0 pays nothing.
int32_t Machine::GetWin(int32_t a, int32_t b, int32_t payline) {
    int32_t pay = 0, kind = 0;
    if (a == b && a >= 2 && a <= 5) {
        static constexpr int32_t pays[6] = {0, 0, 300, 120, 60, 30};
        pay = pays[a];
        kind = a;
    } else if (a >= 3 && a <= 5 && b >= 3 && b <= 5) {
        pay = 15;
        kind = 6;
    }
    if (pay == 0) return 0;
    _winType[payline] = kind;
    auto& flags = _winPayline[static_cast<size_t>(payline)];
    flags = Flags3{1, 1, 1};
    return pay;
}
