/*
 * Carries one spin from the button to the payout, and handles the bet buttons. TakeBetAndDraw
 * settles stops and win before a reel moves; everything after only presents that result. SpinReels
 * orders the first reel to stop, OnReelBroken orders the next, and the last OnReelStopped starts
 * AdjustReel, which walks the reels and ends in StopSpin. UpdateResult then pays and saves. While
 * isSpinning is set, the bet cannot change and no new spin starts.
 */
#include <algorithm>
#include <string>

#include "Scripts/Effect.h"
#include "Scripts/Game.h"
#include "Scripts/GameDraw.h"
#include "Scripts/GameServiceIds.h"
#include "Scripts/Number.h"
#include "Scripts/PopAnimation.h"
#include "Scripts/Reel.h"
#include "Scripts/Saturating.h"
#include "Scripts/SecurityPrefs.h"
#include "platform/Platform.h"
#include "platform/Random.h"

bool Game::DecideLucky() { return DecideLucky(Rng()); }

int32_t Game::ChooseStop(int32_t r, bool lucky) { return ChooseStop(Rng(), r, lucky); }

void Game::ChooseStops(bool lucky) {
    for (int32_t r = 0; r < 3; ++r) _reelIndex[static_cast<size_t>(r)] = ChooseStop(r, lucky);
}

// Returns false, with windows and win untouched, when the bet cannot be taken. Otherwise the stops
// become final first, then the visible windows are read from them, then GetWin judges those
// windows.
bool Game::TakeBetAndDraw() {
    if (!TakeBetAndDrawStops(Rng())) return false;
    if (forcedStops) {
        // A scripted session chose this spin's outcome; the draws above keep the sequence.
        _reelIndex = *forcedStops;
        // Used once: the next spin goes back to drawn stops.
        forcedStops.reset();
    }
    for (int r = 0; r < 3; ++r)
        _reelItem[static_cast<size_t>(r)] = WindowOf(REEL[static_cast<size_t>(r)], _reelIndex[static_cast<size_t>(r)]);
    for (auto& slot : _winPayline) slot.reset();  // nine empty slots (cheaper than clearing the array)
    GetWin(_reelItem, _bet);
    return true;
}

void Game::StartSpin() {
    if (isSpinning) return;
    PlaySound(buttonSound, 1, 0);
    // The second test covers a bet left higher than the credit after losses, such as a bet of 5
    // with 3 credits.
    if (_credit < 1 || _credit < _bet) {
        PlaySound(buttonSound, 1, 0);
        ShowFreeCredits();
        return;
    }
    // Shown before the draw: the counter drops by the bet as the reels start.
    if (credit_main) credit_main->SetNumber(_credit - _bet);
    if (win_text) win_text->SetText(FormatN0(0));
    TakeBetAndDraw();
    SpinReels();
}

void Game::SpinReels() {
    if (isSound && reelSource && !reelSound.empty()) {
        int32_t pick = Rng().Range(0, 4);
        // The pick is checked against the list, so a shorter list keeps the previous clip.
        if (static_cast<size_t>(pick) < reelSound.size()) reelSource->clip = reelSound[static_cast<size_t>(pick)];
        reelSource->Play();
    }
    for (size_t i = 0; i < _reels.size(); ++i) {
        // The reels start one after another, at offsets 0, 0.2 and 0.4.
        _reels[i]->SpinReel(static_cast<float>(i) * 0.2f);
        _reelStatus[i] = 1;
    }
    int32_t k = Rng().Range(20, 30);
    // Only the first reel gets its stop here; a k of 20 passes 0.6. The others are stopped in turn
    // by OnReelBroken.
    if (!_reels.empty()) _reels[0]->StopReel(static_cast<float>(k) * 0.03f, _reelIndex[0]);
}

void Game::OnReelBroken(int32_t gap, int32_t index) {
    // The last reel has no successor to stop.
    if (index > 1) return;
    int32_t a = Rng().Range(2, 5);
    // When the first two reels both show symbol 1 on the line at index 8, the third is held back
    // longer. With gap 0, an a of 3 passes 0.09, and 25 more makes it 0.84.
    if (index == 1 && _reelItem[0][static_cast<size_t>(PAYLINE[8][0])] == 1 &&
        _reelItem[1][static_cast<size_t>(PAYLINE[8][1])] == 1)
        a += Rng().Range(20, 30);
    _reels[static_cast<size_t>(index + 1)]->StopReel(static_cast<float>(gap + a) * 0.03f,
                                                      _reelIndex[static_cast<size_t>(index + 1)]);
}

