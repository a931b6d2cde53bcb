/*
 * Plays a symbol's highlight, a pulse in size with a lit picture fading along with it. RunEffect
 * starts it, Update advances it and ends it through StopEffect.
 */
#include "Scripts/Item.h"

#include <string>

#include "Scripts/Game.h"
#include "platform/Clock.h"
#include "platform/Platform.h"

void Item::RunEffect() {
    if (isRunningEffect) StopEffect();
    // Created on first use from the current type and then kept, so Init must come first.
    if (!cover) {
        SceneObject* o = Game::CreateImage("effect", "Images/item_" + std::to_string(type) + "_on", Vec2(0, 0));
        o->AttachTo(object(), Keep::Local);
        o->SendToBack();
        cover = o->Get<Image>();
    }
    cover->object()->SetShown(true);
    timerEffect = 0;
    isRunningEffect = true;
}

void Item::Update() {
    if (!isRunningEffect) return;
    // Tested before the time is added, so the pulse ends one update after passing half a second.
    if (timerEffect > 0.5f) {
        StopEffect();
        return;
    }
    timerEffect += DeltaTime();
    float p = vmath::Tri(4 * timerEffect);
    object()->SetLocalScale(Vec3(0.9f + 0.05f * p, 0.9f + 0.05f * p, 1));
    cover->SetColor(Color(1, 1, 1, p));
}

void Item::StopEffect() {
    if (!isRunningEffect) return;
    cover->object()->SetShown(false);
    object()->SetLocalScale(Vec3(0.9f, 0.9f, 0.9f));
    timerEffect = 0;
    isRunningEffect = false;
}
