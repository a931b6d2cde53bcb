#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/render/DrawList.h"
#include "platform/scene/SceneObject.h"

// What the player does, in the platform's own words: a pointer pressed or released at a point of
// the canvas, a key by its name, the back button. A stage (the window's or the page's) only queues
// its events here; the frame's input step (StepFrame) delivers them. Every press, a finger's, a
// key's or a script's, goes through the one hit test below.
//
// Keys are named as printed: a letter or digit as itself ("M", "7"), "Space", "Return",
// "Keypad Enter", "Tab" (and "Shift+Tab"), "Backspace", the arrows "Up", "Down", "Left", "Right", … (the names both
// stages get from SDL). Escape and the device's back button are Back, never a key.
class Input {
public:
    // Queued for the next input step; a pointer's point in canvas units.
    void Pointer(bool down, float x, float y);
    void Key(const std::string& name);
    void Back();

    // The input step: what was queued before it, in order. What its handlers queue (a key that
    // presses a button queues the release) waits for the next frame's step, so that the pressed
    // picture shows for a frame as under a finger.
    void Deliver(const Scene& scene);
    // Inside Deliver: a handler that presses must not step a frame of its own.
    bool delivering() const { return delivering_; }

    // The hit test, on the scene as it is now. The object a press at canvas (x, y) goes to (null:
    // none); `hit` the topmost hit target there, which may hand the press up to its parents or
    // swallow it.
    SceneObject* TargetAt(const Scene& scene, float x, float y, SceneObject** hit = nullptr);
    // Of the shown objects that take presses and are `wanted`, the one drawn on top (null: none).
    SceneObject* Topmost(const Scene& scene, const std::function<bool(const SceneObject&)>& wanted);
    SceneObject* Topmost(const Scene& scene, const std::string& name);
    // Now, not queued: the pointer goes down (OnPress of what it lands on) or up (OnRelease of what
    // it pressed, then OnClick when it is still over it).
    void Press(const Scene& scene, float x, float y);
    void Release(const Scene& scene, float x, float y);

    // Where keys and the back button go (nowhere while unset).
    std::function<void(const std::string& name)> onKey;
    std::function<void()> onBack;

private:
    struct Event {
        enum class Kind : uint8_t { Press, Release, Key, Back };
        Kind kind = Kind::Press;
        float x = 0, y = 0;
        std::string key;
    };
    const DrawList& Targets(const Scene& scene);

    std::vector<Event> queue_;
    DrawList list_;  // the hit targets, built again for every question: the scene as it is
    Ref<SceneObject> pressed_;
    bool delivering_ = false;
};

// The object that takes a press at a canvas point of `list`: the topmost hit target there, then
// up the hierarchy to the first object with a component that handles presses. nullptr when none
// (a target without one, a dim layer, swallows the press).
SceneObject* PickTarget(const DrawList& list, float x, float y, SceneObject** hit = nullptr);
