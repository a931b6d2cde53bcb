#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Scripts/Game.h"
#include "Scripts/GameDialogs.h"
#include "Scripts/MachineMath.h"
#include "Scripts/MachineMathLongRun.h"
#include "Scripts/Translation.h"
#include "platform/Accessible.h"
#include "platform/Platform.h"

// The rules screen and the sound switch. Every figure on the rules screen is asked of the
// machine (its line rules, its mathematics, the long-run table made by velmora-math longrun) or
// read from the game's constants, so the screen cannot drift from what the reels pay.

namespace {
const Color kWhite(1, 1, 1, 1);
const Color kGold(1.0f, 0.82f, 0.32f, 1);

void Place(SceneObject* o, SceneObject* parent, Vec3 pos) {
    o->AttachTo(parent, Keep::Local);
    o->SetLocalPosition(pos);
}

// Takes a ratio, not a percentage, and keeps two decimals: 0.9512 becomes "95.12%".
std::string Percent(double ratio) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f%%", ratio * 100);
    return buf;
}

// "hour", "day", "5 minutes": a bonus period as the player reads it.
std::string Period(double seconds) {
    const auto whole = static_cast<long long>(seconds);
    auto unit = [](long long n, std::string one, const std::string& many) {
        return n == 1 ? one : Fill(many, {std::to_string(n)});
    };
    if (whole % 86400 == 0) return unit(whole / 86400, Tr("day"), Tr("{0} days"));
    if (whole % 3600 == 0) return unit(whole / 3600, Tr("hour"), Tr("{0} hours"));
    if (whole % 60 == 0) return unit(whole / 60, Tr("minute"), Tr("{0} minutes"));
    return unit(whole, Tr("second"), Tr("{0} seconds"));
}

constexpr int32_t kBlank = 0, kSuper = 1;

// The rules screen's panel, built a section at a time.
struct RulesPanel {
    Game& g;
    SceneObject* popup;
    int32_t bet;

    // A text's box ends DIALOG_TEXT_MARGIN inside the frame: a line best fit sizes to the whole
    // box would otherwise touch the frame.
    SceneObject* Label(const std::string& name, const std::string& text, int32_t size, Color color, Vec2 box, Vec3 at,
                       Align anchor = Align::MiddleCenter) const {
        box.x = std::min(box.x, 2 * (DIALOG_TEXT_WIDTH * 0.5f - DIALOG_TEXT_MARGIN - std::fabs(at.x)));
        SceneObject* l = Game::CreateLabel(name, Game::COMMON_FONT, text, size, color, box, anchor);
        Place(l, popup, at);
        return l;
    }
    void Symbol(int32_t code, Vec3 at) const {
        Place(Game::CreateImage("Symbol " + std::to_string(code), "Images/item_" + std::to_string(code), Vec2(120, 56),
                                kWhite, Image::Type::Simple),
              popup, at);
    }
    // What one line of three symbols pays at a bet, by the machine's own line rules.
    static int32_t Pay(int32_t a, int32_t b, int32_t c, int32_t atBet) { return Machine::Line(a, b, c, atBet).pay; }

    void Pays() const {
        // ---- the pay table: three alike, then the same with one and with two super symbols
        Label("Pays Heading",
              Fill(bet == 1 ? Tr("PAYS PER LINE AT {0} LINE") : Tr("PAYS PER LINE AT {0} LINES"),
                   {std::to_string(bet)}),
              24, kGold, Vec2(500, 40), Vec3(0, 358, 0));
        const float cols[3] = {-25, 95, 200};
        Label("Pays Column 0", Tr("three\nalike"), 18, g.TEXT_COLOR, Vec2(110, 44), Vec3(cols[0], 322, 0));
        Label("Pays Column 1", Tr("two and\n1 SUPER"), 18, g.TEXT_COLOR, Vec2(110, 44), Vec3(cols[1], 322, 0));
        Label("Pays Column 2", Tr("one and\n2 SUPER"), 18, g.TEXT_COLOR, Vec2(110, 44), Vec3(cols[2], 322, 0));
        float y = 282;
        for (int32_t s = 2; s <= 5; ++s, y -= 46) {
            Symbol(s, Vec3(-170, y, 0));
            const int32_t row[3] = {Pay(s, s, s, bet), Pay(kSuper, s, s, bet), Pay(kSuper, kSuper, s, bet)};
            for (int c = 0; c < 3; ++c)
                Label("Pay " + std::to_string(s) + " " + std::to_string(c), std::to_string(row[c]), 30, kWhite,
                      Vec2(110, 46), Vec3(cols[c], y, 0));
        }
        Symbol(kSuper, Vec3(-170, y, 0));
        const int32_t triple = Pay(kSuper, kSuper, kSuper, bet);
        const int32_t bet8 = Pay(kSuper, kSuper, kSuper, 8);
        const std::string superLine = bet != 8 && bet8 != triple ? Fill(Tr("3 SUPER: {0}  ({1} at 8 lines)"),
                                                                        {std::to_string(triple), std::to_string(bet8)})
                                                                 : Fill(Tr("3 SUPER: {0}"), {std::to_string(triple)});
        Label("Pay Super", superLine, 26, kWhite, Vec2(330, 46), Vec3(75, y, 0));
        y -= 40;
        Label("Pay Mixed",
              Fill(Tr("Any 3 bars mixed: {0}   with SUPER: {1}   2 SUPER + blank: {2}"),
                   {std::to_string(Pay(3, 4, 5, bet)), std::to_string(Pay(kSuper, 4, 5, bet)),
                    std::to_string(Pay(kSuper, kSuper, kBlank, bet))}),
              20, g.TEXT_COLOR, Vec2(500, 26), Vec3(0, y, 0));  // one line: shrinks rather than wraps
        y -= 50;
        Label("Super Symbol", SuperText() + Tr(" Only the lines bet pay, and their wins add up."), 20, g.TEXT_COLOR,
              Vec2(500, 68), Vec3(0, y, 0));
    }

