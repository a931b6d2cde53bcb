#include "platform/sdl/SdlWindow.h"

#include "platform/Files.h"
#include "platform/ImageApi.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#if defined(__linux__) && !defined(__ANDROID__) && !defined(__EMSCRIPTEN__)
#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#define VELMORA_GL_STACK_KEY 1
#endif

namespace {
// A video subsystem DefaultSize started and left for the window to take over: closing it and
// opening it again would connect to the display server twice.
bool g_videoHeld = false;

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

// One line of printable text: what outside strings become before they go into the record.
std::string OneLine(std::string_view s, size_t max) {
    std::string out;
    for (char c : s.substr(0, max)) out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
    return out;
}

constexpr const char* kRecordHeader = "velmora renderer 1";

#ifdef VELMORA_GL_STACK_KEY
// A file's identity: which file it is and when it last changed ("-" when there is none).
std::string FileIdentity(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return "-";
    return std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) +
           "." + std::to_string(st.st_mtim.tv_nsec) + (S_ISCHR(st.st_mode) ? ":" + std::to_string(st.st_rdev) : "");
}

// The entries of a directory whose names start with `prefix`, sorted, with their identities.
std::string Entries(const char* dir, const char* prefix) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir)) {
        while (const dirent* e = ::readdir(d))
            if (std::strncmp(e->d_name, prefix, std::strlen(prefix)) == 0 && e->d_name[0] != '.')
                names.push_back(e->d_name);
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string& n : names) out += " " + n + "=" + FileIdentity(std::string(dir) + "/" + n);
    return out;
}

// Whether a directory has an entry whose name starts with one of `prefixes`.
bool AnyEntry(const char* dir, std::initializer_list<const char*> prefixes) {
    bool found = false;
    if (DIR* d = ::opendir(dir)) {
        while (!found)
            if (const dirent* e = ::readdir(d)) {
                for (const char* p : prefixes) found = found || std::strncmp(e->d_name, p, std::strlen(p)) == 0;
            } else {
                break;
            }
        ::closedir(d);
    }
    return found;
}
#endif
}  // namespace

namespace renderer_memory {
std::string GlStackKey(const std::string& videoDriver) {
    std::string key = "video=" + videoDriver;
    // What chooses the display and, among the installed drivers, the one OpenGL loads.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "LIBGL_ALWAYS_SOFTWARE", "LIBGL_ALWAYS_INDIRECT",
                             "GALLIUM_DRIVER", "MESA_LOADER_DRIVER_OVERRIDE", "LIBGL_DRIVERS_PATH", "DRI_PRIME",
                             "__GLX_VENDOR_LIBRARY_NAME", "__EGL_VENDOR_LIBRARY_FILENAMES", "__NV_PRIME_RENDER_OFFLOAD",
                             "SDL_OPENGL_LIBRARY", "SDL_VIDEO_GL_DRIVER", "SDL_VIDEO_X11_FORCE_EGL"})
        if (const char* v = std::getenv(name)) key += std::string(";") + name + "=" + v;
#ifdef VELMORA_GL_STACK_KEY
    // The GPU devices, and the GL libraries beside SDL's own (a driver installed, removed or
    // updated changes them).
    key += ";dri" + Entries("/dev/dri", "") + ";nvidia" + Entries("/dev", "nvidia");
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&SDL_Init), &info) && info.dli_fname) {
        std::string dir = info.dli_fname;
        dir.erase(dir.find_last_of('/') == std::string::npos ? 0 : dir.find_last_of('/'));
        key += ";lib " + dir;
        for (const char* lib : {"dri", "libGL.so.1", "libGLX.so.0", "libGLX_mesa.so.0", "libGLX_nvidia.so.0",
                                "libEGL.so.1", "libEGL_mesa.so.0", "libEGL_nvidia.so.0"})
            key += std::string(" ") + lib + "=" + FileIdentity(dir + "/" + lib);
    }
#endif
    return OneLine(key, 4000);
}

std::string Format(const std::string& key, const std::string& glRenderer) {
    return std::string(kRecordHeader) + "\nkey " + OneLine(key, 4000) + "\nopengl " + OneLine(glRenderer, 200) + "\n";
}

bool MayHaveGpu(const std::string& dev) {
    for (const char* name : {"LIBGL_ALWAYS_INDIRECT", "SDL_OPENGL_LIBRARY", "SDL_VIDEO_GL_DRIVER",
                             "__GLX_VENDOR_LIBRARY_NAME", "__EGL_VENDOR_LIBRARY_FILENAMES"})
        if (const char* v = std::getenv(name); v && *v) return true;
#ifdef VELMORA_GL_STACK_KEY
    // renderD*: every DRM driver that renders (a card node alone is a display, e.g. simpledrm);
    // the vendors' own: NVIDIA's without its DRM module, Mali, Vivante, PowerVR, WSL's GPU.
    return AnyEntry((dev + "/dri").c_str(), {"renderD"}) ||
           AnyEntry(dev.c_str(), {"nvidia", "mali", "galcore", "pvr", "dxg"});
#else
    (void)dev;
    return true;
#endif
}

bool Parse(const std::string& text, const std::string& key, std::string& glRenderer) {
    const std::string head = std::string(kRecordHeader) + "\nkey " + key + "\nopengl ";
    if (text.size() <= head.size() || text.compare(0, head.size(), head) != 0 || text.back() != '\n') return false;
    std::string gl = text.substr(head.size(), text.size() - head.size() - 1);
    if (gl.empty() || gl.size() > 200 || OneLine(gl, 200) != gl || !IsSoftwareRasteriser(gl)) return false;
    glRenderer = gl;
    return true;
}
}  // namespace renderer_memory

