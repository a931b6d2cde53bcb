// The accessible layer: what a screen reader and the keyboard are given of the scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "GameFixture.h"
#include "Scripts/Translation.h"
#include "app/game/GameLanguage.h"
#include "platform/Accessible.h"
#include "platform/FrameService.h"
#include "platform/KeyFocus.h"

namespace {
struct AccessibleTest : GameFixture {
    AccessibleLayer layer;
    void SetUp() override {
        Launch();
        tp->p.accessible = &layer;
        tp->Run(0.5);
    }
    std::vector<std::string> Labels() const {
        std::vector<std::string> out;
        for (const AccessibleNode& n : layer.nodes()) out.push_back(n.Label());
        return out;
    }
    bool Has(const std::string& label) const {
        const auto l = Labels();
        return std::find(l.begin(), l.end(), label) != l.end();
    }
    // Pressed where it is drawn, through the hit test, as the page and the keyboard press it.
    bool Press(const std::string& label) {
        for (const AccessibleNode& n : layer.nodes())
            if (n.Label() == label) {
                tp->Tap(n.rect.cx, n.rect.cy);
                tp->Run(0.5);
                return true;
            }
        return false;
    }
};

// What a reader of the layer is given (the page's live region, the desktop's speech): taken at
// the start of each frame, as the desktop's speech takes it.
struct Heard : FrameService {
    explicit Heard(AccessibleLayer& l) : layer(l) {}
    void Pump() override {
        for (std::string& a : layer.announcements()) said.push_back(std::move(a));
        layer.announcements().clear();
    }
    std::vector<std::string> Take() { return std::exchange(said, {}); }
    AccessibleLayer& layer;
    std::vector<std::string> said;
};
}  // namespace

TEST_F(AccessibleTest, MainViewInReadingOrderWithShortNamesAndMeters) {
    EXPECT_EQ(layer.dialog(), nullptr);
    // Rows from the top, each from the left, as drawn (not as built).
    const std::vector<std::string> want = {"Information",       "Credits 700",  "Winnings 0",
                                           "Bet lines 9",       "Free credits", "Leaderboard",
                                           "Bet one more line", "Maximum bet",  "Spin"};
    EXPECT_EQ(Labels(), want);
    for (const AccessibleNode& n : layer.nodes()) {
        EXPECT_GT(n.rect.w, 0) << n.name;
        EXPECT_GT(n.rect.h, 0) << n.name;
    }
}

// A popup is the whole layer while it is open, a dialog named by its title; its buttons named by
// their captions or their short names; closing it gives the main view back.
TEST_F(AccessibleTest, PopupIsADialogAndTheOnlyLayer) {
    ASSERT_TRUE(Press("Information"));
    ASSERT_NE(layer.dialog(), nullptr);
    EXPECT_EQ(layer.dialog()->name, "Information");
    for (const char* label : {"Rules", "Sound on", "Close", "Write Review"}) EXPECT_TRUE(Has(label)) << label;
    EXPECT_FALSE(Has("Spin"));

    ASSERT_TRUE(Press("Sound on"));
    EXPECT_TRUE(Has("Sound off"));
    EXPECT_FALSE(game->player.sound());

    ASSERT_TRUE(Press("Rules"));
    ASSERT_NE(layer.dialog(), nullptr);
    EXPECT_EQ(layer.dialog()->name, "RULES");
    ASSERT_TRUE(Press("Close"));
    ASSERT_NE(layer.dialog(), nullptr);
    EXPECT_EQ(layer.dialog()->name, "Information");
    ASSERT_TRUE(Press("Close"));
    tp->Run(3);  // an interstitial may follow a popup
    EXPECT_EQ(layer.dialog(), nullptr);
    EXPECT_TRUE(Has("Spin"));
}

// Built again when what it shows changes, never for frames that change nothing it shows.
TEST_F(AccessibleTest, RebuiltOnlyWhenWhatIsShownChanges) {
    const uint64_t before = layer.revision();
    tp->Run(2);  // the free-credit glow goes on
    EXPECT_EQ(layer.revision(), before);
    ASSERT_TRUE(Press("Bet one more line"));
    EXPECT_GT(layer.revision(), before);
    EXPECT_TRUE(Has("Bet lines 1"));  // from nine lines, round to one
    ASSERT_TRUE(Press("Spin"));
    RunUntilIdle();
    tp->Run(3);
    EXPECT_TRUE(Has("Credits " + Game::FormatN0(game->player.credit())));
    EXPECT_TRUE(layer.announcements().empty()) << "what no reader took is not kept";
}

