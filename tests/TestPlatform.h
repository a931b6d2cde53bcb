#pragma once
#include <memory>
#include <string>

#include "app/game/HouseAdLook.h"
#include "platform/Audio.h"
#include "platform/Clock.h"
#include "platform/Frame.h"
#include "platform/Input.h"
#include "platform/Picture.h"
#include "platform/Platform.h"
#include "platform/PreferenceStore.h"
#include "platform/Random.h"
#include "platform/System.h"
#include "platform/scene/SceneObject.h"
#include "platform/sdl/SdlResources.h"
#include "platform/tasks/Task.h"

// A whole platform on a manual clock, seeded draws, an in-memory store and the real assets.
struct TestPlatform {
    ManualClock clock;
    SeededRandom random{12345};
    MemoryPreferenceStore memoryPrefs;
    RecordingAudio audio;
    System system;
    Scene scene;
    Scheduler tasks;
    Input input;
    SdlResources resources{std::string(VELMORA_SOURCE_DIR) + "/assets"};
    Platform p;
    Platform* previous;

    explicit TestPlatform(ScreenInfo screen = {}, PreferenceStore* store = nullptr) {
        p.clock = &clock;
        p.random = &random;
        p.prefs = store ? store : &memoryPrefs;
        p.audio = &audio;
        p.system = &system;
        p.scene = &scene;
        p.tasks = &tasks;
        p.input = &input;
        p.resources = &resources;
        p.screen = screen;
        p.pictureThreads = false;  // frames stepped by hand: a picture is ready when its request is
        p.services.push_back(&picture::Jobs());
        previous = InstallPlatform(&p);
        houseads::SetLook(GameHouseAdLook());
    }
    ~TestPlatform() {
        tasks.CancelAll();
        scene.Clear();
        InstallPlatform(previous);
    }
    void Frame(float dt = 1.0f / 60) { StepFrame(p, dt); }
    void Run(double seconds, float dt = 1.0f / 60) {
        int n = static_cast<int>(seconds / dt + 0.5);
        for (int i = 0; i < n; ++i) Frame(dt);
    }
    // A finger's tap at a canvas point: down and up, delivered now by the input step a frame
    // starts with. The object the press went to (null: none took it).
    SceneObject* Tap(float x, float y) {
        SceneObject* target = input.TargetAt(scene, x, y);
        input.Pointer(true, x, y);
        input.Pointer(false, x, y);
        input.Deliver(scene);
        return target;
    }
    // A tap on `o` where it is; false, with nothing pressed, when it is not there to take it.
    bool Click(SceneObject* o) {
        if (!o || !o->ShownInTree()) return false;
        const Vec3 w = o->WorldPosition();
        if (input.TargetAt(scene, w.x, w.y) != o) return false;
        Tap(w.x, w.y);
        return true;
    }
    bool Click(const std::string& name) { return Click(scene.Find(name)); }
};
