/*
 * Moves the player's state between memory and the optional saves, the part of Player that launches
 * and settings need rather than each spin. Load fills the fields once from the saves, and the
 * setters then write through at once, so memory and store stay in step. The launch, opening and
 * banner figures have no field here and are read from the saves at each call. Without saves, the
 * setters change memory alone and the counters give 0.
 */
#include "Scripts/Player.h"

#include <limits>

#include "Scripts/ReelText.h"

bool Player::Load(DateTime now) {
    if (!saves_) return true;
    PlayerSaves& s = *saves_;
    sound_ = s.ReadText(stored::Sound, stored::Sound.fallback) == "True";
    reviewed_ = s.ReadText(stored::Reviewed, stored::Reviewed.fallback) == "True";
    // A missing time falls back to now plus the first wait: 600 s hourly, 3600 s daily, 0 s for
    // video, which is thus ready at once. The fallback is not written here; SaveDueTimes stores
    // it.
    for (size_t b = 0; b < BONUSES.size(); ++b)
        due_[b] = s.ReadMoment(*BONUSES[b].key).value_or(now.AddSeconds(BONUSES[b].firstWait));
    spinCount_ = static_cast<int32_t>(s.ReadNumber(stored::SpinCount, 0));
    credit_ = s.ReadNumber(stored::Credit, START_CREDITS);
    bet_ = static_cast<int32_t>(s.ReadNumber(stored::Bet, MAX_BET));
    // A bet the machine has no lines for reads like any unreadable entry.
    if (bet_ < 1 || bet_ > MAX_BET) bet_ = MAX_BET;
    // The lucky run is not among the saved entries, so loading ends one under way.
    luckyLeft_ = 0;
    totalWins_ = s.ReadNumber(stored::WinAll, 0);
    // A "Reel" text that does not name three strip positions shows the default reels.
    std::array<int32_t, 3> idx{0, 0, 0};
    // A failed parse affects the reels and the return value alone; every other field is already
    // loaded.
    const bool ok = ParseReelText(s.ReadText(stored::Reel, stored::Reel.fallback), idx);
    reels_ = ok ? idx : std::array<int32_t, 3>{0, 0, 0};
    return ok;
}

// With the hourly period of 3600 s, a due time of now + 5000 s becomes now + 3600 s, while exactly
// now + 3600 s stays.
bool Player::ClampDue(Bonus b, DateTime now) {
    const DateTime latest = now.AddSeconds(RuleOf(b).period);
    DateTime& at = due_[static_cast<size_t>(b)];
    if (at <= latest) return false;
    at = latest;
    if (saves_) saves_->WriteMoment(*RuleOf(b).key, at);
    return true;
}

void Player::SaveDueTimes() {
    if (!saves_) return;
    for (size_t b = 0; b < BONUSES.size(); ++b) saves_->WriteMoment(*BONUSES[b].key, due_[b]);
}

void Player::SetSound(bool on) {
    sound_ = on;
    if (saves_) saves_->WriteText(stored::Sound, on ? "True" : "False");
}

void Player::MarkReviewed() {
    reviewed_ = true;
    if (saves_) saves_->WriteText(stored::Reviewed, "True");
}

void Player::MarkSignedIn() {
    if (saves_) saves_->WriteText(stored::Authenticated, "True");
}

int32_t Player::CountLaunch() {
    if (!saves_) return 0;
    const auto n = static_cast<int32_t>(saves_->ReadNumber(stored::PlayCount, 0));
    // The count before the addition is returned, so the first launch gives 0.
    saves_->WriteNumber(stored::PlayCount, SaturatingAdd(n, 1));
    return n;
}

int32_t Player::CountOpening() {
    if (!saves_) return 0;
    const int32_t n = openings();
    // At the int32_t maximum the write is skipped, because n + 1 would overflow.
    if (n < std::numeric_limits<int32_t>::max()) saves_->WriteNumber(stored::OpenCount, n + 1);
    return openings();
}

int32_t Player::openings() const { return saves_ ? static_cast<int32_t>(saves_->ReadNumber(stored::OpenCount, 0)) : 0; }

DateTime Player::BannerShownSince(DateTime now) {
    if (!saves_) return now;
    if (auto shown = saves_->ReadMoment(stored::Banner)) return *shown;
    // Never shown (or unreadable): count from now.
    saves_->WriteMoment(stored::Banner, now);
    return now;
}

void Player::MarkBannerShown(DateTime at) {
    if (saves_) saves_->WriteMoment(stored::Banner, at);
}
