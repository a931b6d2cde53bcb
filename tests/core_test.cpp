/*
 * Exercises the platform layer beneath the game on its own: date text, seeded draws, coroutine
 * tasks and the scene tree. The task and scene tests build a TestPlatform and move time by hand
 * with Frame and Run, so results can be checked to the frame. Small coroutines write times or
 * counts into variables of the test, which are then compared. Destroying an object takes effect at
 * the end of a frame, so a Frame has to come before its absence is checked.
 */
#include <gtest/gtest.h>

#include <set>

#include "TestPlatform.h"
#include "platform/DateTime.h"
#include "platform/Random.h"
#include "platform/scene/Graphics.h"
#include "platform/tasks/Task.h"
#include "support/CountingNew.h"

// 2024 is a leap year, so its 29 February parses, while the same day in 2025 is refused. The other
// refused texts are empty, in another layout, have month 13 or hour 24, carry trailing characters,
// or stop after the decimal point.
TEST(DateTime, TextFormRoundTripsAndRejectsJunk) {
    auto t = DateTime::FromCivil(2026, 12, 22, 23, 22, 46).value();
    EXPECT_EQ(t.ToIso8601(), "2026-12-22T23:22:46Z");
    EXPECT_EQ(DateTime::ParseIso8601("2026-12-22T23:22:46Z").value(), t);
    DateTime frac{t.ticks + 1234567};
    EXPECT_EQ(DateTime::ParseIso8601(frac.ToIso8601()).value(), frac);
    EXPECT_EQ(DateTime::FromUnixSeconds(0).ToIso8601(), "1970-01-01T00:00:00Z");
    EXPECT_EQ(DateTime::ParseIso8601("2024-02-29T00:00:00Z")->ToIso8601(), "2024-02-29T00:00:00Z");
    for (const char* bad : {"", "12/22/2026 11:22:46 PM", "2026-13-01T00:00:00Z", "2025-02-29T00:00:00Z",
                            "2026-12-22T24:00:00Z", "2026-12-22T23:22:46Zjunk", "2026-12-22T23:22:46."})
        EXPECT_FALSE(DateTime::ParseIso8601(bad).has_value()) << bad;
}

TEST(Random, SeedReplaysAndStaysInRange) {
    SeededRandom a(42), b(42);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(a.Range(0, 26), b.Range(0, 26));
    // Fixed output for a fixed seed, so a seed replays the same game on every build.
    SeededRandom c(7);
    int first[5];
    for (int& v : first) v = c.Range(0, 100);
    SeededRandom d(7);
    for (int v : first) EXPECT_EQ(d.Range(0, 100), v);
    // The upper bound is excluded, so the possible values are 7, 8, 9, 10 and 11; 2000 draws are
    // plenty to meet all five, which catches a generator that misses an edge.
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        int v = a.Range(7, 12);
        ASSERT_GE(v, 7);
        ASSERT_LT(v, 12);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(a.Range(5, 5), 5);
    // The width of this range is 2^32 - 1, which does not fit in int32_t, so a signed 32-bit
    // subtraction inside Range would overflow.
    int32_t big = a.Range(INT32_MIN, INT32_MAX);
    EXPECT_LT(big, INT32_MAX);
}

namespace {
struct Probe : Component {
    std::vector<double>* log;
    explicit Probe(std::vector<double>* l) : log(l) {}
    std::unique_ptr<Component> Clone() const override { return CopyMembers(*this); }
};

Task Chain(std::vector<double>* log, int n) {
    for (int i = 0; i < n; ++i) {
        co_await WaitSeconds{0.1f};
        log->push_back(CurrentPlatform().clock->GameTime());
    }
}
Task Frames(int* count) {
    for (;;) {
        co_await NextFrame{};
        ++*count;
    }
}
Task Throws() {
    co_await NextFrame{};
    throw std::runtime_error("boom");
}
}  // namespace