    // The one multiplier `supers` super symbols give every symbol's three alike (0: none, or
    // not the same for all).
    int32_t SuperMultiple(int32_t supers) const {
        int32_t m = 0;
        for (int32_t s = 2; s <= 5; ++s) {
            const int32_t base = Pay(s, s, s, bet),
                          with = supers == 1 ? Pay(kSuper, s, s, bet) : Pay(kSuper, kSuper, s, bet);
            if (base <= 0 || with % base != 0 || (m != 0 && with / base != m)) return 0;
            m = with / base;
        }
        return m;
    }
    // What the super symbol completes, clause by clause as the line rules have it; the lines
    // with it that none of the clauses names pay nothing.
    std::string SuperText() const {
        std::vector<std::string> one, two;
        const int32_t pair = SuperMultiple(1), any = SuperMultiple(2);
        const bool bars = Pay(kSuper, 3, 4, bet) > 0 && Pay(kSuper, 3, 5, bet) > 0 && Pay(kSuper, 4, 5, bet) > 0;
        const bool blank = Pay(kSuper, kSuper, kBlank, bet) > 0;
        if (pair > 0) one.push_back(Fill(Tr("a pair (x{0})"), {std::to_string(pair)}));
        if (bars) one.push_back(Tr("mixed bars"));
        if (any > 0) two.push_back(Fill(Tr("any symbol (x{0})"), {std::to_string(any)}));
        if (blank) two.push_back(Tr("a blank"));
        // Whether every other line with one or two of it pays nothing.
        bool restPaysNothing = true;
        for (int32_t a = 0; a <= 5; ++a)
            for (int32_t b = 0; b <= 5; ++b) {
                if (a == kSuper || b == kSuper) continue;
                const bool isBar = a >= 3 && b >= 3;
                const bool named = (a == b && a >= 2 && pair > 0) || (a != b && isBar && bars);
                if (!named && Pay(kSuper, a, b, bet) != 0) restPaysNothing = false;
            }
        for (int32_t a = 0; a <= 5; ++a)
            if (a != kSuper && !(a == kBlank ? blank : any > 0) && Pay(kSuper, kSuper, a, bet) != 0)
                restPaysNothing = false;
        auto either = [](const std::vector<std::string>& v) {
            std::string out;
            for (size_t i = 0; i < v.size(); ++i)
                out += (i == 0 ? std::string() : i + 1 == v.size() ? Tr(" or ") : Tr(", ")) + v[i];
            return out;
        };
        std::string text;
        if (!one.empty()) text += Fill(Tr("One SUPER completes {0}"), {either(one)});
        if (!two.empty())
            text += Fill(text.empty() ? Tr("Two SUPER complete {0}") : Tr("; two complete {0}"), {either(two)});
        if (text.empty()) text = Tr("SUPER completes nothing but 3 SUPER");
        return text + (restPaysNothing ? Tr("; with anything else SUPER pays 0.") : TrC("end of a sentence", "."));
    }

    void Lines() const {
        // ---- the nine lines, drawn as the reels show them
        Label("Lines Heading", Fill(Tr("THE {0} LINES"), {std::to_string(Machine::PAYLINES)}), 24, kGold, Vec2(500, 32),
              Vec3(0, -44, 0));
        for (int p = 0; p < Machine::PAYLINES; ++p) {
            const Vec3 at(-170.0f + 170.0f * static_cast<float>(p % 3), -86.0f - 60.0f * static_cast<float>(p / 3), 0);
            SceneObject* cell = Game::CreateImage("Line " + std::to_string(p + 1), "Images/number_bg_s", Vec2(160, 56),
                                                  kWhite, Image::Type::Sliced);
            Place(cell, popup, at);
            Place(Game::CreateImage("Line Picture", "Images/line_" + std::to_string(p + 1), Vec2(150, 54), kWhite,
                                    Image::Type::Simple),
                  cell, Vec3(0, 0, 0));
            SceneObject* number = Game::CreateLabel("Line Number", Game::COMMON_FONT, std::to_string(p + 1), 20, kGold,
                                                    Vec2(30, 30));
            number->Add<Outline>()->color = Color(0, 0, 0, 1);
            // In the corner the line's left end leaves free: below it when the line starts on the top row.
            const bool startsOnTop = Machine::LINES[static_cast<size_t>(p)][0] == 2;
            Place(number, cell, Vec3(-62, startsOnTop ? -15.0f : 15.0f, 0));
        }
    }

