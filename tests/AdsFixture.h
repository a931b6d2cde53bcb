#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Scripts/Game.h"
#include "Scripts/GameScene.h"
#include "TestPlatform.h"
#include "platform/sim/Overlay.h"
#include "platform/sim/SimAds.h"
#include "platform/sim/SimVideoAds.h"

// The game with both simulated ad networks on the manual clock. Set `sim` (and `consentFile`)
// before `Launch`; a second `Launch` is a new process on the same save and consent record.
struct AdsFixture : ::testing::Test {
    SimSettings sim;
    std::string consentFile;
    MemoryPreferenceStore store;
    std::unique_ptr<SimAds> ads;
    std::unique_ptr<SimVideoAds> video;
    std::unique_ptr<TestPlatform> tp;  // declared last: the scene goes before the networks
    Game* game = nullptr;

    ~AdsFixture() override { tp.reset(); }

    void Launch(ScreenInfo screen = {}) {
        game = nullptr;
        tp.reset();
        ads = std::make_unique<SimAds>(sim, consentFile);
        video = std::make_unique<SimVideoAds>(sim);
        tp = std::make_unique<TestPlatform>(screen, &store);
        tp->p.ads = ads.get();
        tp->p.videoAds = video.get();
        tp->p.services = {ads.get(), video.get()};
        game = BuildGameScene(tp->scene, &tp->resources);
        tp->Frame();
    }
    void Step(double seconds) { tp->Run(seconds); }
    std::string Overlay() const { return overlay::Top(tp->scene); }
    bool OnScreen(const std::string& name) const {
        SceneObject* o = tp->scene.Find(name);
        return o && o->ShownInTree() && !o->destroyRequested();
    }
    bool Click(const std::string& name) { return tp->Click(name); }
};