bool IsSoftwareRasteriser(const std::string& glRenderer) {
    std::string s = glRenderer;
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* cpu : {"llvmpipe", "softpipe", "lavapipe", "swrast", "software rasterizer", "swiftshader",
                            "gdi generic", "apple software renderer"})
        if (s.find(cpu) != std::string::npos) return true;
    return false;
}

std::string SdlWindow::NoDisplayMessage(const std::string& advice) {
    std::string m = "there is no display to open a window on (no X or Wayland session)";
    return advice.empty() ? m : m + "; " + advice;
}

SdlWindow::SdlWindow(const WindowOptions& o) : headless_(o.headless) {
    if (o.headless) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
    PrepareVideo(o.headless);
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");  // a mouse is a mouse; touches come as fingers
    if (g_videoHeld && !o.headless) {
        g_videoHeld = false;  // DefaultSize's start of the video subsystem is the window's now
    } else if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error_ = o.headless || DriverChosen() ? std::string("SDL video: ") + SDL_GetError()
                                              : NoDisplayMessage(o.noDisplayAdvice);
        return;
    }
    videoInit_ = true;
    if (!o.headless && NoScreen()) {
        error_ = NoDisplayMessage(o.noDisplayAdvice);
        return;
    }
    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (o.headless) flags |= SDL_WINDOW_HIDDEN;
#ifdef __EMSCRIPTEN__
    // The page's renderer is always WebGL: a window made for it is not made again by the renderer.
    // Its 2D drawing needs no depth buffer (web/shell.html makes the context without one too).
    flags |= SDL_WINDOW_OPENGL;
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
#endif
    window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height,
                               flags);
    if (!window_) {
        error_ = std::string("SDL window: ") + SDL_GetError();
        return;
    }
    iconFile_ = o.iconFile;  // decoded by ShowIcon, after the first frame
    vsync_ = o.vsync;
    // Five cases. Headless, or the software renderer named in SDL_RENDER_DRIVER: the software
    // renderer, on pixels of the window's own. Another renderer named: that one. No GPU device: the
    // software renderer, OpenGL never loaded. Else OpenGL when a GPU runs it, the software renderer
    // when it runs on the CPU; that answer is remembered, and a start that finds it never loads
    // OpenGL.
    const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    if (o.headless || (asked && SDL_strcasecmp(asked, "software") == 0)) {
        OpenSoftware();
    } else if (asked && *asked) {
        OpenAsked();
    } else if (!renderer_memory::MayHaveGpu()) {
        if (OpenSoftware()) rendererChoice_ = "software (no GPU device here)";
    } else {
        std::string memory;
#ifndef __EMSCRIPTEN__
        if (!o.cacheDir.empty()) memory = files::Join(o.cacheDir, renderer_memory::kFile);
#endif
        const char* driver = SDL_GetCurrentVideoDriver();
        const std::string key = memory.empty() ? "" : renderer_memory::GlStackKey(driver ? driver : "");
        std::string text, gl;
        if (!memory.empty() && files::ReadFile(memory, text, 8192) && renderer_memory::Parse(text, key, gl) &&
            OpenSoftware())
            rendererChoice_ = CpuChoice(gl);
        else OpenProbing(memory, key);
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

std::string SdlWindow::CpuChoice(const std::string& gl) {
    return "software (OpenGL is " + gl + ", which runs on the CPU)";
}

bool SdlWindow::OpenSoftware() {
    // The window's pixels straight in memory (shared with the display server where it can), not a
    // texture of a GL context; an environment setting still wins.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_ && !headless_) {
        // A video driver with no pixels of the window's own to give: SDL's texture of them.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "1");
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    rendererChoice_ = "software";
    return renderer_ != nullptr;
}

bool SdlWindow::OpenAsked() {
    // SDL picks the renderer SDL_RENDER_DRIVER names.
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | (vsync_ ? SDL_RENDERER_PRESENTVSYNC : 0));
    if (!renderer_) return OpenSoftware();
    SDL_RendererInfo info;
    SDL_GetRendererInfo(renderer_, &info);
    const std::string gl = GlRendererName(renderer_);
    rendererChoice_ = std::string(info.name ? info.name : "?") + (gl.empty() ? "" : " (" + gl + ")");
    return true;
}

bool SdlWindow::OpenProbing(const std::string& memory, const std::string& key) {
    if (!OpenAsked()) return false;
    const std::string gl = GlRendererName(renderer_);
    if (!IsSoftwareRasteriser(gl)) return true;
    // OpenGL on the CPU redraws and converts the whole window every frame: many times the
    // software renderer's cost, which redraws only what changed.
    SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    if (!memory.empty()) {
        const std::string dir = memory.substr(0, memory.find_last_of('/'));
        if (files::EnsureDir(dir)) files::WriteFileReplace(memory, renderer_memory::Format(key, gl));
    }
    if (!OpenSoftware()) return false;
    rendererChoice_ = CpuChoice(gl);
    return true;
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
        if (!present_.empty())
            SDL_UpdateWindowSurfaceRects(window_, present_.data(), static_cast<int>(present_.size()));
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
            if (ev.key.keysym.sym == SDLK_TAB && (ev.key.keysym.mod & KMOD_SHIFT)) e.key = "Shift+Tab";
            return true;
        case SDL_RENDER_DEVICE_RESET:  // every texture is gone: make them again on demand
            if (canvas_) canvas_->ClearCaches();
            return false;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT || fingerDown_)
                return false;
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
    if (!g_videoHeld && SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return;
    g_videoHeld = true;  // left open for the window (see g_videoHeld)
    SDL_Rect usable{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) FitSize(deviceW, deviceH, usable.w, usable.h, w, h);
}
