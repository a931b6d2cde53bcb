// Presses go through real hit testing: the topmost target under the pointer wins.
#include <gtest/gtest.h>

#include "GameFixture.h"
#include "Scripts/Game.h"
#include "Scripts/Reel.h"

namespace {
struct Clicks {
    int a = 0, b = 0;
};
}  // namespace

TEST(HitTesting, TopmostTargetWinsLabelsNeverDimLayerBlocks) {
    TestPlatform tp;
    Clicks n;
    SceneObject* root = tp.scene.Create("Root");
    SceneObject* a = Game::CreateButton("A", "", Vec2(200, 100), [&] { ++n.a; });
    a->AttachTo(root, Keep::Local);
    SceneObject* b = Game::CreateButton("B", "", Vec2(100, 100), [&] { ++n.b; });
    b->AttachTo(root, Keep::Local);
    b->SetLocalPosition({50, 0, 0});
    // A label over both: presses go through it.
    SceneObject* label = Game::CreateLabel("Caption", Game::COMMON_FONT, "PRESS", 20, Color(1, 1, 1, 1),
                                           Vec2(400, 200));
    label->AttachTo(root, Keep::Local);

    EXPECT_EQ(tp.Tap(60, 0), b);  // both under the pointer: the later sibling is on top
    EXPECT_EQ(tp.Tap(-60, 0), a);
    EXPECT_EQ(n.a, 1);
    EXPECT_EQ(n.b, 1);

    // A button's own children (a glow, a caption) hand their presses to it.
    SceneObject* glow = Game::CreateImage("Glow", "", Vec2(50, 50));
    glow->AttachTo(a, Keep::Local);
    glow->SetLocalPosition({-70, 0, 0});
    EXPECT_EQ(tp.Tap(-70, 0), a);
    EXPECT_EQ(n.a, 2);

    // A dim layer without a picture swallows every press below it.
    SceneObject* dim = Game::CreateImage("Dim", "", Vec2(1000, 1000), Color(0, 0, 0, 0.5f));
    dim->AttachTo(root, Keep::Local);
    EXPECT_EQ(tp.Tap(60, 0), nullptr);
    EXPECT_EQ(tp.Tap(-60, 0), nullptr);
    EXPECT_EQ(n.a, 2);
    EXPECT_EQ(n.b, 1);

    // Not pressable: no click, whatever the pointer does.
    dim->Destroy();
    tp.Frame();
    b->Get<Button>()->SetPressable(false);
    tp.Tap(60, 0);
    EXPECT_EQ(n.b, 1);
}

TEST(HitTesting, MaskClipsTargetsOfItsChildren) {
    TestPlatform tp;
    int clicks = 0;
    SceneObject* panel = Game::CreateImage("Panel", "", Vec2(100, 100));
    panel->Add<Mask>();
    SceneObject* inside = Game::CreateButton("Wide", "", Vec2(400, 50), [&] { ++clicks; });
    inside->AttachTo(panel, Keep::Local);
    // Outside the panel the clipped part of the button is not there.
    EXPECT_EQ(tp.Tap(150, 0), nullptr);
    EXPECT_EQ(tp.Tap(20, 0), inside);
    EXPECT_EQ(clicks, 1);
}

