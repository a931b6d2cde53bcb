/*
 * Runs a spin from the bet to the moment the next one may start. The outcome is drawn and
 * evaluated into spin before the reels move, so the animation only plays out a settled result.
 * Control then passes along callbacks: each reel's break schedules the next reel's stop, the last
 * stop starts AdjustReel, and after the third reel StopSpin pays, announces and starts the line
 * effects. isSpinning locks the betting controls meanwhile; a losing spin releases it in StopSpin,
 * a winning one when the credit counter finishes.
 */
#include <algorithm>
#include <string>

#include "Scripts/Effect.h"
#include "Scripts/Game.h"
#include "Scripts/GameServiceIds.h"
#include "Scripts/Number.h"
#include "Scripts/PopAnimation.h"
#include "Scripts/Reel.h"
#include "Scripts/Translation.h"
#include "platform/Accessible.h"
#include "platform/Platform.h"
#include "platform/Random.h"

bool Game::TakeBetAndDraw() {
    // Works on a copy, so a refused spin leaves spin.stops as it was.
    Stops stops = spin.stops;
    if (!Machine::Spin(Rng(), player, stops)) return false;
    isSpinning = true;
    // A scripted session chose this spin's outcome; the draws above keep the sequence.
    if (forcedStops) stops = *forcedStops;
    // A forced outcome serves one spin; the next one uses its own draw.
    forcedStops.reset();
    spin.stops = stops;
    Machine::Evaluate(Machine::WindowAt(stops), player.bet(), spin);
    return true;
}

void Game::StartSpin() {
    if (isSpinning) return;
    PlaySound(buttonSound, 1, 0);
    if (!player.CanBet()) {
        PlaySound(buttonSound, 1, 0);
        ShowFreeCredits(player.bet());
        return;
    }
    // Shown before the draw: the counter drops by the bet as the reels start.
    if (credit_main) credit_main->SetNumber(player.credit() - player.bet());
    if (win_text) win_text->SetText(FormatN0(0));
    TakeBetAndDraw();
    SpinReels();
}

void Game::SpinReels() {
    if (player.sound() && reelSource && !reelSound.empty()) {
        int32_t pick = Rng().Range(0, 4);
        // When the pick lies beyond the loaded sounds, the source keeps its present clip and plays
        // that.
        if (static_cast<size_t>(pick) < reelSound.size()) reelSource->clip = reelSound[static_cast<size_t>(pick)];
        reelSource->Play();
    }
    for (size_t i = 0; i < _reels.size(); ++i) {
        _reels[i]->SpinReel(static_cast<float>(i) * 0.2f);
        // 1 marks a reel as turning. All three must be set before the stops come in, because
        // OnReelStopped takes the spin as over once no 1 is left.
        _reelStatus[i] = 1;
    }
    int32_t k = Rng().Range(20, 30);
    // Only the first reel gets its stop here; the others get theirs from OnReelBroken, one after
    // the other.
    if (!_reels.empty()) _reels[0]->StopReel(static_cast<float>(k) * 0.03f, spin.stops[0]);
}

void Game::OnReelBroken(int32_t gap, int32_t index) {
    // Reel 2 is the last, so its break has no further reel to stop.
    if (index > 1) return;
    int32_t a = Rng().Range(2, 5);
    const auto& top = Machine::LINES[8];
    // With super symbols (code 1) on the first two reels of the ninth line, the third reel runs on
    // longer, whatever the number of lines bet. With gap 5 and a draw of 3 the value passed is 8 *
    // 0.03 = 0.24; an extra 20 makes it 28 * 0.03 = 0.84.
    if (index == 1 && spin.window[0][static_cast<size_t>(top[0])] == 1 &&
        spin.window[1][static_cast<size_t>(top[1])] == 1)
        a += Rng().Range(20, 30);
    _reels[static_cast<size_t>(index + 1)]->StopReel(static_cast<float>(gap + a) * 0.03f,
                                                     spin.stops[static_cast<size_t>(index + 1)]);
}

void Game::OnReelStopped(int32_t tag) {
    PlaySound(stopSound, 1, 0);
    _reelStatus[static_cast<size_t>(tag)] = 0;
    // Only the call that finds every reel at rest goes on, so the adjusting starts once per spin.
    for (int32_t s : _reelStatus)
        if (s == 1) return;
    if (player.sound() && reelSource) reelSource->Stop();
    StartTask(AdjustReel(0));
}

// Handles one reel and hands on to the next; index 3 means all are done. A reel with nothing to
// adjust passes on after 0.1 seconds, so a spin without adjustments reaches StopSpin after about
// 0.3 seconds.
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
    // The chain continues from OnReelAdjusted, not from here; starting the next step here as well
    // would run StopSpin twice.
    if (!r->spinning()) r->StartAdjust(_reelAdjust[static_cast<size_t>(index)]);
}

