#include "Scripts/Blink.h"

#include <algorithm>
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
constexpr double kSteps = 30;          // looks a second
constexpr float kFaintest = 1.0f / 1024;  // rounds to a transparent pixel
}  // namespace

void Blink::Update() {
    if (isPaused || !isBlinking || isMouseDown) return;
    // A pulse a second in 30 steps: smooth to the eye, and every other frame has nothing to draw.
    const double t = std::floor(GameTime() * kSteps + 1e-6) / kSteps;
    // Never quite 0 (below what a pixel shows): the glow keeps its place in the draw list, so the
    // list keeps its shape and the pixels under the glow stay kept.
    cover->SetColor(Color(1, 1, 1, std::max(kFaintest, vmath::Tri(static_cast<float>(2 * t)))));
}