// What a stage queues waits for the frame's input step and arrives in order; a release away from
// the pressed object is no click; what a handler queues waits for the next frame.
TEST(Input, TheFrameDeliversWhatWasQueuedInOrder) {
    TestPlatform tp;
    std::vector<std::string> log;
    Game::CreateButton("A", "", Vec2(100, 100), [&] { log.push_back("click A"); });
    tp.input.onKey = [&](const std::string& k) { log.push_back("key " + k); };
    tp.input.onBack = [&] { log.push_back("back"); };

    tp.input.Pointer(true, 0, 0);
    tp.input.Key("M");
    tp.input.Pointer(false, 10, 10);
    tp.input.Back();
    EXPECT_TRUE(log.empty());
    tp.Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"key M", "click A", "back"}));
    tp.Frame();
    EXPECT_EQ(log.size(), 3u) << "delivered once";

    log.clear();
    tp.input.Pointer(true, 0, 0);
    tp.input.Pointer(false, 400, 0);  // the finger slid off
    tp.Frame();
    EXPECT_TRUE(log.empty());

    // A key that presses the button: pressed in this frame, released (and clicked) in the next.
    tp.input.onKey = [&](const std::string&) {
        tp.input.Press(tp.scene, 0, 0);
        tp.input.Pointer(false, 0, 0);
    };
    tp.input.Key("Space");
    tp.Frame();
    EXPECT_TRUE(log.empty());
    tp.Frame();
    EXPECT_EQ(log, std::vector<std::string>{"click A"});
}

// The object pressed goes away before the finger lifts: the release finds nothing to click.
TEST(Input, APressedObjectDestroyedBeforeTheReleaseIsForgotten) {
    TestPlatform tp;
    int clicks = 0;
    SceneObject* a = Game::CreateButton("A", "", Vec2(100, 100), [&] { ++clicks; });
    tp.input.Pointer(true, 0, 0);
    tp.Frame();
    a->Destroy();
    tp.Frame();  // gone for good
    Game::CreateButton("B", "", Vec2(100, 100), [&] { clicks += 10; });
    tp.input.Pointer(false, 0, 0);
    tp.Frame();
    EXPECT_EQ(clicks, 0);
}

// Of two shown objects of one name, the one drawn on top; hidden ones, those going away and
// those that take no press are not answers.
TEST(Input, TopmostOfANameIsTheOneDrawnOnTop) {
    TestPlatform tp;
    auto popup = [&](const std::string& name, float x) {
        SceneObject* root = tp.scene.Create(name);
        Game::CreateImage("Dim", "", Vec2(4000, 4000), Color(0, 0, 0, 0.5f))->AttachTo(root, Keep::Local);
        SceneObject* close = Game::CreateButton("Close", "", Vec2(60, 60), {});
        close->AttachTo(root, Keep::Local);
        close->SetLocalPosition({x, 0, 0});
        return root;
    };
    SceneObject* lower = popup("Lower", -100);
    SceneObject* upper = popup("Upper", 100);
    Game::CreateLabel("Close", Game::COMMON_FONT, "Close", 20, Color(1, 1, 1, 1), Vec2(60, 60));  // a caption
    EXPECT_EQ(tp.input.Topmost(tp.scene, "Close"), upper->child(1));
    EXPECT_FALSE(tp.Click(lower->child(1))) << "under the upper popup's dim layer";
    upper->SetShown(false);
    EXPECT_EQ(tp.input.Topmost(tp.scene, "Close"), lower->child(1));
    upper->SetShown(true);
    upper->Destroy();
    EXPECT_EQ(tp.input.Topmost(tp.scene, "Close"), lower->child(1));
    lower->Destroy();
    EXPECT_EQ(tp.input.Topmost(tp.scene, "Close"), nullptr);
}