TEST(Tasks, WaitsCarryOvershootAndDieWithOwner) {
    TestPlatform tp;
    std::vector<double> log;
    SceneObject* o = tp.scene.Create("owner");
    Probe* probe = o->Add<Probe>(&log);
    // 30 waits of 0.1 s at a 1/60 frame: without carrying the overshoot each wait would take 7 frames.
    tp.tasks.Start(probe, Chain(&log, 30));
    // Thirty waits take 3.0 s, or 180 frames, when the overshoot is carried. At 7 frames a wait
    // they would take 210 frames, 3.5 s, and the log would still be short after 3.05 s.
    tp.Run(3.05);
    ASSERT_EQ(log.size(), 30u);
    EXPECT_NEAR(log.back(), 3.0, 1.0 / 60 + 1e-6);

    int frames = 0;
    tp.tasks.Start(probe, Frames(&frames));
    tp.Run(0.1);
    EXPECT_EQ(frames, 6);
    // Destroy waits for the frame's end, so the counter may still run once in the next Frame: 6 +
    // 1 gives the limit of 7.
    o->Destroy();
    tp.Frame();
    tp.Run(0.1);
    EXPECT_LE(frames, 7);  // ended with its owner, never resumed into a freed object
    EXPECT_EQ(tp.tasks.Pending(), 0u);

    // A task may start without an owner. Its exception ends up in the system log and does not
    // leave Frame.
    tp.tasks.Start(nullptr, Throws());
    tp.Frame();
    ASSERT_FALSE(tp.system.log.empty());
    EXPECT_NE(tp.system.log.back().find("boom"), std::string::npos);
}

namespace {
// A service that answers at its Pump, as the platform's do; the waiting task holds its answer.
struct Answers : FrameService {
    // Weak, so an answer lives as long as the coroutine that waits for it; one whose task has
    // ended fails to lock and is passed over in Pump.
    std::vector<std::weak_ptr<Arrival>> open;
    bool hold = true;
    std::shared_ptr<Arrival> Ask() {
        auto a = std::make_shared<Arrival>();
        open.push_back(a);
        return a;
    }
    void Pump() override {
        if (hold) return;
        for (auto& w : open)
            if (auto a = w.lock()) a->Arrive();
        open.clear();
    }
};

Task AwaitAnswer(Answers* service, std::vector<double>* log) {
    // The coroutine's own frame is the sole strong owner, so destroying the task frees the Arrival
    // and the service's weak pointer expires.
    auto held = service->Ask();
    Arrival& answer = *held;
    co_await answer;
    log->push_back(GameTime());
}

Task AwaitArrived(std::vector<double>* log) {
    Arrival answer;
    answer.Arrive();
    co_await answer;
    log->push_back(GameTime());
}
}  // namespace

// A task waiting on an answer sleeps, costing its frames nothing, and goes on in the task step of
// the frame whose pump delivered it; an answer already there does not suspend; a task whose owner
// went first is never resumed.
TEST(Tasks, AnAnswerWakesItsTaskOnceAndNeverAfterItsOwner) {
    TestPlatform tp;
    Answers service;
    tp.p.services.push_back(&service);
    std::vector<double> log;
    SceneObject* o = tp.scene.Create("owner");
    Probe* probe = o->Add<Probe>(&log);

    tp.tasks.Start(probe, AwaitArrived(&log));
    EXPECT_EQ(log, std::vector<double>{0});  // went on inside Start

    tp.tasks.Start(probe, AwaitAnswer(&service, &log));
    tp.tasks.Start(probe, AwaitAnswer(&service, &log));
    tp.Run(0.5);
    alloc_count::allocations = 0;
    alloc_count::counting = true;
    tp.Run(2);
    alloc_count::counting = false;
    EXPECT_EQ(alloc_count::allocations.load(), 0) << "allocations in 120 frames of two tasks asleep";
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(tp.tasks.Pending(), 2u);
    service.hold = false;
    tp.Frame();
    const double answeredAt = tp.clock.GameTime();
    EXPECT_EQ(log, (std::vector<double>{0, answeredAt, answeredAt}));
    EXPECT_EQ(tp.tasks.Pending(), 0u);

    // The answer is held back until the owner is gone. The released pump then finds an expired
    // pointer, clears its list and resumes nothing, so the log stays at three entries.
    service.hold = true;
    tp.tasks.Start(probe, AwaitAnswer(&service, &log));
    o->Destroy();
    tp.Frame();
    service.hold = false;
    tp.Run(0.1);
    EXPECT_EQ(log.size(), 3u);  // ended with its owner: nothing resumed into it
    EXPECT_EQ(tp.tasks.Pending(), 0u);
    EXPECT_TRUE(service.open.empty());
}

