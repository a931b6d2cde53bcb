// velmora-limit-loop --spins N [--seed S] [--bet B] [--lines]: the hand-written session loop on
// its own (a whole spin's pay looked up once; --lines: nine line lookups), for timing as a whole
// process beside `velmora-math simulate --threads 1` with the same arguments. Prints the
// figures both must agree on.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/limit/LimitTables.h"

int main(int argc, char** argv) {
    int64_t spins = 0;
    uint64_t seed = 1;
    int bet = 9;
    bool lines = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--lines") {
            lines = true;
        } else if (i + 1 < argc && (a == "--spins" || a == "--seed" || a == "--bet")) {
            char* end = nullptr;
            const unsigned long long v = std::strtoull(argv[++i], &end, 10);
            if (*end != '\0') return std::fprintf(stderr, "velmora-limit-loop: %s wants a number\n", a.c_str()), 2;
            if (a == "--spins") spins = static_cast<int64_t>(v);
            if (a == "--seed") seed = v;
            if (a == "--bet") bet = static_cast<int>(v);
        } else {
            std::fprintf(stderr, "usage: velmora-limit-loop --spins N [--seed S] [--bet B] [--lines]\n");
            return 2;
        }
    }
    if (spins <= 0 || bet < 1 || bet > 9 || (lines && bet == 8)) {
        std::fprintf(stderr, "velmora-limit-loop: --spins 1.., --bet 1..9 (not 8 with --lines)\n");
        return 2;
    }
    const limit_loop::Tables t(bet);
    const limit_loop::Result r = t.Run(spins, seed, bet, !lines);
    std::printf(
        "%lld spins: pay %lld, bet %lld, lucky %lld, hits %lld, longest losing streak %lld, ran out %lld, "
        "final credits %lld\n",
        static_cast<long long>(spins), static_cast<long long>(r.pay[0] + r.pay[1]),
        static_cast<long long>(r.bet[0] + r.bet[1]), static_cast<long long>(r.n[1]), static_cast<long long>(r.hits),
        static_cast<long long>(r.longestLosingStreak), static_cast<long long>(r.ranOut),
        static_cast<long long>(r.finalCredits));
    return 0;
}
