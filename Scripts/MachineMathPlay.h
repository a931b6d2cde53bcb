#pragma once
// One simulated session of a Player through Machine::Spin, shared by simulate and the report.
// A watcher sees every spin (the report's counts); simulate's sees nothing and compiles away.
#include <algorithm>
#include <atomic>
#include <cstdint>

#include "Scripts/Machine.h"
#include "Scripts/MachineMath.h"
#include "Scripts/Player.h"

namespace machine_math {

// What simulate watches: nothing.
struct NoWatch {
    // True: the session ends the first time the credits cannot cover the bet (no top-up, no bonus).
    static constexpr bool kEndsWhenBroke = false;
    // After each spin: its pay, whether it was lucky, whether a lucky run started on it, and the
    // window's index (left * 676 + middle * 26 + right).
    void Spin(int32_t, bool, bool, size_t) {}
};

// One session from a first launch: a new Player (700 credits, spin count 0, no lucky run, the
// bonus clock at its start; or `start`) spinning through Machine::Spin and collecting its bonuses
// by its own rules; its figures are added to r. R is the source drawn from, by its own type.
template <class Watch = NoWatch, class R = SeededRandom>
void PlaySession(R& stream, const SpinPayTable& pays, const SimOptions& opt, int64_t spins, SimResult& r,
                 std::atomic<int64_t>& spinsDone, Watch& watch, const Player::State* start = nullptr) {
    // The stream and the counts in locals of their own, which the compiler can keep in
    // registers (nothing else can reach them).
    R rng = stream;
    std::array<std::array<int64_t, 2>, 10> mix{};
    DateTime clock{};  // the modelled clock: play time and waits
    constexpr int64_t kSpinTicks = static_cast<int64_t>(kSecondsPerSpin * DateTime::TicksPerSecond);
    Player player;
    player.FirstLaunch(clock);
    player.Set({.credit = Player::START_CREDITS, .bet = opt.maxBet ? Player::MAX_BET : opt.bet});
    if (start) player.Set(*start);
    const int64_t need = opt.maxBet ? 1 : opt.bet;
    const uint16_t* fixedPays = opt.maxBet ? nullptr : pays.ForBet(opt.bet);
    int64_t streak = 0, longest = 0, hits = 0;
    RtpStat ordinary, lucky;
    Stops stops{};

    // In steps, so that a long session shows its progress; the inner loop is the plain one.
    for (int64_t from = 0; from < spins;) {
        const int64_t to = std::min(spins, from + kProgressStep);
        for (int64_t i = from; i < to; ++i) {
            if (player.credit() < need) [[unlikely]] {
                ++r.ranOut;
                if (Watch::kEndsWhenBroke) {  // a constant: the other watchers' code has no trace of it
                    spinsDone.fetch_add(i - from, std::memory_order_relaxed);
                    goto over;
                }
                if (!opt.bonuses) {
                    r.resetCredits += Player::START_CREDITS - player.credit();
                    player.AddCredits(Player::START_CREDITS - player.credit());
                } else {
                    // Broke: collect whatever is due; with nothing due, wait for the next one.
                    for (;;) {
                        if (const int32_t paid = player.Collect(Player::Bonus::Hourly, clock)) {
                            r.bonusCredits += paid;
                            ++r.hourlyTaken;
                        }
                        if (const int32_t paid = player.Collect(Player::Bonus::Daily, clock)) {
                            r.bonusCredits += paid;
                            ++r.dailyTaken;
                        }
                        if (player.credit() >= need) break;
                        const DateTime next = std::min(player.due(Player::Bonus::Hourly),
                                                       player.due(Player::Bonus::Daily));
                        r.waitSeconds += static_cast<double>(next.ticks - clock.ticks) / DateTime::TicksPerSecond;
                        clock = next;
                    }
                }
            }
            if (opt.maxBet) player.BetMost();
            // A spin is lucky when a run was under way or DecideLucky starts one (it leaves the
            // rest of the run, at least six spins, to come).
            const bool wasLucky = player.luckyLeft() > 0;
            Machine::Spin(rng, player, stops);
            const bool isLucky = wasLucky || player.luckyLeft() > 0;
            const int32_t bet = player.bet();
            const size_t at = static_cast<size_t>(stops[0] * kStops * kStops + stops[1] * kStops + stops[2]);
            const int32_t pay = fixedPays ? fixedPays[at] : pays.ForBet(bet)[at];
            player.SettleSpin(pay, stops);  // as the game does once the reels have stopped
            clock.ticks += kSpinTicks;
            watch.Spin(pay, isLucky, isLucky && !wasLucky, at);

            (isLucky ? lucky : ordinary).Add(pay, bet);
            ++mix[static_cast<size_t>(bet)][isLucky ? 1 : 0];
            if (pay > 0) {
                ++hits;
                streak = 0;
            } else if (++streak > longest) {
                longest = streak;
            }
        }
        spinsDone.fetch_add(to - from, std::memory_order_relaxed);
        from = to;
    }
over:
    stream = rng;
    for (size_t b = 0; b < mix.size(); ++b)
        for (size_t t = 0; t < 2; ++t) r.mix[b][t] += mix[b][t];
    r.ordinary.Merge(ordinary);
    r.lucky.Merge(lucky);
    r.hits += hits;
    r.longestLosingStreak = std::max(r.longestLosingStreak, longest);
    r.finalCredits += player.credit();
    ++r.sessions;
}

}  // namespace machine_math
