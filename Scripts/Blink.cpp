#include "Scripts/Blink.h"

#include <cmath>

#include "Scripts/Game.h"
#include "platform/Clock.h"
#include "platform/Platform.h"

void Blink::SetBlink(const std::string& sprite, bool start) {
    if (isBlinking) return;
    SceneObject* o = Game::CreateImage("", sprite, Vec2(0, 0), Color(1, 1, 1, 0));
    o->AttachTo(object(), Keep::Local);
    cover = o->Get<Image>();
    isBlinking = true;
    if (!start) isPaused = true;
}

void Blink::PauseBlink() {
    if (isPaused || !isBlinking) return;
    cover->SetColor(Color(1, 1, 1, 0));
    isPaused = true;
}

namespace {
constexpr double kSteps = 30;  // looks a second
}  // namespace

void Blink::Update() {
    if (isPaused || !isBlinking || isMouseDown) return;
    if (CurrentPlatform().reducedMotion) {  // a steady glow, not a pulse without end
        if (cover->color().a != 1) cover->SetColor(Color(1, 1, 1, 1));
        return;
    }
    // A pulse a second in 30 steps: smooth to the eye, and every other frame has nothing to draw.
    const double t = std::floor(GameTime() * kSteps + 1e-6) / kSteps;
    cover->SetColor(Color(1, 1, 1, vmath::Tri(static_cast<float>(2 * t))));
}
