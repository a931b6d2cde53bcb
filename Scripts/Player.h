#pragma once
// The player's state, with its one owner: credits, bet, spins, the lucky run, total wins, the
// bonus due times and the flags, and the few operations the game needs on them. No scene: the
// game shows it, the machine's rules draw from it, and velmora-math plays simulated players
// with it (no saves then).
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "Scripts/Saturating.h"
#include "Scripts/StoredKeys.h"
#include "platform/DateTime.h"

// Where a player's state is kept between launches (the game's is the save, SavedPlayer.h).
class PlayerSaves {
public:
    virtual ~PlayerSaves() = default;
    // The stored value, or `fallback` when it is absent or does not read as the key's kind.
    virtual std::string ReadText(const StoredKey& key, const std::string& fallback) = 0;
    virtual int64_t ReadNumber(const StoredKey& key, int64_t fallback) = 0;  // at the key's width
    virtual std::optional<DateTime> ReadMoment(const StoredKey& key) = 0;
    virtual void WriteText(const StoredKey& key, const std::string& value) = 0;
    virtual void WriteNumber(const StoredKey& key, int64_t value) = 0;
    virtual void WriteMoment(const StoredKey& key, DateTime value) = 0;
};

class Player {
public:
    static constexpr int64_t START_CREDITS = 700;
    static constexpr int32_t MAX_BET = 9;

    enum class Bonus { Hourly, Daily, Video };
    struct BonusRule {
        int32_t reward;
        double period;     // how long it takes to come back once collected, in seconds
        double firstWait;  // how long a new player waits for the first one
        const StoredKey* key;
    };
    static constexpr std::array<BonusRule, 3> BONUSES = {{
        {100, 60 * 60, 10 * 60, &stored::Hourly},
        {500, 24 * 60 * 60, 60 * 60, &stored::Daily},
        {50, 5 * 60, 0, &stored::Video},
    }};
    static constexpr const BonusRule& RuleOf(Bonus b) { return BONUSES[static_cast<size_t>(b)]; }

    // A first launch's player, kept nowhere (velmora-math's, a test's).
    Player() = default;
    explicit Player(PlayerSaves* saves) : saves_(saves) {}

    int64_t credit() const { return credit_; }
    int32_t bet() const { return bet_; }
    int32_t spinCount() const { return spinCount_; }
    int64_t totalWins() const { return totalWins_; }
    int32_t luckyLeft() const { return luckyLeft_; }  // spins of the lucky run still to come
    DateTime due(Bonus b) const { return due_[static_cast<size_t>(b)]; }
    bool Ready(Bonus b, DateTime now) const { return due(b) <= now; }
    bool sound() const { return sound_; }
    bool reviewed() const { return reviewed_; }
    // Where the reels stood when the last spin ended (all 0 for a new player).
    const std::array<int32_t, 3>& reels() const { return reels_; }

    // A new player's bonus times: each first one is due its first wait after `now`.
    void FirstLaunch(DateTime now) {
        for (size_t b = 0; b < BONUSES.size(); ++b) due_[b] = now.AddSeconds(BONUSES[b].firstWait);
    }
    // Everything from the saves, at a launch: what is absent or does not read takes its
    // default (a first launch's bonus times count from `now`). False when the stored reel
    // positions did not read (the defaults are shown).
    bool Load(DateTime now);

    // ---- a spin ----
    bool CanBet() const { return credit_ >= 1 && credit_ >= bet_; }
    // The bet off the credits and one more spin, in memory (the result saves them); false,
    // changing nothing, when the credits do not cover it.
    bool TakeBet() {
        if (!CanBet()) return false;
        credit_ -= bet_;
        spinCount_ = SaturatingAdd(spinCount_, 1);
        return true;
    }
    void AddCredits(int64_t n) { credit_ = SaturatingAdd(credit_, n); }
    // BET +: one line more, back to one after nine.
    void NextBet() { bet_ = bet_ % MAX_BET + 1; }
    // As many lines as the credits allow, at most nine (at least one).
    void BetMost() { bet_ = static_cast<int32_t>(std::clamp<int64_t>(credit_, 1, MAX_BET)); }
    // A lucky run under way takes one more spin: true while it lasts.
    bool ContinueLuckyRun() {
        if (luckyLeft_ <= 0) return false;
        --luckyLeft_;
        return true;
    }
    // A run of `spins` lucky spins starts with this one.
    void StartLuckyRun(int32_t spins) { luckyLeft_ = spins - 1; }
    // The spin is over: its win goes to the credits and the total, and the five entries of a
    // spin result are saved together (the reels as they stand).
    void SettleSpin(int32_t win, const std::array<int32_t, 3>& reels) {
        AddCredits(win);
        totalWins_ = SaturatingAdd<int64_t>(totalWins_, win);
        reels_ = reels;
        if (saves_) [[unlikely]]
            SaveSpin();
    }