    void ReturnAndFreeCredits() const {
        // ---- the return to player of this bet, from the machine's exact mathematics
        const auto par = machine_math::ComputePar();
        const machine_math::ParRow* ordinary = machine_math::FindRow(par, bet, false);
        const machine_math::ParRow* lucky = machine_math::FindRow(par, bet, true);
        if (ordinary && lucky)
            Label("Return",
                  Fill(bet == 1 ? Tr("Return to player at {0} line: {1} (lucky run: {2})")
                                : Tr("Return to player at {0} lines: {1} (lucky run: {2})"),
                       {std::to_string(bet), Percent(ordinary->rtp), Percent(lucky->rtp)}),
                  18, g.TEXT_COLOR, Vec2(500, 24), Vec3(0, -252, 0));
        // What a player who keeps betting this gets back: the long-run table's simulated mix of
        // ordinary and lucky spins; and what a lucky run is, from the rules that start one.
        if (bet >= 1 && bet <= Machine::PAYLINES)
            Label("Long Run",
                  Fill(bet == 1 ? Tr("In the long run {0} line returns {1}, lucky runs included.")
                                : Tr("In the long run {0} lines return {1}, lucky runs included."),
                       {std::to_string(bet), Percent(machine_math::kLongRun[static_cast<size_t>(bet)].rtp)}),
                  18, g.TEXT_COLOR, Vec2(500, 24), Vec3(0, -276, 0));
        Label("Lucky Run",
              Fill(Tr("A lucky run is {0} to {1} spins on which SUPER comes up more often; it starts at random, and "
                      "always when the credits fall below {2}."),
                   {std::to_string(Machine::LUCKY_RUN_SHORTEST), std::to_string(Machine::LUCKY_RUN_LONGEST),
                    std::to_string(Machine::LUCKY_BELOW_BETS * bet)}),
              17, g.TEXT_COLOR, Vec2(500, 42), Vec3(0, -310, 0));

        // ---- the free credits
        Label("Free Heading", Tr("FREE CREDITS"), 24, kGold, Vec2(500, 34), Vec3(0, -350, 0));
        const Player::BonusRule &hourly = Player::RuleOf(Player::Bonus::Hourly),
                                &daily = Player::RuleOf(Player::Bonus::Daily),
                                &video = Player::RuleOf(Player::Bonus::Video);
        Label("Free Timed",
              Fill(Tr("{0} credits every {1}, {2} every {3}"), {std::to_string(hourly.reward), Period(hourly.period),
                                                                std::to_string(daily.reward), Period(daily.period)}),
              20, g.TEXT_COLOR, Vec2(500, 28), Vec3(0, -376, 0));
        Label("Free Video",
              Fill(Tr("{0} for watching a video, once every {1}"),
                   {std::to_string(video.reward), Period(video.period)}),
              20, g.TEXT_COLOR, Vec2(500, 28), Vec3(0, -402, 0));
    }
};
}  // namespace

void Game::ShowRules(std::function<void()> onClosed) {
    if (isRulesView || !gameView) return;
    isRulesView = true;

    auto state = std::make_shared<Ref<SceneObject>>();
    SceneObject* bg = DialogDimLayer(*this, "Rules Popup");
    *state = bg;
    SceneObject* popup = CreateImage("Popup", "Images/popup_empty", Vec2(540, 900), kWhite, Image::Type::Sliced);
    Place(popup, bg, DialogPanelPosition(*this));
    DialogTitle(*this, popup, Tr("RULES"), Vec3(0, 405, 0));
    DialogCloseButton(*this, popup, Vec3(263, 443, 0), true, [this, state, onClosed = std::move(onClosed)] {
        if (SceneObject* o = state->get()) o->Destroy();
        isRulesView = false;
        if (onClosed) onClosed();
    });

    const RulesPanel panel{*this, popup, player.bet()};
    panel.Pays();
    panel.Lines();
    panel.ReturnAndFreeCredits();
}

void Game::SetSound(bool on) {
    player.SetSound(on);
    if (!on) {  // what is sounding stops too (the reel loop would outlast the spin)
        if (reelSource) reelSource->Stop();
        if (audioSource) audioSource->Stop();
    }
    if (Image* icon = soundIcon.get())
        if (auto* spoken = icon->object()->Get<AccessibleName>()) spoken->name = on ? Tr("Sound on") : Tr("Sound off");
    if (Image* icon = soundIcon.get())
        if (CurrentPlatform().resources)
            icon->SetSprite(CurrentPlatform().resources->LoadSprite(on ? "Images/bt_sound_on" : "Images/bt_sound_off"));
}