void Game::OnReelStopped(int32_t tag) {
    PlaySound(stopSound, 1, 0);
    _reelStatus[static_cast<size_t>(tag)] = 0;
    // The adjusting begins once, with the last reel to stop; earlier ones leave here while another
    // is still marked 1.
    for (int32_t s : _reelStatus)
        if (s == 1) return;
    if (isSound && reelSource) reelSource->Stop();
    StartTask(AdjustReel(0));
}

// Handles one reel and hands on to the next, so the reels are adjusted in order. A reel that needs
// no adjusting passes on after 0.1 s; for one that moves, OnReelAdjusted continues the chain.
Task Game::AdjustReel(int32_t index) {
    if (index >= 3) {
        StopSpin();
        co_return;
    }
    if (_reelAdjust[static_cast<size_t>(index)] == 0) {
        co_await WaitSeconds{0.1f};
        StartTask(AdjustReel(index + 1));
        co_return;
    }
    PlaySound(adjustSound, 1, 0);
    Reel* r = _reels[static_cast<size_t>(index)];
    if (!r->spinning()) r->StartAdjust(_reelAdjust[static_cast<size_t>(index)]);
}

void Game::OnReelAdjusted(int32_t index) { StartTask(AdjustReel(index + 1)); }

void Game::StopSpin() {
    if (_win > 0) PlaySound(winSound, 0.3f, 0);
    UpdateResult();
    // A losing spin ends here. After a win isSpinning stays set until the credit counter has
    // finished and OnCountFinished clears it.
    if (_win <= 0) {
        isSpinning = false;
        return;
    }
    isRunLineEffect = true;
    StartTask(RunLineEffect(0));
    // Whole-number division: at a bet of 3 a win of 29 gives 9 and no effect, and a win of 30
    // gives 10. The test for a positive bet guards the division.
    if (_bet > 0 && _win / _bet >= 10)
        for (Effect* e : _reelCovers) e->RunEffect("Images/reel_cover_on", Vec2(250, 340));
    if (_winType.empty()) return;
    int32_t k = _winType[0];
    // The lowest kind picks the title, so wins of kinds 4 and 2 show "triple". Kinds 3 to 5 share
    // "awesome".
    for (int32_t t : _winType) k = std::min(k, t);
    if (k < 1 || k > 5 || !_resultTitle || !gameView) return;
    SceneObject* title = CurrentPlatform().scene->CopyOf(*_resultTitle);
    title->SetShown(true);
    title->AttachTo(gameView, Keep::Local);
    title->SetLocalPosition(Vec3(SAFE_POSITION.x, SAFE_POSITION.y, 0));
    if (auto* pop = title->Get<PopAnimation>()) pop->ShowUp(k == 1 ? "super" : k == 2 ? "triple" : "awesome");
}

void Game::UpdateResult() {
    // Saturating, so a huge credit stops at the type's limit instead of overflowing.
    _credit = SaturatingAdd<int64_t>(_credit, _win);
    if (credit_main) {
        credit_main->SetNumberWithAnimation(
            _credit, [this] { OnCountFinished(); }, [this] { PlaySound(creditSound, 1, 0); });
    } else {
        OnCountFinished();
    }
    if (win_text) win_text->SetText(FormatN0(_win));
    // The int entry serves as the starting value while no long has been stored yet.
    const int64_t total = SaturatingAdd<int64_t>(SecurityPrefs::GetLong("WinAll", SecurityPrefs::GetInt("WinAll", 0)), _win);
    SecurityPrefs::SetLong("Credit", _credit);
    SecurityPrefs::SetLong("WinAll", total);
    SecurityPrefs::SetInt("Bet", _bet);
    SecurityPrefs::SetInt("SpinCount", SaturatingAdd(SecurityPrefs::GetInt("SpinCount", 0), 1));
    // Saves where each reel rests after adjusting: a stop of 7 with an adjustment of 1 is stored
    // as 6.
    SecurityPrefs::SetString("Reel", std::to_string(_reelIndex[0] - _reelAdjust[0]) + "|" +
                                         std::to_string(_reelIndex[1] - _reelAdjust[1]) + "|" +
                                         std::to_string(_reelIndex[2] - _reelAdjust[2]));
    if (_win > 0 && IsSignedIn()) ReportWin(total);
}