    // ---- free credits ----
    // Pays the bonus when it is due at `now` and sets it one period ahead; saved. Returns what
    // it paid (0: not due).
    int32_t Collect(Bonus b, DateTime now) {
        const BonusRule& rule = RuleOf(b);
        DateTime& at = due_[static_cast<size_t>(b)];
        if (now < at) return 0;
        at = now.AddSeconds(rule.period);
        AddCredits(rule.reward);
        if (saves_) {
            saves_->WriteMoment(*rule.key, at);
            saves_->WriteNumber(stored::Credit, credit_);
        }
        return rule.reward;
    }
    // A due time more than one period ahead was set before the clock went back: it becomes
    // now + the period, saved. True when it moved.
    bool ClampDue(Bonus b, DateTime now);
    void SaveDueTimes();
    // A test or a tool moves a due time (the clock stays).
    void SetDue(Bonus b, DateTime at) { due_[static_cast<size_t>(b)] = at; }

    // ---- flags and counters, saved at once ----
    void SetSound(bool on);
    void MarkReviewed();
    void MarkSignedIn();
    // One launch more; returns the launches before this one.
    int32_t CountLaunch();
    // One more opening of the free credits; returns how many there have been.
    int32_t CountOpening();
    int32_t openings() const;
    // When the cross-promotion banner was last shown; a player who never saw one counts from
    // `now`, which is kept.
    DateTime BannerShownSince(DateTime now);
    void MarkBannerShown(DateTime at);

    // A chosen state, for tests and tools that play from it (nothing is saved).
    struct State {
        int64_t credit = START_CREDITS;
        int32_t bet = MAX_BET;
        int32_t spinCount = 0;
        int32_t luckyLeft = 0;
        bool reviewed = false;
    };
    State state() const { return {credit_, bet_, spinCount_, luckyLeft_, reviewed_}; }
    // The state with `change` applied to it: player.Change([](Player::State& s) { s.credit = 5; }).
    template <class F>
    void Change(F&& change) {
        State s = state();
        change(s);
        Set(s);
    }
    void Set(const State& s) {
        credit_ = s.credit;
        bet_ = std::clamp(s.bet, 1, MAX_BET);
        spinCount_ = s.spinCount;
        luckyLeft_ = s.luckyLeft;
        reviewed_ = s.reviewed;
    }

private:
    // Kept out of line: a simulated player, which has no saves, spins through the line above.
    [[gnu::noinline, gnu::cold]] void SaveSpin() {
        saves_->WriteNumber(stored::Credit, credit_);
        saves_->WriteNumber(stored::WinAll, totalWins_);
        saves_->WriteNumber(stored::Bet, bet_);
        saves_->WriteNumber(stored::SpinCount, spinCount_);
        saves_->WriteText(stored::Reel, std::to_string(reels_[0]) + "|" + std::to_string(reels_[1]) + "|" +
                                            std::to_string(reels_[2]));
    }

    PlayerSaves* saves_ = nullptr;
    int64_t credit_ = START_CREDITS;
    int32_t bet_ = MAX_BET;
    int32_t spinCount_ = 0;
    int32_t luckyLeft_ = 0;
    int64_t totalWins_ = 0;
    std::array<DateTime, 3> due_{};
    bool sound_ = true;
    bool reviewed_ = false;
    std::array<int32_t, 3> reels_{};
};