void Game::OnReelAdjusted(int32_t index) { StartTask(AdjustReel(index + 1)); }

namespace {
// The symbols by their codes on the strips, as a screen reader names them.
constexpr const char* kSymbolNames[6] = {N_("blank"),      N_("super symbol"), N_("seven"),
                                         N_("triple bar"), N_("double bar"),   N_("single bar")};
// Indexed by symbol code like kSymbolNames. Blank has no phrase, so LineWords lists three blanks
// one by one.
constexpr const char* kThreeOf[6] = {nullptr,
                                     N_("three super symbols"),
                                     N_("three sevens"),
                                     N_("three triple bars"),
                                     N_("three double bars"),
                                     N_("three single bars")};

// A bet line's three symbols in words: "three sevens", "super symbol, seven, seven".
std::string LineWords(const Window& window, size_t line) {
    int32_t s[3];
    for (size_t r = 0; r < 3; ++r) {
        s[r] = window[r][static_cast<size_t>(Machine::LINES[line][r])];
        // A code outside the tables is read as blank, which keeps the lookups below in range.
        if (s[r] < 0 || s[r] > 5) s[r] = 0;
    }
    if (s[0] == s[1] && s[1] == s[2] && kThreeOf[s[0]]) return Tr(kThreeOf[s[0]]);
    return Fill(Tr("{0}, {1}, {2}"), {Tr(kSymbolNames[s[0]]), Tr(kSymbolNames[s[1]]), Tr(kSymbolNames[s[2]])});
}
}  // namespace

// The result in words, for a screen reader: the win, the best line's symbols and how many more
// lines paid; the title a big win shows.
std::string Game::ResultWords(const Machine::Outcome& spin, int32_t bet) {
    if (spin.win <= 0) return Tr("No win");
    size_t best = 0;
    int more = -1;
    for (size_t i = 0; i < static_cast<size_t>(std::clamp(bet, 0, 9)); ++i) {
        if (spin.linePay[i] <= 0) continue;
        ++more;
        if (spin.linePay[i] > spin.linePay[best] || spin.linePay[best] <= 0) best = i;
    }
    const std::string win = FormatN0(spin.win), words = LineWords(spin.window, best), line = std::to_string(best + 1);
    std::string said = more <= 0   ? Fill(Tr("Win {0} credits: {1} on line {2}"), {win, words, line})
                       : more == 1 ? Fill(Tr("Win {0} credits: {1} on line {2} and one more line"), {win, words, line})
                                   : Fill(Tr("Win {0} credits: {1} on line {2} and {3} more lines"),
                                          {win, words, line, std::to_string(more)});
    const int kind = spin.Kind();
    const char* title = kind == 1                ? N_("Super win!")
                        : kind == 2              ? N_("Triple win!")
                        : kind >= 3 && kind <= 5 ? N_("Awesome win!")
                                                 : nullptr;
    return title ? Tr(title) + " " + said : said;
}

void Game::StopSpin() {
    if (spin.win > 0) PlaySound(winSound, 0.3f, 0);
    UpdateResult();
    Announce(ResultWords(spin, player.bet()));
    if (spin.win <= 0) {
        // A loss has no line effects to wait for, so the controls are freed at once. A count
        // callback that arrives while isSpinning is false does nothing.
        isSpinning = false;
        return;
    }
    // Must be set before the task starts, because RunLineEffect ends at once when it is false.
    // OnCountFinished clears it to end the cycle.
    isRunLineEffect = true;
    StartTask(RunLineEffect(0));
    // Whole-number division: at bet 9 a win of 90 gives 10 and lights the covers, while 89 gives 9
    // and does not. The bet must not be zero here.
    if (spin.win / player.bet() >= 10)
        for (Effect* e : _reelCovers) e->RunEffect("Images/reel_cover_on", Vec2(250, 340));
    if (spin.kinds.empty()) return;
    // The lowest kind is the highest prize, so kinds 4 and 2 together show the "triple" title.
    int32_t k = spin.kinds[0];
    for (int32_t t : spin.kinds) k = std::min(k, t);
    if (k < 1 || k > 5 || !_resultTitle || !gameView) return;
    SceneObject* title = CurrentPlatform().scene->CopyOf(*_resultTitle);
    title->SetShown(true);
    title->AttachTo(gameView, Keep::Local);
    // The layout's place: the safe area's centre at the picture's own size, over the reels' upper
    // rows for the two seconds it shows while the lines flash.
    title->SetLocalPosition(Vec3(SAFE_POSITION.x, SAFE_POSITION.y, 0));
    if (auto* pop = title->Get<PopAnimation>()) pop->ShowUp(k == 1 ? "super" : k == 2 ? "triple" : "awesome");
}

