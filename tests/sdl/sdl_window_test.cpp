// The headless window: its renderer, screenshots and the translation of SDL events; on a display,
// the renderer it chooses and what it remembers of that choice.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "SdlTestSupport.h"
#include "platform/sdl/SdlWindow.h"

using T = WindowEvent::Type;

namespace {
struct WindowTest : ::testing::Test {
    void SetUp() override {
        sdltest::InitVideo();
        WindowOptions o;
        o.width = 200;
        o.height = 300;
        o.headless = true;
        window = std::make_unique<SdlWindow>(o);
        ASSERT_TRUE(window->ok()) << window->error();
        while (window->Poll(e)) {
        }  // what the window said about itself on opening
    }
    void Push(SDL_Event ev) {
        ev.common.timestamp = SDL_GetTicks();
        SDL_PushEvent(&ev);
    }
    SDL_Event Mouse(Uint32 type, int x, int y, Uint32 which = 0) {
        SDL_Event ev{};
        ev.type = type;
        if (type == SDL_MOUSEMOTION) {
            ev.motion.x = x, ev.motion.y = y, ev.motion.which = which;
        } else {
            ev.button.x = x, ev.button.y = y, ev.button.which = which, ev.button.button = SDL_BUTTON_LEFT;
        }
        return ev;
    }
    SDL_Event Finger(Uint32 type, float x, float y, SDL_FingerID id) {
        SDL_Event ev{};
        ev.type = type;
        ev.tfinger.x = x, ev.tfinger.y = y, ev.tfinger.fingerId = id;
        return ev;
    }
    SDL_Event WindowChange(Uint8 what) {
        SDL_Event ev{};
        ev.type = SDL_WINDOWEVENT;
        ev.window.event = what;
        ev.window.windowID = SDL_GetWindowID(window->window());
        return ev;
    }
    std::vector<WindowEvent> Drain() {
        std::vector<WindowEvent> out;
        while (window->Poll(e)) out.push_back(e);
        return out;
    }
    std::unique_ptr<SdlWindow> window;
    WindowEvent e;
};
}  // namespace

TEST_F(WindowTest, RendersWithTheSoftwareRendererAtItsSize) {
    int w = 0, h = 0;
    window->OutputSize(w, h);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 300);
    SDL_RendererInfo info;
    SDL_GetRendererInfo(window->sdlRenderer(), &info);
    EXPECT_TRUE(info.flags & SDL_RENDERER_SOFTWARE);
    DrawList list;
    list.view = window->MakeView(150);
    list.clear = {1, 0, 0, 1};
    window->renderer().Render(list);
    std::vector<uint32_t> px;
    ASSERT_TRUE(window->renderer().ReadPixels(px, w, h));
    // Read as bytes, the check does not depend on the machine's byte order: the first byte in
    // memory is the red of the clear colour.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(px.data())[0], 255);
    window->Present();
}

TEST_F(WindowTest, MouseAndFingerAreOnePointer) {
    Push(Mouse(SDL_MOUSEBUTTONDOWN, 10, 20));
    Push(Mouse(SDL_MOUSEMOTION, 12, 22));
    Push(Mouse(SDL_MOUSEBUTTONUP, 14, 24));
    Push(Mouse(SDL_MOUSEBUTTONDOWN, 1, 1, SDL_TOUCH_MOUSEID));  // made up from a touch: ignored
    Push(Finger(SDL_FINGERDOWN, 0.5f, 0.25f, 7));
    Push(Finger(SDL_FINGERDOWN, 0.1f, 0.1f, 8));  // a second finger: ignored
    Push(Finger(SDL_FINGERMOTION, 0.1f, 0.1f, 8));
    Push(Finger(SDL_FINGERMOTION, 0.5f, 0.5f, 7));
    Push(Finger(SDL_FINGERUP, 0.5f, 1.0f, 7));
    auto events = Drain();
    struct Want {
        T type;
        float x, y;
        bool down;
    } want[] = {{T::PointerDown, 10, 20, false},  {T::PointerMove, 12, 22, true},   {T::PointerUp, 14, 24, false},
                {T::PointerDown, 100, 75, false}, {T::PointerMove, 100, 150, true}, {T::PointerUp, 100, 300, false}};
    ASSERT_EQ(events.size(), std::size(want));
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].type, want[i].type) << i;
        EXPECT_FLOAT_EQ(events[i].x, want[i].x) << i;
        EXPECT_FLOAT_EQ(events[i].y, want[i].y) << i;
        if (events[i].type == T::PointerMove) {
            EXPECT_EQ(events[i].down, want[i].down) << i;
        }
    }
}

