#pragma once

struct Platform;

// One frame of the game, in the house order: service results, component updates, resumed tasks, deferred
// destroys, then the store's commit. Input is delivered by the caller before, drawing after.
void StepFrame(Platform& p, float dt);