TEST(Scene, TreePathsOrderAndDeferredDestroy) {
    TestPlatform tp;
    SceneObject* root = tp.scene.Create("Root");
    SceneObject* a = tp.scene.Create("A");
    SceneObject* b = tp.scene.Create("B");
    a->AttachTo(root, Keep::Local);
    b->AttachTo(root, Keep::Local);
    SceneObject* c = tp.scene.Create("C");
    c->AttachTo(a, Keep::Local);
    EXPECT_EQ(tp.scene.Find("Root/A/C"), c);
    EXPECT_EQ(root->Find("A/C"), c);
    EXPECT_EQ(c->Path(), "Root/A/C");
    a->BringToFront();
    EXPECT_EQ(root->child(1), a);
    a->SendToBack();
    EXPECT_EQ(root->child(0), a);

    root->SetLocalScale({2, 2, 1});
    root->SetLocalPosition({10, 0, 0});
    b->SetLocalPosition({5, 5, 0});
    // Parent position plus scaled local position: 10 + 2 * 5 = 20 and 0 + 2 * 5 = 10.
    EXPECT_EQ(b->WorldPosition(), Vec3(20, 10, 0));
    b->AttachTo(nullptr, Keep::World);  // keeping world placement
    EXPECT_EQ(b->WorldPosition(), Vec3(20, 10, 0));
    EXPECT_EQ(b->localScale(), Vec3(2, 2, 1));

    Ref<SceneObject> ref(a);
    a->Destroy();
    EXPECT_TRUE(ref);  // still there until the frame ends
    tp.Frame();
    EXPECT_FALSE(ref);
    EXPECT_EQ(tp.scene.Find("Root/A"), nullptr);
}

// A copy of a template keeps its name and carries every component, with references inside the
// template pointing into the copy.
TEST(Scene, CopyOfTemplateCarriesEveryComponent) {
    TestPlatform tp;
    SceneObject* tmpl = tp.scene.Create("Template");
    tmpl->SetLocalPosition({3, 4, 0});
    auto* img = tmpl->Add<Image>();
    img->hitTarget = false;
    auto* button = tmpl->Add<Button>();
    // A reference inside the template; in the copy it must lead to the copy's own Image, or the
    // copied button would act on the template's picture.
    button->face = img;
    button->transition = Button::Transition::SpriteSwap;
    int clicks = 0;
    button->AddListener([&clicks] { ++clicks; });
    SceneObject* label = tp.scene.Create("Label");
    label->AttachTo(tmpl, Keep::Local);
    label->Add<Text>()->SetText("hello");
    label->Add<Outline>();
    tmpl->SetShown(false);

    SceneObject* copy = tp.scene.CopyOf(*tmpl);
    EXPECT_EQ(copy->name(), "Template");
    EXPECT_FALSE(copy->shown());
    EXPECT_EQ(copy->localPosition(), Vec3(3, 4, 0));
    ASSERT_EQ(copy->components().size(), 2u);
    auto* copiedButton = copy->Get<Button>();
    ASSERT_NE(copiedButton, nullptr);
    EXPECT_EQ(copiedButton->transition, Button::Transition::SpriteSwap);
    EXPECT_EQ(copiedButton->face, copy->Get<Image>());
    EXPECT_FALSE(copy->Get<Image>()->hitTarget);
    // The listener came along with the copy and holds the same reference to clicks, so one press
    // of the copy counts once.
    copiedButton->OnClick();
    EXPECT_EQ(clicks, 1);
    SceneObject* copiedLabel = copy->Find("Label");
    ASSERT_NE(copiedLabel, nullptr);
    EXPECT_NE(copiedLabel, label);
    EXPECT_EQ(copiedLabel->Get<Text>()->text(), "hello");
    EXPECT_NE(copiedLabel->Get<Outline>(), nullptr);
    EXPECT_EQ(copiedLabel->Get<Text>()->object(), copiedLabel);
}