TEST_F(WindowTest, PauseResumeBackAndQuit) {
    Push(WindowChange(SDL_WINDOWEVENT_MINIMIZED));
    SDL_Event bg{};
    bg.type = SDL_APP_WILLENTERBACKGROUND;
    Push(bg);  // already paused: no second Pause
    Push(WindowChange(SDL_WINDOWEVENT_RESTORED));
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_AC_BACK;
    Push(key);
    key.key.keysym.sym = SDLK_ESCAPE;
    Push(key);
    key.key.keysym.sym = SDLK_SPACE;  // other keys by their name, held-down repeats not
    Push(key);
    // SDL marks the automatic repeats of a held key with a non-zero repeat. It goes back to 0
    // before M is pushed, or M would be dropped as a repeat too.
    key.key.repeat = 1;
    Push(key);
    key.key.repeat = 0;
    key.key.keysym.sym = SDLK_m;
    Push(key);
    Push(WindowChange(SDL_WINDOWEVENT_EXPOSED));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    auto events = Drain();
    std::vector<T> types;
    std::vector<std::string> keys;
    for (auto& ev : events) {
        types.push_back(ev.type);
        if (ev.type == T::Key) keys.push_back(ev.key);
    }
    // Ten events were pushed and eight come out: the second reason to pause and the repeated Space
    // are swallowed. The Android back key and Escape both give Back.
    EXPECT_EQ(types, (std::vector<T>{T::Pause, T::Resume, T::Back, T::Back, T::Key, T::Key, T::Exposed, T::Quit}));
    EXPECT_EQ(keys, (std::vector<std::string>{"Space", "M"}));
}

