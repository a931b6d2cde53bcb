/*
 * Advances the game by one frame in a fixed order, passing over each subsystem whose pointer is
 * null.
 */
#include "platform/Frame.h"

#include "platform/Accessible.h"
#include "platform/Clock.h"
#include "platform/FrameService.h"
#include "platform/Input.h"
#include "platform/KeyFocus.h"
#include "platform/Platform.h"
#include "platform/PreferenceStore.h"
#include "platform/scene/SceneObject.h"
#include "platform/tasks/Task.h"

void StepFrame(Platform& p, float dt, bool commit) {
    if (p.input && p.scene) p.input->Deliver(*p.scene);
    if (p.clock) p.clock->BeginFrame(dt);
    // Taken once, so tasks resumed by a service's Pump and those resumed by Tick go by the same
    // game time.
    const double now = p.clock ? p.clock->GameTime() : 0;
    if (p.tasks) p.tasks->SetTime(now);
    for (FrameService* s : p.services) s->Pump();
    if (p.scene) p.scene->UpdateAll();
    if (p.tasks) p.tasks->Tick(now);
    if (p.scene) p.scene->FlushDestroyed();
    if (p.accessible && p.scene) p.accessible->Update(*p.scene);
    // Reads the nodes and revision of the accessible layer, so it follows that layer's update.
    if (p.keyFocus) p.keyFocus->Update();
    if (commit && p.prefs) p.prefs->Flush();
}
