// The rules screen and the sound switch of the information popup.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <set>
#include <string>

#include "GameFixture.h"
#include "Scripts/MachineMath.h"
#include "Scripts/MachineMathLongRun.h"

namespace {
struct RulesTest : GameFixture {
    void SetUp() override { Launch(); }
    SceneObject* Rules() const { return game->gameView->FindDeep("Rules Popup"); }
    bool Click(SceneObject* root, const std::string& name) { return tp->Click(root ? root->FindDeep(name) : nullptr); }
    static void Texts(SceneObject* o, std::vector<std::pair<std::string, std::string>>& out) {
        if (Text* t = o->Get<Text>()) out.emplace_back(o->name(), t->text());
        for (auto& c : o->children()) Texts(c.get(), out);
    }
};

std::string Percent(double r) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", r * 100);
    return buf;
}
}  // namespace

// Every number the rules screen shows is one the machine's tables give at the bet played: the
// pay of some line of three symbols, the exact return to player, the long-run return of the
// table velmora-math made, the lucky run's rules, the bonuses' constants, the lines themselves;
// and the pay table's cells are the line rules' own pays.
TEST_F(RulesTest, EveryNumberComesFromTheTables) {
    const auto par = machine_math::ComputePar();
    for (int bet : {1, 5, 8, 9}) {
        SCOPED_TRACE("bet " + std::to_string(bet));
        game->player.Change([&](Player::State& s) { s.bet = bet; });
        auto pay = [](int a, int b, int c, int at) { return Machine::Line(a, b, c, at).pay; };
        std::set<std::string> allowed;
        for (int a = 0; a < 6; ++a)
            for (int b = 0; b < 6; ++b)
                for (int c = 0; c < 6; ++c)
                    for (int at = 1; at <= Machine::PAYLINES; ++at) allowed.insert(std::to_string(pay(a, b, c, at)));
        for (int n = 1; n <= Machine::PAYLINES; ++n) allowed.insert(std::to_string(n));  // line numbers and bets
        for (int s = 2; s <= 5; ++s)  // the super symbol's multipliers
            for (int supers : {1, 2}) {
                const int with = supers == 1 ? pay(1, s, s, bet) : pay(1, 1, s, bet);
                allowed.insert(std::to_string(with / pay(s, s, s, bet)));
            }
        const std::string rtp = Percent(machine_math::FindRow(par, bet, false)->rtp);
        const std::string luckyRtp = Percent(machine_math::FindRow(par, bet, true)->rtp);
        allowed.insert(rtp);
        allowed.insert(luckyRtp);
        const std::string longRun = Percent(machine_math::kLongRun[static_cast<size_t>(bet)].rtp);
        allowed.insert(longRun);
        const std::string shortest = std::to_string(Machine::LUCKY_RUN_SHORTEST),
                          longest = std::to_string(Machine::LUCKY_RUN_LONGEST),
                          low = std::to_string(Machine::LUCKY_BELOW_BETS * bet);
        for (const std::string& n : {shortest, longest, low}) allowed.insert(n);
        for (int v : {Player::RuleOf(Player::Bonus::Hourly).reward, Player::RuleOf(Player::Bonus::Daily).reward,
                      Player::RuleOf(Player::Bonus::Video).reward})
            allowed.insert(std::to_string(v));
        allowed.insert(std::to_string(static_cast<int>(Player::RuleOf(Player::Bonus::Video).period / 60)));

        game->ShowRules();
        SceneObject* rules = Rules();
        ASSERT_TRUE(rules);
        std::vector<std::pair<std::string, std::string>> texts;
        Texts(rules, texts);
        const std::regex number(R"(\d+(\.\d+)?)");
        std::string all;
        for (auto& [name, text] : texts) {
            all += text + "\n";
            for (auto it = std::sregex_iterator(text.begin(), text.end(), number); it != std::sregex_iterator(); ++it)
                EXPECT_TRUE(allowed.count(it->str())) << it->str() << " in " << name << ": " << text;
        }
        // The cells: three alike, with one and with two super symbols, for each symbol 2..5.
        for (int s = 2; s <= 5; ++s) {
            const int want[3] = {pay(s, s, s, bet), pay(1, s, s, bet), pay(1, 1, s, bet)};
            for (int c = 0; c < 3; ++c) {
                SceneObject* cell = rules->FindDeep("Pay " + std::to_string(s) + " " + std::to_string(c));
                ASSERT_TRUE(cell);
                EXPECT_EQ(cell->Get<Text>()->text(), std::to_string(want[c]));
            }
        }
        EXPECT_NE(all.find("3 SUPER: " + std::to_string(pay(1, 1, 1, bet))), std::string::npos) << all;
        EXPECT_NE(all.find(rtp + "%"), std::string::npos) << all;
        EXPECT_NE(all.find(luckyRtp + "%"), std::string::npos) << all;
        // The long run at this bet, and what a lucky run is.
        const std::string lines = std::to_string(bet) + (bet == 1 ? " line returns " : " lines return ");
        EXPECT_NE(all.find("In the long run " + lines + longRun + "%, lucky runs included."), std::string::npos) << all;
        EXPECT_NE(all.find("A lucky run is " + shortest + " to " + longest +
                           " spins on which SUPER comes up more often; it "
                           "starts at random, and always when the credits fall below " +
                           low + "."),
                  std::string::npos)
            << all;
        EXPECT_NE(all.find(std::to_string(Player::RuleOf(Player::Bonus::Hourly).reward) + " credits every hour"),
                  std::string::npos)
            << all;
        EXPECT_NE(all.find(std::to_string(Player::RuleOf(Player::Bonus::Daily).reward) + " every day"),
                  std::string::npos)
            << all;
        EXPECT_NE(all.find(std::to_string(Player::RuleOf(Player::Bonus::Video).reward) +
                           " for watching a video, once every 5 minutes"),
                  std::string::npos)
            << all;
        // The nine lines, each with its own picture.
        for (int p = 1; p <= Machine::PAYLINES; ++p) {
            SceneObject* line = rules->FindDeep("Line " + std::to_string(p));
            ASSERT_TRUE(line);
            Image* img = line->FindDeep("Line Picture")->Get<Image>();
            ASSERT_TRUE(img->sprite());
            EXPECT_NE(img->sprite()->path.find("line_" + std::to_string(p)), std::string::npos);
        }
        ASSERT_TRUE(Click(rules, "Close"));
        tp->Frame();
        EXPECT_FALSE(Rules());
        EXPECT_FALSE(game->isRulesView);
    }
}

