/*
 * Flashes an image child: `RunEffect` creates it, `Update` moves its alpha, `StopEffect` removes
 * it.
 */
#pragma once
#include <string>

#include "platform/scene/Graphics.h"

// A two-second flash over a reel cover.
class Effect : public Component {
public:
    std::unique_ptr<Component> Clone() const override { return CopyMembers(*this); }
    void RunEffect(const std::string& file, Vec2 size);
    void StopEffect();
    void Update() override;
    bool running() const { return isRunningEffect; }
    bool WantsUpdate() const override { return isRunningEffect; }

private:
    Image* cover = nullptr;
    // `Update` and `StopEffect` test this before touching the cover, whose object may already be
    // gone.
    Ref<SceneObject> coverObject;
    float timer = 0;
    float duration = 2.0f;
    int32_t times = 1;
    bool isRunningEffect = false;
};
