// The accessible layer: what a screen reader and the keyboard are given of the scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "platform/Accessible.h"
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
