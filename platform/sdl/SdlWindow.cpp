#include "platform/sdl/SdlWindow.h"

#include "platform/ImageApi.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {
// Whether the user named a video driver (SDL reads the environment too); asked once, before this
// file sets a driver list of its own.
bool DriverChosen() {
    static const bool chosen = [] {
        const char* h = SDL_GetHint(SDL_HINT_VIDEODRIVER);
        return h && *h;
    }();
    return chosen;
}

// Only drivers that show a window on a screen. Left to itself SDL falls back to its offscreen
// driver when there is no display, and the game would run on with nothing to see. Wayland is
// tried only where a session could have one: without XDG_RUNTIME_DIR its library complains on
// stderr.
void PrepareVideo(bool headless) {
    if (headless || DriverChosen()) return;
#if defined(__linux__) && !defined(__ANDROID__) && !defined(__EMSCRIPTEN__)
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool maybeWayland = (runtime && *runtime) || (wayland && *wayland);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, maybeWayland ? "x11,wayland,KMSDRM" : "x11,KMSDRM");
#endif
}

// A driver that shows nothing, which the user did not ask for.
bool NoScreen() {
    const char* d = SDL_GetCurrentVideoDriver();
    return !DriverChosen() && d && (std::strcmp(d, "offscreen") == 0 || std::strcmp(d, "dummy") == 0);
}

// The OpenGL renderer string behind an SDL renderer that draws with OpenGL, else "".
std::string GlRendererName(SDL_Renderer* r) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(r, &info) != 0 || !info.name || std::strncmp(info.name, "opengl", 6) != 0) return "";
    if (!SDL_GL_GetCurrentContext()) return "";
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned kGlRenderer = 0x1F01;
    const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
    return name ? reinterpret_cast<const char*>(name) : "";
}
}  // namespace

bool IsSoftwareRasteriser(const std::string& glRenderer) {
    std::string s = glRenderer;
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* cpu : {"llvmpipe", "softpipe", "lavapipe", "swrast", "software rasterizer", "swiftshader",
                            "gdi generic", "apple software renderer"})
        if (s.find(cpu) != std::string::npos) return true;
    return false;
}

const char* SdlWindow::NoDisplayMessage() {
    return "there is no display to open a window on (no X or Wayland session); "
           "use --headless on a machine without a screen";
}