// From the information popup: the rules open above it and close back to it; the sound button
// turns the sound off and on, stores it, and shows which.
TEST_F(RulesTest, InformationPopupLeadsToRulesAndSound) {
    ASSERT_TRUE(Click(game->gameView, "Settings Button"));
    SceneObject* info = game->gameView->FindDeep("Info Popup");
    ASSERT_TRUE(info);
    ASSERT_TRUE(Click(info, "Rules Button"));
    ASSERT_TRUE(Rules());
    game->ShowRules();  // a second opening builds nothing more
    int count = 0;
    for (auto& c : game->gameView->children()) count += c->name() == "Rules Popup" && !c->destroyRequested();
    EXPECT_EQ(count, 1);
    // The popup's corner buttons reach out past the narrower rules panel: hidden while it is open
    // (the rules' own close is then the one close on screen), back when it closes.
    const char* corners[] = {"Rules Button", "Close", "Sound Button"};
    for (const char* c : corners) EXPECT_FALSE(info->FindDeep(c)->ShownInTree()) << c;
    EXPECT_EQ(tp->input.Topmost(tp->scene, "Close"), Rules()->FindDeep("Close"));
    ASSERT_TRUE(Click(Rules(), "Close"));
    tp->Frame();
    EXPECT_FALSE(Rules());
    ASSERT_TRUE(game->isInfoView);
    for (const char* c : corners) EXPECT_TRUE(info->FindDeep(c)->ShownInTree()) << c;

    ASSERT_TRUE(game->player.sound());
    Image* icon = info->FindDeep("Sound Button")->Get<Image>();
    EXPECT_NE(icon->sprite()->path.find("bt_sound_on"), std::string::npos);
    for (bool expected : {false, true}) {
        ASSERT_TRUE(Click(info, "Sound Button"));
        EXPECT_EQ(game->player.sound(), expected);
        EXPECT_EQ(SecurityPrefs::GetString("isSound", ""), expected ? "True" : "False");
        EXPECT_NE(icon->sprite()->path.find(expected ? "bt_sound_on" : "bt_sound_off"), std::string::npos);
    }
    // The other way (the M key) shows on the open popup too.
    game->SetSound(false);
    EXPECT_NE(icon->sprite()->path.find("bt_sound_off"), std::string::npos);
    Launch();
    EXPECT_FALSE(game->player.sound());  // remembered
}

