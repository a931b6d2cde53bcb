#pragma once
#include <SDL.h>

#include <memory>
#include <string>

#include "platform/render/DrawList.h"
#include "platform/sdl/SdlRenderer.h"

struct WindowOptions {
    int width = 640, height = 1136;  // pixels
    std::string title = "Velmora";
    bool headless = false;  // offscreen video, dummy audio, software renderer
    bool vsync = true;
    bool resizable = true;
};

// What happened to the window, in a form the game understands. Pointer coordinates are pixels of
// the render output (the space of the draw list's view), origin top left.
struct WindowEvent {
    // Back: the device's back button or Escape.
    enum class Type { None, PointerDown, PointerUp, PointerMove, Pause, Resume, Resized, Quit, Back };
    Type type = Type::None;
    float x = 0, y = 0;     // pointer events
    bool down = false;      // PointerMove: the pointer is pressed
    int width = 0, height = 0;  // Resized: the new output size
};

// The game's window with its renderer. Headless it draws with the software renderer into an
// offscreen window, so screenshots are the same on every machine.
class SdlWindow {
public:
    explicit SdlWindow(const WindowOptions& options);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    bool ok() const { return canvas_ != nullptr; }
    const std::string& error() const { return error_; }

    // Next event, translated; false when none is waiting. Mouse and touch are one pointer (the
    // first finger down); mouse events that SDL makes up from touches are ignored.
    bool Poll(WindowEvent& e);
    void Present();

    SdlRenderer& renderer() { return *canvas_; }
    SDL_Renderer* sdlRenderer() const { return renderer_; }
    SDL_Window* window() const { return window_; }
    bool headless() const { return headless_; }
    bool paused() const { return paused_; }
    // Pixel size of the render output.
    void OutputSize(int& w, int& h) const;
    // A view of the whole output showing `halfHeight` canvas units above the centre.
    View MakeView(float halfHeight) const;

    // The largest window of the device's aspect that fits 90 % of the usable desktop height
    // (and width), never larger than the device itself.
    static void FitSize(int deviceW, int deviceH, int desktopW, int desktopH, int& w, int& h);
    // FitSize for the primary display's usable area (the device size when there is no display).
    static void DefaultSize(int deviceW, int deviceH, int& w, int& h);

private:
    bool Translate(const SDL_Event& ev, WindowEvent& e);
    void ToOutput(int wx, int wy, float& x, float& y) const;

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<SdlRenderer> canvas_;
    std::string error_;
    bool headless_ = false;
    bool videoInit_ = false;
    bool paused_ = false;
    bool mouseDown_ = false;
    bool fingerDown_ = false;
    SDL_FingerID finger_ = 0;
};
