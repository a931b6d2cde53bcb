#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/Platform.h"
#include "platform/render/DrawList.h"

class SdlWindow;
class SceneObject;
struct WindowEvent;

// The installed platform's scene on a window: frames stepped and drawn, the window's events
// translated (the player's into the platform's input, which the frame delivers), and the frame
// loop. The page's loop (platform/web/WebStage.cpp) plays the same stage. What a program does at
// the points of a frame it says through Hooks.
class Stage {
public:
    static constexpr float kStep = 1.0f / 60;  // a frame of a scripted or flat-out run

    struct Settings {
        ScreenInfo screen;            // the device's screen, fitted into the window
        bool headless = false;        // nobody looks: drawn for the first frame and for screenshots
        bool drawEveryFrame = false;  // headless: draw each changed frame anyway
        bool emulatedEdges = true;    // the screen is emulated: its notch and home bar are drawn too
    };
    struct Hooks {
        std::function<void()> secondFrame;       // once, as the second frame starts (the first is shown)
        std::function<void()> firstDrawn;        // once, the first frame drawn
        std::function<void()> afterUpdate;       // after the frame's update, before it is drawn
        std::function<void()> afterDraw;         // after it is drawn: the frame's changes are committed here
        std::function<void(bool paused)> pause;  // the program went to the background, or came back
    };
    // How long frames took (update and drawing); the first is start-up, not a frame of play.
    struct FrameTimes {
        double firstMs = 0, maxMs = 0, sumMs = 0;
        uint64_t count = 0, slow = 0;  // frames, and those after the first over 1/60 s
    };

    Stage(Platform& platform, SdlWindow& window, const Settings& settings, Hooks hooks);

    // One frame at `dt`: input already delivered; draws when the scene changed.
    void Frame(float dt);
    void Draw(bool force);
    // Until a quit, or `frames` frames (-1: no end); `flatOut` steps kStep a frame without pacing.
    void Run(int frames, bool flatOut);
    // Polls the window between steps of a run of the program's own: false once a quit was asked for.
    bool KeepRunning();

    // One event of the window, for both loops: a pointer's, a key's or the back button's is queued
    // in the platform's input (in canvas units and the platform's key names) for the next frame;
    // a pause or return runs the pause path, a resize or return fits the view again, a loss of the
    // window's pixels draws the next frame in full, a quit ends Run.
    void Take(const WindowEvent& e);
    // Where `o` is in pixels of the window.
    void PixelOf(const SceneObject* o, float& px, float& py);
    // The camera as it is now: canvas units to the window's pixels.
    const View& CurrentView();
    void Pause(bool paused);
    // The program ends (the window closed, a SIGTERM, the run's end): the player left as surely
    // as when it went to the background, so the pause path runs, once (not again when already
    // paused), before the last commit.
    void Leave() { Pause(true); }
    bool paused() const { return paused_; }
    // Draws the frame and writes it; false with the library's reason.
    bool Screenshot(const std::string& path, std::string& why);

    SdlWindow& window() { return window_; }
    uint64_t framesDrawn() const { return drawn_; }
    const FrameTimes& frameTimes() const { return times_; }

private:
    // The device's screen (the camera's view) fitted into the output, keeping its proportions.
    View FitView() const;
    void ApplyView();
    // The device around the game's picture: the background carried into a window's bars, and
    // the notch and home bar of a screen whose safe area avoids them.
    void AddScreenEdges();

    Platform& platform_;
    SdlWindow& window_;
    Settings settings_;
    Hooks hooks_;
    DrawList list_;
    uint64_t drawnVersion_ = 0;
    uint64_t drawn_ = 0;
    FrameTimes times_;
    bool paused_ = false;
    bool quit_ = false;
    bool viewDirty_ = true;
    bool secondStarted_ = false;
    bool exposed_ = false;
    bool held_ = false;  // the last draw waited for a file still on its way
};
