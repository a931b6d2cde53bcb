/*
 * Drives small scene widgets through time and checks what they show. Each test builds a
 * TestPlatform, adds the widget to a scene object, moves on with Frame, Run or ShiftWall, then
 * reads the label, colour, scale or children. Readings in mid-animation allow some tolerance,
 * while end states are compared exactly.
 */
#include <gtest/gtest.h>

#include "Scripts/Blink.h"
#include "Scripts/Effect.h"
#include "Scripts/Item.h"
#include "Scripts/PopAnimation.h"
#include "Scripts/Timer.h"
#include "TestPlatform.h"

TEST(TimerWidget, CountsDownBySecondsAndFiresOnce) {
    TestPlatform tp;
    SceneObject* o = tp.scene.Create("t");
    Text* label = o->Add<Text>();
    Timer* timer = o->Add<Timer>();
    int fired = 0;
    label->SetText("before");
    timer->Reset(tp.clock.UtcNow().AddSeconds(5));  // never started: ignored
    EXPECT_EQ(timer->status(), 0);
    timer->SetTimer(tp.clock.UtcNow().AddSeconds(-1), label, [&] { ++fired; });
    EXPECT_EQ(fired, 1);                 // a past target runs the action at once
    EXPECT_EQ(label->text(), "before");  // and leaves the label alone
    // 3661.9 seconds is 1 h 1 min 1.9 s, and the fraction is dropped from the label. The spare 0.9
    // also keeps the next reading at 00:01:01 although a frame passes.
    timer->SetTimer(
        tp.clock.UtcNow().AddSeconds(3661.9), label,
        [&] {
            EXPECT_EQ(label->text(), "");  // cleared before the action runs
            ++fired;
            label->SetText("Collect");
        },
        "Next: ");
    EXPECT_EQ(label->text(), "Next: 01:01:01");
    tp.clock.ShiftWall(3600);
    tp.Frame();
    EXPECT_EQ(label->text(), "Next: 00:01:01");
    // At most 61.9 seconds were left, so 62 more pass the target and the next frame fires the
    // action.
    tp.clock.ShiftWall(62);
    tp.Frame();
    EXPECT_EQ(fired, 2);
    EXPECT_EQ(label->text(), "Collect");
    EXPECT_EQ(timer->status(), -1);
    // More frames after the end must not run the action again.
    tp.Run(2);
    EXPECT_EQ(fired, 2);
    // Fractions are cut, not rounded: 59.9 shows 59. 90061 seconds is a day, an hour, a minute and
    // a second, and hh leaves out the day.
    struct Case {
        double secs;
        const char* fmt;
        const char* out;
    } cases[] = {{59.9, "hh\\:mm\\:ss", "00:00:59"}, {3599, "mm\\:ss", "59:59"}, {90061, "hh\\:mm\\:ss", "01:01:01"}};
    for (auto& c : cases)
        EXPECT_EQ(Timer::Format(static_cast<int64_t>(c.secs * DateTime::TicksPerSecond), c.fmt), c.out);
}

TEST(BlinkWidget, PulsesWithTheClockPausesAndFreezesWhileHeld) {
    TestPlatform tp;
    SceneObject* o = tp.scene.Create("b");
    Blink* blink = o->Add<Blink>();
    blink->ResumeBlink();  // before SetBlink: only clears the flag
    blink->SetBlink("Images/bt_free_fire", false);
    // The earlier ResumeBlink does not carry over: SetBlink with false starts paused.
    EXPECT_TRUE(blink->paused());
    blink->ResumeBlink();
    tp.Run(0.25);  // the glow follows the game clock: full at every half second
    tp.Run(0.25);
    EXPECT_NEAR(blink->glow()->color().a, 1.0f, 0.07f);
    blink->OnPress();
    float held = blink->glow()->color().a;
    tp.Run(0.3);
    EXPECT_EQ(blink->glow()->color().a, held);
    blink->OnRelease();
    blink->PauseBlink();
    EXPECT_EQ(blink->glow()->color().a, 0.0f);
    // A marker value: a second pause that did its work again would set the alpha back to 0.
    blink->glow()->SetColor(Color(1, 1, 1, 0.5f));
    blink->PauseBlink();  // already paused: nothing
    EXPECT_EQ(blink->glow()->color().a, 0.5f);
}

TEST(EffectWidget, FlashRisesFallsAndCleansUp) {
    TestPlatform tp;
    SceneObject* parent = tp.scene.Create("p");
    SceneObject* cover = tp.scene.Create("c");
    cover->AttachTo(parent, Keep::Local);
    // Attached after the cover, so the cover is not the last child until the effect moves it.
    tp.scene.Create("sibling")->AttachTo(parent, Keep::Local);
    Effect* e = cover->Add<Effect>();
    e->RunEffect("Images/reel_cover_on", Vec2(250, 340));
    ASSERT_EQ(cover->childCount(), 1u);
    Image* flash = cover->child(0)->Get<Image>();
    EXPECT_EQ(cover->child(0)->size(), Vec2(250, 340));
    // The flash is full after one second, down to about 0.1 at 1.9, and gone by 2.2.
    tp.Run(1.0);
    EXPECT_NEAR(flash->color().a, 1.0f, 0.02f);
    tp.Run(0.9);
    EXPECT_NEAR(flash->color().a, 0.1f, 0.05f);
    // This run removes the flash's object, so the `flash` pointer is not read after it.
    tp.Run(0.3);
    EXPECT_FALSE(e->running());
    EXPECT_EQ(cover->childCount(), 0u);
    EXPECT_EQ(parent->child(parent->childCount() - 1), cover);  // moved to the top of its siblings
}

TEST(ItemWidget, PulseRestartsAndEnds) {
    TestPlatform tp;
    SceneObject* o = tp.scene.Create("i");
    o->SetLocalScale({0.9f, 0.9f, 0.9f});
    Item* item = o->Add<Item>();
    item->Init(0, 2);
    item->RunEffect();
    tp.Run(0.25);
    EXPECT_NEAR(o->localScale().x, 0.95f, 0.005f);
    item->RunEffect();  // restarts from the beginning
    // One frame into a fresh pulse the scale is still close to 0.9; a pulse that had carried on
    // would be near 0.95.
    tp.Frame();
    EXPECT_LT(o->localScale().x, 0.92f);
    tp.Run(0.6);
    EXPECT_FALSE(item->isRunning());
    // The restart came while the item was enlarged, yet it must end at the scale it had before the
    // first pulse.
    EXPECT_EQ(o->localScale(), Vec3(0.9f, 0.9f, 0.9f));
}
