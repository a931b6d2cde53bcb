#pragma once

struct Platform;

// One frame of the game, in the house order: the input the stage queued (platform/Input.h), service
// results, component updates, resumed tasks, deferred destroys, then the store's commit (unless
// `commit` is false: the caller then commits the frame's changes itself, before the next input).
// Drawing is the caller's, after.
void StepFrame(Platform& p, float dt, bool commit = true);