SdlWindow::SdlWindow(const WindowOptions& o) : headless_(o.headless) {
    if (o.headless) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        // Keep the offscreen window's pixels in plain memory rather than a GL texture.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    PrepareVideo(o.headless);
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");  // a mouse is a mouse; touches come as fingers
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error_ = o.headless || DriverChosen() ? std::string("SDL video: ") + SDL_GetError() : NoDisplayMessage();
        return;
    }
    videoInit_ = true;
    if (!o.headless && NoScreen()) {
        error_ = NoDisplayMessage();
        return;
    }
    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (o.headless) flags |= SDL_WINDOW_HIDDEN;
    window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height, flags);
    if (!window_) {
        error_ = std::string("SDL window: ") + SDL_GetError();
        return;
    }
    iconFile_ = o.iconFile;  // decoded by ShowIcon, after the first frame
    if (!o.headless) {
        const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
        Uint32 rflags = SDL_RENDERER_ACCELERATED | (o.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
        renderer_ = SDL_CreateRenderer(window_, -1, rflags);
        const std::string gl = renderer_ ? GlRendererName(renderer_) : "";
        if (renderer_ && !(asked && *asked) && IsSoftwareRasteriser(gl)) {
            // OpenGL on the CPU redraws and converts the whole window every frame: many times
            // the software renderer's cost, which redraws only what changed.
            SDL_DestroyRenderer(renderer_);
            renderer_ = nullptr;
            rendererChoice_ = "software (OpenGL is " + gl + ", which runs on the CPU)";
        } else if (renderer_) {
            SDL_RendererInfo info;
            SDL_GetRendererInfo(renderer_, &info);
            rendererChoice_ = std::string(info.name ? info.name : "?") + (gl.empty() ? "" : " (" + gl + ")");
        }
    }
    if (!renderer_) {
        // The window's pixels straight in memory (shared with the display server where it can),
        // not a texture of a GL context; an environment setting still wins.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (rendererChoice_.empty()) rendererChoice_ = "software";
    }
    if (!renderer_) {
        error_ = std::string("SDL renderer: ") + SDL_GetError();
        return;
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    canvas_ = std::make_unique<SdlRenderer>(renderer_);
    SDL_RendererInfo info;
    framebuffer_ = !o.headless && SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
}

void SdlWindow::ShowIcon() {
    if (!window_ || iconFile_.empty()) return;
    const ImageApi* img = ImageLibrary();
    if (SDL_Surface* icon = img ? img->IMG_Load(iconFile_.c_str()) : nullptr) {
        SDL_SetWindowIcon(window_, icon);
        SDL_FreeSurface(icon);
    }
    iconFile_.clear();
}

SdlWindow::~SdlWindow() {
    canvas_.reset();  // its textures go before the SDL renderer
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (videoInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void SdlWindow::OutputSize(int& w, int& h) const {
    w = h = 0;
    if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
}

View SdlWindow::MakeView(float halfHeight) const {
    View v;
    OutputSize(v.pixelWidth, v.pixelHeight);
    v.halfHeight = halfHeight;
    return v;
}

void SdlWindow::Present() {
    if (!renderer_) return;
    if (const std::vector<SDL_Rect>* damage = framebuffer_ ? canvas_->LastDamage() : nullptr) {
        // Only what changed goes to the screen: the whole window each frame costs more than the
        // drawing (and as much again in the display server).
        SDL_RenderFlush(renderer_);
        int w = 0, h = 0;
        OutputSize(w, h);
        const SDL_Rect all{0, 0, w, h};
        present_.clear();
        for (const SDL_Rect& d : *damage) {
            SDL_Rect r;
            if (SDL_IntersectRect(&d, &all, &r)) present_.push_back(r);
        }
        if (!present_.empty()) SDL_UpdateWindowSurfaceRects(window_, present_.data(), static_cast<int>(present_.size()));
        return;
    }
    SDL_RenderPresent(renderer_);
}

void SdlWindow::ToOutput(int wx, int wy, float& x, float& y) const {
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    OutputSize(ow, oh);
    x = ww > 0 ? wx * static_cast<float>(ow) / ww : static_cast<float>(wx);
    y = wh > 0 ? wy * static_cast<float>(oh) / wh : static_cast<float>(wy);
}

bool SdlWindow::Translate(const SDL_Event& ev, WindowEvent& e) {
    using T = WindowEvent::Type;
    e = WindowEvent{};
    auto pause = [&](bool p) {
        if (paused_ == p) return false;
        paused_ = p;
        e.type = p ? T::Pause : T::Resume;
        return true;
    };
    int ow = 0, oh = 0;
    switch (ev.type) {
        case SDL_QUIT:
        case SDL_APP_TERMINATING: e.type = T::Quit; return true;
        case SDL_APP_WILLENTERBACKGROUND: return pause(true);
        case SDL_APP_DIDENTERFOREGROUND: return pause(false);
        case SDL_WINDOWEVENT:
            switch (ev.window.event) {
                case SDL_WINDOWEVENT_MINIMIZED: return pause(true);
                case SDL_WINDOWEVENT_RESTORED: return pause(false);
#ifdef __EMSCRIPTEN__
                // The page's visibility: another tab, the home screen, a locked phone.
                case SDL_WINDOWEVENT_HIDDEN: return pause(true);
                case SDL_WINDOWEVENT_SHOWN: return pause(false);
#endif
#if defined(__ANDROID__) || defined(__IPHONEOS__)
                case SDL_WINDOWEVENT_FOCUS_LOST: return pause(true);
                case SDL_WINDOWEVENT_FOCUS_GAINED: return pause(false);
#endif
                case SDL_WINDOWEVENT_EXPOSED: e.type = T::Exposed; return true;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    OutputSize(ow, oh);
                    e.type = T::Resized;
                    e.width = ow;
                    e.height = oh;
                    return true;
                default: return false;
            }
        case SDL_KEYDOWN:
            if (ev.key.repeat) return false;
            if (ev.key.keysym.sym == SDLK_AC_BACK || ev.key.keysym.sym == SDLK_ESCAPE) {
                e.type = T::Back;
                return true;
            }
            if (ev.key.keysym.sym == SDLK_UNKNOWN) return false;
            e.type = T::Key;
            e.key = SDL_GetKeyName(ev.key.keysym.sym);
            return true;
        case SDL_RENDER_DEVICE_RESET:  // every texture is gone: make them again on demand
            if (canvas_) canvas_->ClearCaches();
            return false;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT || fingerDown_) return false;
            mouseDown_ = ev.type == SDL_MOUSEBUTTONDOWN;
            e.type = mouseDown_ ? T::PointerDown : T::PointerUp;
            ToOutput(ev.button.x, ev.button.y, e.x, e.y);
            return true;
        case SDL_MOUSEMOTION:
            if (ev.motion.which == SDL_TOUCH_MOUSEID || fingerDown_) return false;
            e.type = T::PointerMove;
            e.down = mouseDown_;
            ToOutput(ev.motion.x, ev.motion.y, e.x, e.y);
            return true;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            if (ev.type == SDL_FINGERDOWN) {
                if (fingerDown_ || mouseDown_) return false;  // one pointer at a time
                fingerDown_ = true;
                finger_ = ev.tfinger.fingerId;
                e.type = T::PointerDown;
            } else {
                if (!fingerDown_ || ev.tfinger.fingerId != finger_) return false;
                if (ev.type == SDL_FINGERUP) fingerDown_ = false;
                e.type = ev.type == SDL_FINGERUP ? T::PointerUp : T::PointerMove;
                e.down = fingerDown_;
            }
            OutputSize(ow, oh);
            e.x = ev.tfinger.x * ow;  // fingers come normalised to the window
            e.y = ev.tfinger.y * oh;
            return true;
        }
        default: return false;
    }
}

bool SdlWindow::Poll(WindowEvent& e) {
    SDL_Event ev;
    while (SDL_PollEvent(&ev))
        if (Translate(ev, e)) return true;
    return false;
}

void SdlWindow::FitSize(int deviceW, int deviceH, int desktopW, int desktopH, int& w, int& h) {
    w = deviceW;
    h = deviceH;
    if (deviceW <= 0 || deviceH <= 0 || desktopW <= 0 || desktopH <= 0) return;
    double f = std::min({1.0, 0.9 * desktopH / deviceH, 0.9 * desktopW / deviceW});
    w = std::max(1, static_cast<int>(std::floor(deviceW * f)));
    h = std::max(1, static_cast<int>(std::floor(deviceH * f)));
}

void SdlWindow::DefaultSize(int deviceW, int deviceH, int& w, int& h) {
    w = deviceW;
    h = deviceH;
    PrepareVideo(false);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
    SDL_Rect usable{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) FitSize(deviceW, deviceH, usable.w, usable.h, w, h);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
