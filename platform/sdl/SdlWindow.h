#pragma once
#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/render/DrawList.h"
#include "platform/sdl/SdlRenderer.h"

struct WindowOptions {
    int width = 640, height = 1136;  // pixels
    std::string title;
    std::string noDisplayAdvice;  // the program's own words on what to do without a display
    bool headless = false;        // offscreen video, dummy audio, software renderer
    bool vsync = true;
    bool resizable = true;
    std::string iconFile;  // PNG shown as the window's icon ("" or unreadable: the system's)
    // Where the window remembers that this machine's OpenGL runs on the CPU, so that later starts
    // skip asking it ("": never remembered, asked at every start).
    std::string cacheDir;
};

// What happened to the window, in a form the game understands. Pointer coordinates are pixels of
// the render output (the space of the draw list's view), origin top left.
struct WindowEvent {
    // Back: the device's back button or Escape. Key: any other key pressed (not its repeats).
    // Exposed: the system lost the window's pixels; the next frame must be drawn again.
    enum class Type { None, PointerDown, PointerUp, PointerMove, Pause, Resume, Resized, Quit, Back, Key, Exposed };
    Type type = Type::None;
    float x = 0, y = 0;         // pointer events
    bool down = false;          // PointerMove: the pointer is pressed
    int width = 0, height = 0;  // Resized: the new output size
    std::string key;            // Key: its name, as SDL_GetKeyName gives it ("Space", "Return", "M")
};

// Whether an OpenGL renderer string names a rasteriser that runs on the CPU (no GPU behind it).
bool IsSoftwareRasteriser(const std::string& glRenderer);

// What the window learnt about the machine's OpenGL, kept in the cache directory: asking it means
// loading the whole driver (on a machine without a GPU, a rasteriser of some 100 MB) only to hear
// that it runs on the CPU. The answer holds while the things that decide which driver loads stay
// the same: the display, the GPU devices, the GL libraries and the variables that choose among
// them (GlStackKey). The file is outside input: anything but a well-formed record for this key
// reads as no answer.
namespace renderer_memory {
constexpr const char* kFile = "renderer.txt";
// The key of this machine's OpenGL as it stands now, for the video driver SDL runs on.
std::string GlStackKey(const std::string& videoDriver);
// The record of "OpenGL under `key` is `glRenderer`, which runs on the CPU".
std::string Format(const std::string& key, const std::string& glRenderer);
// The OpenGL renderer string of a record made for `key`; false for any other text.
bool Parse(const std::string& text, const std::string& key, std::string& glRenderer);
// Whether a GPU may run OpenGL here, from what costs a directory read: a render node of the
// kernel's or a GPU vendor's device under `dev`, or a variable that sends OpenGL to a library or a
// server of its own. Where none is, OpenGL can only be a rasteriser on the CPU.
bool MayHaveGpu(const std::string& dev = "/dev");
}  // namespace renderer_memory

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
    // Sets the window's icon from WindowOptions::iconFile, once; the start leaves it for later.
    void ShowIcon();

    SdlRenderer& renderer() { return *canvas_; }
    SDL_Renderer* sdlRenderer() const { return renderer_; }
    SDL_Window* window() const { return window_; }
    bool headless() const { return headless_; }
    // What draws: "software" or the GPU renderer's name, and why it was chosen.
    const std::string& rendererChoice() const { return rendererChoice_; }
    bool paused() const { return paused_; }
    // Pixel size of the render output.
    void OutputSize(int& w, int& h) const;
    // A view of the whole output showing `halfHeight` canvas units above the centre.
    View MakeView(float halfHeight) const;

    // The largest window of the device's aspect that fits 90 % of the usable desktop height
    // (and width), never larger than the device itself.
    static void FitSize(int deviceW, int deviceH, int desktopW, int desktopH, int& w, int& h);
    // FitSize for the primary display's usable area (the device size when there is no display).
    // It leaves SDL's video open for the window made next, which takes it over.
    static void DefaultSize(int deviceW, int deviceH, int& w, int& h);
    // The message of a window that could not open because there is no display.
    static std::string NoDisplayMessage(const std::string& advice);

private:
    // The ways to a renderer (see the constructor); false when none could be made.
    bool OpenSoftware();
    bool OpenAsked();
    // OpenGL, given up for the software renderer when it runs on the CPU: then remembered in
    // `memoryFile` (if not "") under `key`.
    bool OpenProbing(const std::string& memoryFile, const std::string& key);
    static std::string CpuChoice(const std::string& glRenderer);
    bool Translate(const SDL_Event& ev, WindowEvent& e);
    void ToOutput(int wx, int wy, float& x, float& y) const;

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<SdlRenderer> canvas_;
    std::string iconFile_;
    std::string error_;
    std::string rendererChoice_;
    bool headless_ = false;
    bool vsync_ = true;
    bool videoInit_ = false;
    bool paused_ = false;
    bool framebuffer_ = false;  // a software renderer on the window's own pixels: presents only what changed
    std::vector<SDL_Rect> present_;
    bool mouseDown_ = false;
    bool fingerDown_ = false;
    SDL_FingerID finger_ = 0;
};
