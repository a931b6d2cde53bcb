#include "platform/sdl/SdlWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

SdlWindow::SdlWindow(const WindowOptions& o) : headless_(o.headless) {
    if (o.headless) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        // Keep the offscreen window's pixels in plain memory rather than a GL texture.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");  // a mouse is a mouse; touches come as fingers
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error_ = std::string("SDL video: ") + SDL_GetError();
        return;
    }
    videoInit_ = true;
    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (o.headless) flags |= SDL_WINDOW_HIDDEN;
    window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height, flags);
    if (!window_) {
        error_ = std::string("SDL window: ") + SDL_GetError();
        return;
    }
    if (!o.headless) {
        Uint32 rflags = SDL_RENDERER_ACCELERATED | (o.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
        renderer_ = SDL_CreateRenderer(window_, -1, rflags);
    }
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        error_ = std::string("SDL renderer: ") + SDL_GetError();
        return;
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    canvas_ = std::make_unique<SdlRenderer>(renderer_);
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
    if (renderer_) SDL_RenderPresent(renderer_);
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
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    OutputSize(ow, oh);
                    e.type = T::Resized;
                    e.width = ow;
                    e.height = oh;
                    return true;
                default: return false;
            }
        case SDL_KEYDOWN:
            if (ev.key.repeat || (ev.key.keysym.sym != SDLK_AC_BACK && ev.key.keysym.sym != SDLK_ESCAPE)) return false;
            e.type = T::Back;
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
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
    SDL_Rect usable{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) FitSize(deviceW, deviceH, usable.w, usable.h, w, h);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
