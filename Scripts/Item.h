/*
 * Holds a symbol's strip index and type together with the state of its highlight, and asks for
 * updates only while that highlight runs.
 */
#pragma once
#include <cstdint>

#include "platform/scene/Graphics.h"

// One symbol on a reel strip, with its highlight pulse.
class Item : public Component {
public:
    std::unique_ptr<Component> Clone() const override { return CopyMembers(*this); }
    void Init(int32_t ind, int32_t typ) {
        index = ind;
        type = typ;
    }
    int32_t Index() const { return index; }
    int32_t Type() const { return type; }
    void RunEffect();
    void StopEffect();
    void Update() override;
    bool isRunning() const { return isRunningEffect; }
    bool WantsUpdate() const override { return isRunningEffect; }

private:
    int32_t index = 0;
    int32_t type = 0;
    float timerEffect = 0;
    bool isRunningEffect = false;
    // Null until the first RunEffect; isRunningEffect is set only once it exists, so Update can
    // use it unchecked.
    Image* cover = nullptr;
};