TEST(WindowRenderer, OpenGlOnTheCpuIsNoGpu) {
    struct Case {
        const char* renderer;
        bool cpu;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Google SwiftShader", true},
        {"GDI Generic", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", false},
        {"NVIDIA GeForce GTX 1650/PCIe/SSE2", false},
        {"virgl (Intel(R) Iris(R) Xe Graphics)", false},
        {"", false},
    };
    // The AMD name contains "LLVM" as well, because its driver compiles shaders with it, so that
    // word alone must not count as rendering on the CPU.
    for (const Case& c : cases) EXPECT_EQ(IsSoftwareRasteriser(c.renderer), c.cpu) << c.renderer;
}

TEST(WindowSize, FitsTheDesktopKeepingTheAspect) {
    struct Case {
        int dw, dh, desktopW, desktopH, w, h;
    } cases[] = {
        {640, 1136, 1920, 1040, 527, 936},   // 90 % of the height
        {640, 1136, 2560, 2000, 640, 1136},  // room enough: the device size
        {1136, 640, 1000, 1400, 900, 507},   // landscape on a narrow desktop: 90 % of the width
        {640, 1136, 0, 0, 640, 1136},        // no desktop known
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        // For the first case 90 % of 1040 is 936, a scale of 936 / 1136, which turns the width of
        // 640 into 527. In the second, 90 % of 2000 is more than 1136, and the window stays at the
        // device size instead of growing.
        SdlWindow::FitSize(c.dw, c.dh, c.desktopW, c.desktopH, w, h);
        EXPECT_EQ(w, c.w) << c.desktopW << "x" << c.desktopH;
        EXPECT_EQ(h, c.h) << c.desktopW << "x" << c.desktopH;
    }
}

// What the window keeps of its renderer choice is read back only for the machine it was made on,
// and anything else in its place reads as no answer at all.
TEST(WindowRendererMemory, ReadsBackOnlyAWholeRecordOfItsOwnKey) {
    const std::string key = renderer_memory::GlStackKey("x11");
    const std::string gl = "llvmpipe (LLVM 15.0.6, 256 bits)";
    const std::string record = renderer_memory::Format(key, gl);
    std::string read;
    ASSERT_TRUE(renderer_memory::Parse(record, key, read));
    EXPECT_EQ(read, gl);
    EXPECT_EQ(renderer_memory::GlStackKey("x11"), key) << "the same machine, the same key";

    // A well-formed record under the right key, refused only because it names a GPU: just the
    // answer that OpenGL runs on the CPU is worth keeping.
    const std::string gpu = renderer_memory::Format(key, "NVIDIA GeForce GTX 1650/PCIe/SSE2");
    // The cases start from the good record or its parts where possible, so that one thing is wrong
    // at a time. "another version", for example, replaces the text before the first newline and
    // leaves the key and renderer lines as they were.
    struct Case {
        const char* what;
        std::string text;
    } refused[] = {
        {"empty", ""},
        {"another key", renderer_memory::Format(key + ";DISPLAY=:9", gl)},
        {"made for another video driver", renderer_memory::Format(renderer_memory::GlStackKey("wayland"), gl)},
        {"cut short", record.substr(0, record.size() - 5)},
        {"no last newline", record.substr(0, record.size() - 1)},
        {"a line more", record + "opengl softpipe\n"},
        {"another version", "velmora renderer 2" + record.substr(record.find('\n'))},
        {"a GPU's renderer", gpu},
        {"no renderer", renderer_memory::Format(key, "")},
        {"a control character", record.substr(0, record.size() - 3) + "\x01)\n"},
        {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0", 12)},
    };
    for (const Case& c : refused) {
        read = "untouched";
        EXPECT_FALSE(renderer_memory::Parse(c.text, key, read)) << c.what;
        // A refusal must leave the caller's string alone, not half filled.
        EXPECT_EQ(read, "untouched") << c.what;
    }
    // What comes from outside is written as one line each, so the record keeps its shape.
    const std::string odd = renderer_memory::Format("a\nkey", "llvmpipe\nopengl x");
    // Each newline became a question mark, so the "opengl x" inside the renderer's name could not
    // turn into a line of its own. The key is changed in the same way and is looked up here in its
    // written form.
    EXPECT_TRUE(renderer_memory::Parse(odd, "a?key", read));
    EXPECT_EQ(read, "llvmpipe?opengl x");
}

TEST(WindowRendererMemory, TheKeyFollowsWhatChoosesTheDriver) {
    const char* before = std::getenv("LIBGL_ALWAYS_SOFTWARE");
    // Copied before the variable is changed, since setenv and unsetenv may invalidate the pointer
    // getenv returned. The pointer itself is used later only to tell a variable that was unset
    // from one that was empty.
    const std::string saved = before ? before : "";
    unsetenv("LIBGL_ALWAYS_SOFTWARE");
    const std::string key = renderer_memory::GlStackKey("x11");
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    EXPECT_NE(renderer_memory::GlStackKey("x11"), key);
    if (before) setenv("LIBGL_ALWAYS_SOFTWARE", saved.c_str(), 1);
    else unsetenv("LIBGL_ALWAYS_SOFTWARE");
    EXPECT_EQ(renderer_memory::GlStackKey("x11"), key);
    EXPECT_NE(renderer_memory::GlStackKey("wayland"), key);
}

namespace {
// Sets a variable for a scope and puts back what was there ("unset" included).
struct ScopedEnv {
    std::string name, before;
    bool had = false;
    ScopedEnv(const char* n, const char* value) : name(n) {
        if (const char* v = std::getenv(n)) had = true, before = v;
        if (value) setenv(n, value, 1);
        else unsetenv(n);
    }
    ~ScopedEnv() {
        if (had) setenv(name.c_str(), before.c_str(), 1);
        else unsetenv(name.c_str());
    }
};
}  // namespace

// A GPU is seen in a render node or a vendor's device, or in a variable that names where OpenGL
// comes from; a card node alone (a display without a renderer) is none.
TEST(WindowRendererMemory, AGpuIsSeenInTheDevicesOrTheVariablesThatSendOpenGlElsewhere) {
    ScopedEnv indirect("LIBGL_ALWAYS_INDIRECT", nullptr), library("SDL_OPENGL_LIBRARY", nullptr),
        driver("SDL_VIDEO_GL_DRIVER", nullptr), glx("__GLX_VENDOR_LIBRARY_NAME", nullptr),
        egl("__EGL_VENDOR_LIBRARY_FILENAMES", nullptr);
    struct Case {
        std::vector<const char*> entries;
        bool gpu;
    } cases[] = {
        {{}, false},
        {{"dri/"}, false},
        {{"dri/", "dri/card0", "dri/by-path/"}, false},
        {{"dri/", "dri/card0", "dri/renderD128"}, true},
        {{"nvidia0", "nvidiactl"}, true},
        {{"nvidiactl"}, true},
        {{"mali0"}, true},
        {{"dxg"}, true},
        {{"null", "tty0", "fb0"}, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string dev = ::testing::TempDir() + "velmora_dev_" + std::to_string(::getpid()) + "_" +
                                std::to_string(n++);
        ASSERT_EQ(::mkdir(dev.c_str(), 0700), 0);
        std::vector<std::string> made;
        for (const char* e : c.entries) {
            const std::string path = dev + "/" + e;
            if (path.back() == '/') ::mkdir(path.c_str(), 0700);
            else std::ofstream(path).put('x');
            made.push_back(path);
        }
        EXPECT_EQ(renderer_memory::MayHaveGpu(dev), c.gpu) << (c.entries.empty() ? "nothing" : c.entries.back());
        for (auto p = made.rbegin(); p != made.rend(); ++p) std::remove(p->c_str());
        ::rmdir(dev.c_str());
    }
    const std::string none = ::testing::TempDir() + "velmora_no_dev";
    EXPECT_FALSE(renderer_memory::MayHaveGpu(none));
    for (const char* name : {"LIBGL_ALWAYS_INDIRECT", "SDL_VIDEO_GL_DRIVER", "__GLX_VENDOR_LIBRARY_NAME"}) {
        ScopedEnv set(name, "1");
        EXPECT_TRUE(renderer_memory::MayHaveGpu(none)) << name;
    }
}

namespace {
// A real window on the display (the tests' own offscreen driver put aside), or why there is none.
struct OnDisplay {
    std::string skip;
    std::string savedDriver;
    bool hadDriver = false;
    OnDisplay() {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) skip = "no X display (ctest runs these on an Xvfb of their own when it has one)";
        else if (SDL_WasInit(SDL_INIT_VIDEO)) skip = "SDL's video already runs on another driver in this process";
        if (const char* d = std::getenv("SDL_VIDEODRIVER")) hadDriver = true, savedDriver = d;
        if (skip.empty()) unsetenv("SDL_VIDEODRIVER");
    }
    ~OnDisplay() {
        if (hadDriver) setenv("SDL_VIDEODRIVER", savedDriver.c_str(), 1);
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "");
    }
};

struct Opened {
    std::string choice;
    bool openGlWindow = false;    // the window was made for OpenGL: some OpenGL was loaded for it
    bool textureSurface = false;  // its pixels go to the screen through a renderer's texture
    bool software = false;
};

Opened Open(const std::string& cacheDir) {
    WindowOptions o;
    o.width = 120;
    o.height = 200;
    o.vsync = false;
    o.cacheDir = cacheDir;
    SdlWindow w(o);
    Opened r;
    // EXPECT and a plain return, since the ASSERT macros work only in functions that return void.
    EXPECT_TRUE(w.ok()) << w.error();
    if (!w.ok()) return r;
    r.choice = w.rendererChoice();
    r.openGlWindow = SDL_GetWindowFlags(w.window()) & SDL_WINDOW_OPENGL;
    // SDL keeps its texture of a window's pixels under this name (SDL_video.c).
    r.textureSurface = SDL_GetWindowData(w.window(), "_SDL_WindowTextureData") != nullptr;
    SDL_RendererInfo info;
    r.software = SDL_GetRendererInfo(w.sdlRenderer(), &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
    w.renderer().Render(DrawList{});
    w.Present();
    return r;
}
}  // namespace

// OpenGL asked once: when it runs on the CPU the answer is kept, and the next window goes
// straight to the software renderer without loading OpenGL; a damaged answer is asked again.
TEST(WindowTestOnDisplay, TheAnswerOfOpenGlIsRememberedAndADamagedOneAskedAgain) {
    OnDisplay display;
    if (!display.skip.empty()) GTEST_SKIP() << display.skip;
    // SDL's own GL library named: OpenGL is asked even on a machine without a GPU device.
    ScopedEnv gl("SDL_VIDEO_GL_DRIVER", "libGL.so.1");
    const std::string dir = ::testing::TempDir() + "velmora_renderer_" + std::to_string(::getpid());
    const std::string file = dir + "/" + renderer_memory::kFile;
    std::remove(file.c_str());
    const Opened first = Open(dir);
    if (!sdltest::Exists(file)) {
        EXPECT_EQ(first.choice.find("runs on the CPU"), std::string::npos) << first.choice;
        GTEST_SKIP() << "OpenGL runs on a GPU here (" << first.choice << "): nothing to remember";
    }
    EXPECT_TRUE(first.software);
    EXPECT_NE(first.choice.find("runs on the CPU"), std::string::npos) << first.choice;

    const Opened second = Open(dir);
    EXPECT_EQ(second.choice, first.choice);
    EXPECT_TRUE(second.software);
    EXPECT_FALSE(second.openGlWindow) << "no OpenGL loaded";
    EXPECT_FALSE(second.textureSurface);

    for (const char* damage : {"velmora renderer 1\nkey nothing\nopengl llvmpipe\n", "\xff\xfe garbage", ""}) {
        { std::ofstream(file, std::ios::binary | std::ios::trunc) << damage; }
        const Opened again = Open(dir);
        EXPECT_EQ(again.choice, first.choice);
        EXPECT_TRUE(again.openGlWindow) << "asked OpenGL again";
        const Opened after = Open(dir);
        EXPECT_FALSE(after.openGlWindow) << "and remembered its answer again";
    }
    std::remove(file.c_str());
    ::rmdir(dir.c_str());
}

// SDL_RENDER_DRIVER=software: the window's own pixels, never a GL texture standing in for them.
TEST(WindowTestOnDisplay, TheSoftwareRendererNamedDrawsOnTheWindowsOwnPixels) {
    OnDisplay display;
    if (!display.skip.empty()) GTEST_SKIP() << display.skip;
    // The hint has to be set before the window is made, since that is when the renderer is chosen.
    // The destructor of display overwrites it afterwards.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    const Opened w = Open("");
    EXPECT_EQ(w.choice, "software");
    EXPECT_TRUE(w.software);
    EXPECT_FALSE(w.openGlWindow);
    EXPECT_FALSE(w.textureSurface);
}

// The first window on a machine without a GPU device: the software renderer at once, no OpenGL
// library loaded to ask and nothing to remember. Run in a process of its own (FirstWindowOnXvfb),
// so no other window has loaded OpenGL before it.
TEST(FirstWindowOnDisplay, WithoutAGpuDeviceLoadsNoOpenGl) {
    OnDisplay display;
    if (!display.skip.empty()) GTEST_SKIP() << display.skip;
    if (renderer_memory::MayHaveGpu()) GTEST_SKIP() << "a GPU device here: OpenGL is asked";
    const std::string dir = ::testing::TempDir() + "velmora_first_" + std::to_string(::getpid());
    const Opened w = Open(dir);
    EXPECT_EQ(w.choice, "software (no GPU device here)");
    EXPECT_TRUE(w.software);
    EXPECT_FALSE(w.openGlWindow);
    EXPECT_FALSE(w.textureSurface);
    EXPECT_FALSE(sdltest::Exists(dir + "/" + renderer_memory::kFile));
    std::ifstream maps("/proc/self/maps");
    ASSERT_TRUE(maps) << "no /proc/self/maps";
    for (std::string line; std::getline(maps, line);)
        for (const char* lib : {"libGL.", "libGLX", "libEGL", "libLLVM", "_dri.so", "libgallium"})
            EXPECT_EQ(line.find(lib), std::string::npos) << line;
}
