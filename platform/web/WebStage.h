#pragma once
#include <cstdint>
#include <functional>

class Stage;

namespace web {
// The frame loop in the browser: the page calls one frame of `stage` per animation frame, for
// ever, `beforeFrame` first with the frame's step; this never returns.
[[noreturn]] void RunStage(Stage& stage, std::function<void(float dt)> beforeFrame = {});
// Frames played since the page started (the first one reads the save).
uint64_t FramesRun();
// No frame is played on this page any more (the save went to another tab).
void StopStage();
// The page calls velmora_hold(1) to hold the game paused (it shows a notice over it), as the
// background does, and velmora_hold(0) to let it play on.
}  // namespace web
