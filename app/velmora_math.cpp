// The machine's mathematics, through the game's own evaluation.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Scripts/Game.h"
#include "Scripts/MachineMath.h"

namespace {
// The usage text: on standard output when asked for, else on standard error after `why`.
int Usage(const char* why) {
    if (why) std::fprintf(stderr, "velmora-math: %s\n", why);
    std::fprintf(why ? stderr : stdout,
                 "usage: velmora-math eval I0 I1 I2 BET [--json]\n"
                 "  I0 I1 I2: stop indexes 0..25 of the left, middle and right reel; BET: lines 1..9\n"
                 "       velmora-math par [--json]\n"
                 "  exact pay per spin for every bet, ordinary and lucky spins\n"
                 "       velmora-math simulate --spins N [--seed S] [--bet B | --max-bet] [--bonuses] [--json]\n"
                 "  N spins of the game's own draw (1 to %lld); bet B lines (default 9) or Max Bet;\n"
                 "  --bonuses: when broke take the hourly and daily bonuses, else start again from %d credits\n"
                 "       velmora-math [COMMAND] --help | --version\n"
                 "  --json: one JSON object on standard output instead of a table\n"
                 "exit codes: 0 done, 2 wrong usage\n",
                 static_cast<long long>(machine_math::kMaxSpins), Game::CREDITS);
    return why ? 2 : 0;
}

bool ParseRange(const std::string& s, long lo, long hi, long& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (*end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

int Eval(const std::vector<std::string>& a) {
    bool json = false;
    std::vector<std::string> pos;
    for (auto& s : a) {
        if (s == "--json") json = true;
        else pos.push_back(s);
    }
    if (pos.size() != 4) return Usage("eval takes three stop indexes and a bet");
    long v[4];
    for (int i = 0; i < 3; ++i)
        if (!ParseRange(pos[static_cast<size_t>(i)], 0, 25, v[i]))
            return Usage(("stop index must be a whole number from 0 to 25, got '" + pos[static_cast<size_t>(i)] + "'").c_str());
    if (!ParseRange(pos[3], 1, 9, v[3])) return Usage(("bet must be a whole number from 1 to 9, got '" + pos[3] + "'").c_str());

    Game g;
    g.BuildTables();
    for (int r = 0; r < 3; ++r) {
        g._reelIndex[static_cast<size_t>(r)] = static_cast<int32_t>(v[r]);
        g._reelItem[static_cast<size_t>(r)] = Game::WindowOf(g.REEL[static_cast<size_t>(r)], static_cast<int32_t>(v[r]));
    }
    g._win = 0;
    g._winPayline = {};
    g.GetWin(g._reelItem, static_cast<int32_t>(v[3]));
    const auto& w = g._reelItem;
    if (json) {
        std::printf("{\"window\": [");
        for (int r = 0; r < 3; ++r)
            std::printf("%s[%d, %d, %d]", r ? ", " : "", w[static_cast<size_t>(r)][0], w[static_cast<size_t>(r)][1],
                        w[static_cast<size_t>(r)][2]);
        std::printf("], \"lines\": [");
        for (int p = 0; p < g._winType.size(); ++p) {
            const auto& line = g.PAYLINE[static_cast<size_t>(p)];
            const auto flags = g._winPayline[static_cast<size_t>(p)].value_or(Flags3{0, 0, 0});
            int pay = g._linePay[static_cast<size_t>(p)];
            std::printf("%s{\"line\": %d, \"symbols\": [%d, %d, %d], \"kind\": %d, \"pay\": %d, \"flags\": [%d, %d, %d]}",
                        p ? ", " : "", p + 1, w[0][static_cast<size_t>(line[0])], w[1][static_cast<size_t>(line[1])],
                        w[2][static_cast<size_t>(line[2])], g._winType[p], pay, flags[0], flags[1], flags[2]);
        }
        std::printf("], \"win\": %d}\n", g._win);
        return 0;
    }
    for (int row = 2; row >= 0; --row)
        std::printf("%s  %d %d %d\n", row == 2 ? "top   " : row == 1 ? "middle" : "bottom", w[0][static_cast<size_t>(row)],
                    w[1][static_cast<size_t>(row)], w[2][static_cast<size_t>(row)]);
    std::printf("line  symbols  kind  pay  flags\n");
    for (int p = 0; p < g._winType.size(); ++p) {
        const auto& line = g.PAYLINE[static_cast<size_t>(p)];
        const auto flags = g._winPayline[static_cast<size_t>(p)].value_or(Flags3{0, 0, 0});
        std::printf("%4d  %d %d %d    %4d  %4d  %d %d %d\n", p + 1, w[0][static_cast<size_t>(line[0])],
                    w[1][static_cast<size_t>(line[1])], w[2][static_cast<size_t>(line[2])], g._winType[p],
                    g._linePay[static_cast<size_t>(p)], flags[0], flags[1], flags[2]);
    }
    std::printf("win %d\n", g._win);
    return 0;
}
int Par(const std::vector<std::string>& a) {
    std::string error;
    auto o = machine_math::ParseParArgs(a, error);
    if (!o) return Usage(error.c_str());
    std::fputs(machine_math::FormatPar(machine_math::ComputePar(), o->json).c_str(), stdout);
    return 0;
}

int Simulate(const std::vector<std::string>& a) {
    std::string error;
    auto o = machine_math::ParseSimulateArgs(a, error);
    if (!o) return Usage(error.c_str());
    const auto par = machine_math::ComputePar();
    const auto result = machine_math::Simulate(*o, &par);
    std::fputs(machine_math::FormatSimulation(result, o->json).c_str(), stdout);
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // --help and --version answer anywhere on the line, after a command too.
    for (auto& a : args) {
        if (a == "--help" || a == "-h") return Usage(nullptr);
        if (a == "--version") {
            std::printf("velmora-math %s\n", Game::PROJECT_VERSION);
            return 0;
        }
    }
    if (args.empty()) return Usage("no command given");
    std::string cmd = args[0];
    args.erase(args.begin());
    if (cmd == "eval") return Eval(args);
    if (cmd == "par") return Par(args);
    if (cmd == "simulate") return Simulate(args);
    return Usage(("unknown command " + cmd).c_str());
}
