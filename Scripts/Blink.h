#pragma once
#include <string>

#include "platform/scene/Graphics.h"

// A glow over a button that pulses with the game clock until paused.
class Blink : public Component {
public:
    std::unique_ptr<Component> Clone() const override { return CopyMembers(*this); }
    void SetBlink(const std::string& sprite, bool start);
    void PauseBlink();
    void ResumeBlink() { isPaused = false; }
    void Update() override;
    bool HandlesPointer() const override { return false; }
    // Pointer held on the element (the button forwards its presses here).
    void OnPress() override { isMouseDown = true; }
    void OnRelease() override { isMouseDown = false; }
    bool paused() const { return isPaused; }
    bool blinking() const { return isBlinking; }
    Image* glow() const { return cover; }

private:
    Image* cover = nullptr;
    bool isBlinking = false;
    bool isPaused = false;
    bool isMouseDown = false;
};
