#pragma once
#include <cstdint>
#include <functional>

#include "platform/scene/Graphics.h"

// A credit counter that counts up to a new amount in steps, ten steps a second.
class Number : public Component {
public:
    std::unique_ptr<Component> Clone() const override { return CopyMembers(*this); }
    using Action = std::function<void()>;
    void OnAdded() override;
    // Shows `number` at once. A count still running ends here; its completion action runs now,
    // so whoever waits for the count (the spin cycle) is always released.
    void SetNumber(int64_t number);
    void SetNumberWithAnimation(int64_t number, Action callback = {}, Action audio = {});
    void Update() override;
    int64_t current() const { return _current; }
    int64_t target() const { return _number; }
    bool counting() const { return _current < _number; }
    static int64_t StepFor(int64_t remaining);

private:
    void Show();
    int64_t _number = 0;
    int64_t _current = 0;
    int32_t timer = 0;
    Text* _text = nullptr;
    Action _callback;
    Action _audio;
};
