#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "Scripts/Game.h"
#include "Scripts/GameScene.h"
#include "Scripts/SecurityPrefs.h"
#include "TestPlatform.h"

// The game on a test platform; `Launch` runs the creation and first-frame routines.
struct GameFixture : ::testing::Test {
    std::unique_ptr<TestPlatform> tp;
    Game* game = nullptr;
    MemoryPreferenceStore store;  // survives relaunches

    void Launch(ScreenInfo screen = {}) {
        game = nullptr;
        tp.reset();
        tp = std::make_unique<TestPlatform>(screen, &store);
        game = BuildGameScene(tp->scene, &tp->resources);
        tp->Frame();
    }
    void Step(double seconds) { tp->Run(seconds); }
    // Runs frames until the machine is free again.
    bool RunUntilIdle(double limit = 30) {
        for (int i = 0; i < static_cast<int>(limit * 60); ++i) {
            if (!game->isSpinning) return true;
            tp->Frame();
        }
        return !game->isSpinning;
    }
};
