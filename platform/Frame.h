#pragma once

struct Platform;

// One frame of the game, in the house order: service results, component updates, resumed tasks, deferred
// destroys, then the store's commit (unless `commit` is false: the caller then commits the frame's
// changes itself, before the next input). Input is delivered by the caller before, drawing after.
void StepFrame(Platform& p, float dt, bool commit = true);
