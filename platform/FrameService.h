#pragma once

// A device service that hands its results to the game on the main thread: the frame loop pumps
// every installed one at the start of each frame, before any component update, so no callback
// ever runs from inside a call into the service.
class FrameService {
public:
    virtual ~FrameService() = default;
    virtual void Pump() = 0;
};