// The keyboard alone reaches every popup: Tab and Shift+Tab through the buttons in reading
// order, Return presses, a popup takes the focus and gives it back when it closes.
TEST_F(AccessibleTest, KeysAloneReachEveryPopup) {
    KeyFocus focus(layer, tp->input, tp->scene);
    tp->p.keyFocus = &focus;
    auto key = [&](const char* name) {
        focus.Key(name);
        tp->Run(0.6);
    };
    auto focusedLabel = [&]() -> std::string {
        for (const AccessibleNode& n : layer.nodes())
            if (n.object == focus.focused()) return n.Label();
        return "";
    };
    EXPECT_FALSE(focus.Key("Return")) << "with nothing focused, Return is the game's (it spins)";
    key("Tab");
    EXPECT_EQ(focusedLabel(), "Information");
    key("Shift+Tab");
    EXPECT_EQ(focusedLabel(), "Spin") << "round to the last";
    key("Tab");
    key("Return");
    ASSERT_NE(layer.dialog(), nullptr);
    EXPECT_EQ(layer.dialog()->name, "Information");
    EXPECT_EQ(focusedLabel(), "Rules") << "the popup takes the focus";
    key("Return");
    ASSERT_NE(layer.dialog(), nullptr);
    EXPECT_EQ(layer.dialog()->name, "RULES");
    EXPECT_EQ(focusedLabel(), "Close");
    key("Return");
    ASSERT_NE(layer.dialog(), nullptr);
    EXPECT_EQ(layer.dialog()->name, "Information");
    EXPECT_EQ(focusedLabel(), "Rules") << "and gives it back";
    while (focusedLabel() != "Close") key("Tab");
    key("Return");
    tp->Run(3);
    EXPECT_EQ(layer.dialog(), nullptr);
    EXPECT_EQ(focusedLabel(), "Information");
    key("Tab");
    EXPECT_EQ(focusedLabel(), "Free credits");
    key("Return");
    ASSERT_NE(layer.dialog(), nullptr);
    EXPECT_EQ(layer.dialog()->name, "Free credits");
    SceneObject* ring = tp->scene.FindRoot("Focus Ring");
    ASSERT_NE(ring, nullptr);
    EXPECT_TRUE(ring->ShownInTree());
    EXPECT_EQ(tp->scene.roots().back().get(), ring) << "drawn over everything";
}

// A spin's result in words: the win, the symbols of the line that paid best, how many more lines
// paid, the title of a big win; only the lines bet count.
TEST(ResultWords, TheBestLinesSymbolsAndTheOthersCounted) {
    const struct {
        Stops stops;
        int32_t bet;
        const char* said;
    } cases[] = {
        {{1, 2, 4}, 9, "No win"},
        {{3, 3, 3}, 9, "Win 5 credits: double bar, single bar, double bar on line 3"},
        {{3, 3, 3}, 2, "No win"},  // line 3 not bet
        {{2, 5, 8}, 9, "Win 10 credits: double bar, double bar, single bar on line 6 and one more line"},
        {{8, 8, 4}, 9, "Triple win! Win 100 credits: three sevens on line 1"},
        {{6, 4, 6}, 1, "Awesome win! Win 40 credits: three triple bars on line 1"},
        {{0, 0, 0}, 9, "Super win! Win 2,020 credits: three super symbols on line 1 and 2 more lines"},
    };
    for (const auto& c : cases) {
        Machine::Outcome spin;
        spin.stops = c.stops;
        Machine::Evaluate(Machine::WindowAt(c.stops), c.bet, spin);
        EXPECT_EQ(Game::ResultWords(spin, c.bet), c.said) << c.stops[0] << " " << c.stops[1] << " " << c.stops[2];
    }
}

// Everything the game tells besides what it shows, in turn as a reader is given it: credits too
// low, a bonus coming due and collected, a spin's result.
TEST_F(AccessibleTest, AnnouncesWhatTheScreenDoesNotSay) {
    Heard heard(layer);
    tp->p.services.push_back(&heard);
    tp->Run(0.5);
    EXPECT_EQ(heard.Take(), std::vector<std::string>{}) << "what is ready at the start is not news";
    game->player.AddCredits(5 - game->player.credit());
    ASSERT_TRUE(Press("Spin"));
    ASSERT_NE(layer.dialog(), nullptr);
    EXPECT_EQ(heard.Take(), std::vector<std::string>{"Not enough credits to spin"});
    tp->clock.ShiftWall(601);
    tp->Run(0.5);
    EXPECT_EQ(heard.Take(), std::vector<std::string>{"The hourly bonus is ready: 100 free credits"});
    ASSERT_TRUE(Press("Get 100 Credits"));
    EXPECT_EQ(heard.Take(), std::vector<std::string>{"Collected 100 credits"});
    ASSERT_TRUE(Press("Close"));
    tp->Run(3);
    game->forcedStops = Stops{8, 8, 4};
    ASSERT_TRUE(Press("Spin"));
    ASSERT_TRUE(RunUntilIdle());
    tp->Run(0.5);
    EXPECT_EQ(heard.Take(), std::vector<std::string>{"Triple win! Win 100 credits: three sevens on line 1"});
    tp->p.services.pop_back();
}

// The names and what is announced are the player's language.
TEST_F(GameFixture, AccessibleNamesAndAnnouncementsInThePlayersLanguage) {
    struct Restore {
        ~Restore() { UseLanguage("en"); }
    } restore;
    ASSERT_TRUE(UseLanguage("de"));
    GameFixture& f = *this;
    f.Launch();
    AccessibleLayer layer;
    f.tp->p.accessible = &layer;
    Heard heard(layer);
    f.tp->p.services.push_back(&heard);
    f.tp->Run(0.5);
    std::vector<std::string> labels;
    for (const AccessibleNode& n : layer.nodes()) labels.push_back(n.Label());
    for (const char* want :
         {"Drehen", "Höchsteinsatz", "Eine Linie mehr setzen", "Gratis-Credits", "Credits 700", "Linien 9", "Gewinn 0"})
        EXPECT_NE(std::find(labels.begin(), labels.end(), want), labels.end()) << want;
    f.game->forcedStops = Stops{3, 3, 3};
    f.tp->Tap(layer.nodes().back().rect.cx, layer.nodes().back().rect.cy);  // Spin, last in reading order
    f.RunUntilIdle();
    f.tp->Run(0.5);
    EXPECT_EQ(heard.Take(),
              std::vector<std::string>{"Gewinn 5 Credits: Doppel-Bar, Einfach-Bar, Doppel-Bar auf Linie 3"});
    f.tp->p.services.pop_back();
    f.tp->p.accessible = nullptr;
}
