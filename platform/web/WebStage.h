#pragma once

class Stage;

namespace web {
// The frame loop in the browser: the page calls one frame of `stage` per animation frame, for
// ever; this never returns.
[[noreturn]] void RunStage(Stage& stage);
}  // namespace web