void Game::UpdateResult() {
    // The five entries of a spin result are saved together, the reels as they stand.
    Stops shown{};
    // Takes the adjustment off each stop: stop 12 with an adjustment of 1 is saved as 11.
    for (size_t r = 0; r < 3; ++r) shown[r] = spin.stops[r] - _reelAdjust[r];
    // Settled before the credit and the total wins are read below, so the counter and the score
    // report use the settled figures.
    player.SettleSpin(spin.win, shown);
    if (credit_main) {
        credit_main->SetNumberWithAnimation(
            player.credit(), [this] { OnCountFinished(); }, [this] { PlaySound(creditSound, 1, 0); });
    } else {
        // Without a counter no callback would come, and a winning spin would never release
        // isSpinning.
        OnCountFinished();
    }
    if (win_text) win_text->SetText(FormatN0(spin.win));
    if (spin.win > 0 && IsSignedIn()) ReportWin(player.totalWins());
}

void Game::OnCountFinished() {
    if (!isSpinning) return;
    isSpinning = false;
    isRunLineEffect = false;
    ++finishedSpins;
    int32_t r = Rng().Range(0, 100);
    // A draw of 0 to 2 asks after any result, 3 to 6 only after a win of 100 or more: a draw of 5
    // passes with a win of 150 but not with 20. Players who have reviewed or have 50 spins or
    // fewer are not asked.
    bool wanted = (r <= 2 || (r <= 6 && spin.win >= 100)) && !player.reviewed() && player.spinCount() > 50;
    ShowReviewAlert(wanted);
}

// Shows one winning line for half a second, then starts itself for the next, going from index 8
// back to 0. It ends at the first step that finds isRunLineEffect cleared.
Task Game::RunLineEffect(int32_t payline) {
    const bool steady = CurrentPlatform().reducedMotion;
    if (!isRunLineEffect) {
        // Less motion keeps the winning lines lit through the cycle; they dim when it ends.
        if (steady)
            for (Image* l : _paylines) l->SetColor(Color(1, 1, 1, 0.3f));
        co_return;
    }
    auto lit = [](const std::optional<Flags3>& f) { return f && ((*f)[0] || (*f)[1] || (*f)[2]); };
    if (steady)  // every winning line at once, the symbols' turns as they are
        for (size_t p = 0; p < _paylines.size(); ++p)
            if (lit(spin.lit[p])) _paylines[p]->SetColor(Color(1, 1, 1, 1));
    const auto& flags = spin.lit[static_cast<size_t>(payline)];
    if (!lit(flags)) {
        // Skip to the next winning line; with none at all the cycle would never wait, so it ends.
        bool any = false;
        for (const auto& f : spin.lit) any = any || lit(f);
        if (any) StartTask(RunLineEffect((payline + 1) % 9));
        co_return;
    }
    Image* line = _paylines[static_cast<size_t>(payline)];
    line->SetColor(Color(1, 1, 1, 1));
    line->object()->BringToFront();
    // Only the reels whose flag is set animate their symbol, so one that has no part in the win
    // stays still.
    for (int r = 0; r < 3; ++r)
        if ((*flags)[static_cast<size_t>(r)])
            _reels[static_cast<size_t>(r)]->RunEffect(
                Machine::LINES[static_cast<size_t>(payline)][static_cast<size_t>(r)] - 1);
    co_await WaitSeconds{0.5f};
    // The flag may have been cleared during the wait. With reduced motion the line stays lit while
    // the cycle runs; the restarted task dims all lines once it is over.
    if (!steady || !isRunLineEffect) line->SetColor(Color(1, 1, 1, 0.3f));
    StartTask(RunLineEffect((payline + 1) % 9));
}

// Lines beyond the count are dimmed at once, so an earlier, wider highlight does not linger. It
// indexes nine lines unchecked, so callers first make sure _paylines is filled.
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
    // The bet must not change during a spin: StopSpin still reads it for the spoken result and the
    // size of the win.
    if (isSpinning) return;
    PlaySound(buttonSound, 1, 0);
    player.NextBet();
    if (bet_text) bet_text->SetText(std::to_string(player.bet()));
    if (!_paylines.empty()) StartTask(HighlightLine(player.bet()));
}

void Game::OnMaxBet() {
    if (isSpinning) return;
    PlaySound(buttonSound, 1, 0);
    if (player.credit() <= 0) {  // not even the one line Max Bet would come down to
        PlaySound(buttonSound, 1, 0);
        ShowFreeCredits(1);
        return;
    }
    // The bet is raised before StartSpin, which takes its cost and the lines to evaluate from
    // player.bet().
    player.BetMost();
    if (bet_text) bet_text->SetText(std::to_string(player.bet()));
    if (!_paylines.empty()) StartTask(HighlightLine(9));
    StartSpin();
}