void Game::OnCountFinished() {
    // Lets a finished count close a spin only once.
    if (!isSpinning) return;
    isSpinning = false;
    isRunLineEffect = false;
    ++finishedSpins;
    int32_t r = Rng().Range(0, 100);
    // r from 0 to 2 qualifies after any win size, 3 to 6 only with a win of 100 or more, and
    // neither before _spinCount passes 50.
    bool wanted = (r <= 2 || (r <= 6 && _win >= 100)) && !isReview && _spinCount > 50;
    ShowReviewAlert(wanted);
}

// Shows one winning line for half a second, then starts itself for the next, wrapping from 8 to 0.
// Clearing isRunLineEffect ends the cycle at the next step.
Task Game::RunLineEffect(int32_t payline) {
    if (!isRunLineEffect) co_return;
    auto lit = [](const std::optional<Flags3>& f) { return f && ((*f)[0] || (*f)[1] || (*f)[2]); };
    const auto& flags = _winPayline[static_cast<size_t>(payline)];
    if (!lit(flags)) {
        // Skip to the next winning line; with none at all the cycle would never wait, so it ends.
        bool any = false;
        for (const auto& f : _winPayline) any = any || lit(f);
        if (any) StartTask(RunLineEffect((payline + 1) % 9));
        co_return;
    }
    Image* line = _paylines[static_cast<size_t>(payline)];
    line->SetColor(Color(1, 1, 1, 1));
    line->object()->BringToFront();
    for (int r = 0; r < 3; ++r)
        if ((*flags)[static_cast<size_t>(r)])
            _reels[static_cast<size_t>(r)]->RunEffect(PAYLINE[static_cast<size_t>(payline)][static_cast<size_t>(r)] - 1);
    co_await WaitSeconds{0.5f};
    line->SetColor(Color(1, 1, 1, 0.3f));
    StartTask(RunLineEffect((payline + 1) % 9));
}

// Lights the first lines and dims the rest, then dims all after 0.3 s. The count must not exceed
// the nine line pictures.
Task Game::HighlightLine(int32_t lines) {
    for (int i = 0; i < 9; ++i) {
        if (i < lines) {
            _paylines[static_cast<size_t>(i)]->SetColor(Color(1, 1, 1, 1));
            _paylines[static_cast<size_t>(i)]->object()->BringToFront();
        } else {
            _paylines[static_cast<size_t>(i)]->SetColor(Color(1, 1, 1, 0.3f));
        }
    }
    co_await WaitSeconds{0.3f};
    for (int i = 0; i < lines; ++i) _paylines[static_cast<size_t>(i)]->SetColor(Color(1, 1, 1, 0.3f));
}

void Game::OnBetOne() {
    if (isSpinning) return;
    PlaySound(buttonSound, 1, 0);
    // Steps through 1 to 9 and wraps: 8 gives 9, and 9 gives 1.
    _bet = (_bet % 9) + 1;
    if (bet_text) bet_text->SetText(std::to_string(_bet));
    if (!_paylines.empty()) StartTask(HighlightLine(_bet));
}

void Game::OnMaxBet() {
    if (isSpinning) return;
    PlaySound(buttonSound, 1, 0);
    if (_credit <= 0) {
        PlaySound(buttonSound, 1, 0);
        ShowFreeCredits();
        return;
    }
    // The smaller value is taken in 64 bits before narrowing, so a large credit is not cut short.
    // With 4 credits the bet becomes 4, which StartSpin can accept.
    _bet = static_cast<int32_t>(std::min<int64_t>(9, _credit));
    if (bet_text) bet_text->SetText(std::to_string(_bet));
    if (!_paylines.empty()) StartTask(HighlightLine(9));
    StartSpin();
}
