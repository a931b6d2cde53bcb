#include "Scripts/Effect.h"

#include <cmath>

#include "Scripts/Game.h"
#include "platform/Clock.h"
#include "platform/Platform.h"

void Effect::RunEffect(const std::string& file, Vec2 size) {
    SceneObject* o = Game::CreateImage("Cover Effect", file, size, Color(1, 1, 1, 0), Image::Type::Sliced);
    o->AttachTo(object(), Keep::Local);
    cover = o->Get<Image>();
    coverObject = o;
    timer = 0;
    isRunningEffect = true;
}

void Effect::Update() {
    if (!isRunningEffect) return;
    if (timer > duration * static_cast<float>(times)) {
        StopEffect();
        return;
    }
    timer += DeltaTime();
    float a = vmath::Clamp(duration / 2 - std::fabs(timer - duration / 2), 0.1f, 1.0f);
    if (coverObject) cover->SetColor(Color(1, 1, 1, a));
}

void Effect::StopEffect() {
    SceneObject* self = object();
    self->BringToFront();
    // Detach every child before removing the current cover. A cover left from an earlier flash
    // would hang on screen at its last alpha, so it goes too.
    while (self->childCount() > 0) {
        SceneObject* c = self->child(self->childCount() - 1);
        c->AttachTo(nullptr, Keep::World);
        if (c != coverObject.get()) c->Destroy();
    }
    if (coverObject) self->scene().DestroyNow(coverObject.get());
    coverObject = Ref<SceneObject>();
    cover = nullptr;
    timer = 0;
    isRunningEffect = false;
}