// What the rules say of the super symbol is what the line rules pay, line by line: with one SUPER,
// a pair and mixed bars; with two, any symbol and a blank; every other line with SUPER pays 0.
TEST_F(RulesTest, TheSuperSymbolIsSaidToCompleteExactlyWhatPays) {
    constexpr int S = 1;
    for (int bet : {1, 8, 9}) {
        SCOPED_TRACE("bet " + std::to_string(bet));
        game->player.Change([&](Player::State& s) { s.bet = bet; });
        game->ShowRules();
        ASSERT_TRUE(Rules());
        const std::string text = Rules()->FindDeep("Super Symbol")->Get<Text>()->text();
        auto says = [&](const std::string& claim) { return text.find(claim) != std::string::npos; };
        EXPECT_FALSE(says("any symbol:") || says("stands in for any")) << text;
        auto pay = [&](int a, int b, int c) { return Machine::Line(a, b, c, bet).pay; };
        // Every line of one or two SUPER, SUPER in every place, against the clause that names it.
        const int others[] = {0, 2, 3, 4, 5};
        for (int supers : {1, 2})
            for (int a : others)
                for (int b : others) {
                    if (supers == 2 && b != others[0]) continue;  // two SUPER: one other symbol
                    int rest[2] = {a, b};
                    for (int at = 0; at < 3; ++at) {
                        int line[3];
                        for (int r = 0, k = 0; r < 3; ++r) line[r] = (supers == 1 ? r == at : r != at) ? S : rest[k++];
                        const int p = pay(line[0], line[1], line[2]);
                        const std::string which = std::to_string(line[0]) + std::to_string(line[1]) +
                                                  std::to_string(line[2]);
                        std::string clause;
                        int times = 0;
                        if (supers == 1 && a == b && a >= 2) {
                            clause = "a pair (x";
                            times = pay(a, a, a);
                        } else if (supers == 1 && a != b && a >= 3 && b >= 3) {
                            clause = "mixed bars";
                        } else if (supers == 2 && a >= 2) {
                            clause = "any symbol (x";
                            times = pay(a, a, a);
                        } else if (supers == 2 && a == 0) {
                            clause = "a blank";
                        }
                        if (clause.empty()) {
                            EXPECT_EQ(p, 0) << which;
                            EXPECT_TRUE(says("with anything else SUPER pays 0")) << text;
                            continue;
                        }
                        EXPECT_GT(p, 0) << which;
                        if (times) clause += std::to_string(p / times) + ")";
                        EXPECT_TRUE(says(clause))
                            << which << " pays " << p << ", yet \"" << clause << "\" is not in: " << text;
                    }
                }
        ASSERT_TRUE(Click(Rules(), "Close"));
        tp->Frame();
    }
}

// Each line's number sits in the corner its line leaves free: below, on a line that starts on the
// top row, else above (the cells are the lines as the reels show them).
TEST_F(RulesTest, LineNumbersStandOffTheirLines) {
    game->ShowRules();
    ASSERT_TRUE(Rules());
    for (int p = 0; p < Machine::PAYLINES; ++p) {
        SceneObject* number = Rules()->FindDeep("Line " + std::to_string(p + 1))->FindDeep("Line Number");
        ASSERT_TRUE(number);
        const float y = number->localPosition().y;
        const int32_t leftRow = Machine::LINES[static_cast<size_t>(p)][0];  // 0 bottom, 2 top
        EXPECT_NE(y > 0 ? 2 : 0, leftRow) << "line " << p + 1 << " starts where its number is";
    }
}
