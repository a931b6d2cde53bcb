#include "Scripts/Blink.h"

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

void Blink::Update() {
    if (isPaused || !isBlinking || isMouseDown) return;
    double t = GameTime();
    cover->SetColor(Color(1, 1, 1, vmath::Tri(static_cast<float>(2 * t))));
}