TEST(Factory, SizesDefaultsAndSwaps) {
    TestPlatform tp;
    // Natural size only for a size that is zero in single precision.
    struct Case {
        Vec2 size;
        bool natural;
    } cases[] = {{{0, 0}, true}, {{0.000001f, 0}, true}, {{0.01f, 0}, false}, {{120, 40}, false}};
    for (auto& c : cases) {
        SceneObject* o = Game::CreateImage("I", "Images/bt_blue", c.size, Image::Type::Tiled);
        auto* img = o->Get<Image>();
        ASSERT_TRUE(img->sprite());
        if (c.natural) {
            EXPECT_EQ(o->size(),
                      Vec2(static_cast<float>(img->sprite()->width), static_cast<float>(img->sprite()->height)));
            EXPECT_EQ(img->type(), Image::Type::Simple);  // the draw mode is not applied
        } else {
            EXPECT_EQ(o->size(), c.size);
            EXPECT_EQ(img->type(), Image::Type::Tiled);
        }
    }
    // No swap without pressed or disabled pictures; a pressed-only swap keeps the normal one when disabled.
    auto* plain = Game::CreateButton("P", "Images/bt_blue", Vec2(0, 0))->Get<Button>();
    EXPECT_EQ(plain->transition, Button::Transition::Tint);
    auto* swap = Game::CreateButton("S", "Images/bt_spin", Vec2(0, 0), {}, "Images/bt_spin_on")->Get<Button>();
    EXPECT_EQ(swap->transition, Button::Transition::SpriteSwap);
    const Sprite* normal = static_cast<Image*>(swap->face)->sprite().get();
    swap->OnPress();
    EXPECT_EQ(swap->ShownSprite(normal), swap->pictures.pressed.get());
    swap->OnRelease();
    swap->SetPressable(false);
    EXPECT_EQ(swap->ShownSprite(normal), normal);
    // Labels: best fit forced on with size 0; never hit targets.
    auto* t0 = Game::CreateLabel("L", Game::COMMON_FONT, "x", 0, Color(1, 1, 1, 1), false)->Get<Text>();
    EXPECT_TRUE(t0->bestFit());
    EXPECT_EQ(t0->fontSize(), 14);
    EXPECT_FALSE(t0->hitTarget);
    auto* t1 = Game::CreateLabel("L", Game::COMMON_FONT, "x", 30, Color(1, 1, 1, 1), false)->Get<Text>();
    EXPECT_FALSE(t1->bestFit());
    EXPECT_EQ(t1->bestFitMax(), 30);
    auto* t2 = Game::CreateLabel("L", Game::COMMON_FONT, "x", 0, Color(1, 1, 1, 1), Vec2(50, 20))->Get<Text>();
    EXPECT_TRUE(t2->bestFit());
    EXPECT_EQ(t2->fontSize(), 14);
    EXPECT_EQ(t2->object()->size(), Vec2(50, 20));
    // A path that names nothing: the element is made without it.
    auto* none = Game::CreateImage("N", "Images/nothing_here", Vec2(0, 0))->Get<Image>();
    EXPECT_FALSE(none->sprite());
}

TEST_F(GameFixture, MainViewLayoutForThreeWindows) {
    struct Case {
        ScreenInfo s;
        float machine, reel, meter, button;
    } cases[] = {
        {{640, 1136, 0, 0, 640, 1136, 0}, 1136, -95, -310, -423},
        {{640, 1436, 0, 0, 640, 1436, 0}, 1286, -120, -360, -508},
        // dpi for a banner of 150 units: 150 * 160 / 90
        {{640, 1136, 0, 0, 640, 1136, 266.6667f}, 1136, -82.5f, -285, -373},
    };
    for (auto& c : cases) {
        Launch(c.s);
        const auto& L = game->layout;
        EXPECT_NEAR(L.machineHeight, c.machine, 0.01);
        EXPECT_NEAR(L.reelRow, c.reel, 0.01);
        EXPECT_NEAR(L.meterRow, c.meter, 0.01);
        EXPECT_NEAR(L.buttonRow, c.button, 0.01);
        SceneObject* spin = tp->scene.Find("Spin Button");
        ASSERT_TRUE(spin);
        EXPECT_NEAR(spin->localPosition().y, c.button + 5, 0.01);
    }
    SceneObject* settings = tp->scene.Find("Settings Button");
    EXPECT_NEAR(settings->localPosition().x, 275, 0.01);
    EXPECT_NEAR(settings->localPosition().y, 523, 0.01);
    // Persisted stops are what the reels show after a restart.
    SecurityPrefs::SetString("Reel", "3|17|25");
    Launch();
    const std::array<int32_t, 3> stops{3, 17, 25};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(game->_reels[i]->Shown(), Machine::WindowOf(Machine::STRIPS[i], stops[i])) << "reel " << i;
}
