#include "platform/sdl/Stage.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/Files.h"
#include "platform/Frame.h"
#include "platform/Input.h"
#include "platform/System.h"
#include "platform/scene/Graphics.h"
#include "platform/scene/SceneObject.h"
#include "platform/sdl/SdlWindow.h"

Stage::Stage(Platform& platform, SdlWindow& window, const Settings& settings, Hooks hooks)
    : platform_(platform), window_(window), settings_(settings), hooks_(std::move(hooks)) {}

View Stage::FitView() const {
    View v = window_.MakeView(platform_.viewHalfHeight);
    const float devW = static_cast<float>(settings_.screen.width), devH = static_cast<float>(settings_.screen.height);
    const float outAspect = static_cast<float>(v.pixelWidth) / static_cast<float>(v.pixelHeight);
    if (outAspect < devW / devH) v.halfHeight = platform_.viewHalfHeight * (devW / devH) / outAspect;
    return v;
}

void Stage::ApplyView() {
    list_.view = FitView();
    viewDirty_ = false;
}

void Stage::Draw(bool force) {
    if (viewDirty_) {
        ApplyView();
        force = true;
    }
    const uint64_t version = platform_.scene->version();
    if (!force && !held_ && version == drawnVersion_) return;
    BuildDrawList(*platform_.scene, list_);
    AddScreenEdges();
    // A picture or font still on its way: the screen keeps the last frame until it is here, so
    // nothing shows without it (a popup opened meanwhile comes up whole).
    held_ = std::any_of(list_.cmds.begin(), list_.cmds.end(), [](const DrawCmd& c) {
        return (c.sprite && c.sprite->Pending()) || (c.text && c.text->font() && files::Arriving(c.text->font()->path));
    });
    if (held_) return;
    window_.renderer().Render(list_);
    // A headless frame is only read back, but drawn all the same: SDL keeps the drawing queued
    // until something needs the pixels.
    if (settings_.headless) SDL_RenderFlush(window_.sdlRenderer());
    else window_.Present();
    drawnVersion_ = version;
    if (++drawn_ == 1 && hooks_.firstDrawn) hooks_.firstDrawn();
}

void Stage::AddScreenEdges() {
    const ScreenInfo& sc = settings_.screen;
    if (sc.width <= 0 || sc.height <= 0 || list_.cmds.empty()) return;
    const View& v = list_.view;
    const float ppu = v.PixelsPerUnit();
    const float halfH = platform_.viewHalfHeight;
    const float unit = 2 * halfH / static_cast<float>(sc.height);  // canvas units a device pixel
    const float halfW = halfH * static_cast<float>(sc.width) / static_cast<float>(sc.height);
    const float viewHalfW = v.pixelWidth / ppu / 2, viewHalfH = v.pixelHeight / ppu / 2;

    // A window of another shape than the device shows bars beside the screen: the picture at the
    // bottom of the scene, when it is a tiled one covering the screen, goes on into them, its
    // tiles in step with the screen's.
    const DrawCmd& first = list_.cmds.front();
    if ((viewHalfW > halfW + 0.5f / ppu || viewHalfH > halfH + 0.5f / ppu) && first.kind == DrawCmd::Kind::Tiled &&
        first.sprite && first.sprite->width > 0 && first.sprite->height > 0 && first.rect.w >= 2 * halfW - 1 &&
        first.rect.h >= 2 * halfH - 1) {
        DrawCmd wide = first;
        const float tw = first.sprite->width * std::fabs(first.scale.x),
                    th = first.sprite->height * std::fabs(first.scale.y);
        const float left = first.rect.cx - first.rect.w / 2, bottom = first.rect.cy - first.rect.h / 2;
        const float newLeft = left - std::ceil(std::max(0.0f, left + viewHalfW) / tw) * tw;
        const float newBottom = bottom - std::ceil(std::max(0.0f, bottom + viewHalfH) / th) * th;
        const float right = std::max(viewHalfW, first.rect.cx + first.rect.w / 2);
        const float top = std::max(viewHalfH, first.rect.cy + first.rect.h / 2);
        wide.rect = {(newLeft + right) / 2, (newBottom + top) / 2, right - newLeft, top - newBottom};
        list_.cmds.insert(list_.cmds.begin(), wide);
    }

    // What the safe area keeps clear of, dimmed: the notch at the top, the home bar at the bottom.
    // A real phone has its own.
    if (!settings_.emulatedEdges) return;
    const float topInset = static_cast<float>(sc.height) - (sc.safeY + sc.safeHeight), bottomInset = sc.safeY;
    DrawCmd cmd;
    cmd.kind = DrawCmd::Kind::Rect;
    if (topInset >= 8) {
        const float h = topInset * 0.68f * unit, w = static_cast<float>(sc.width) * 0.56f * unit;
        cmd.rect = {0, halfH - h / 2, w, h};
        cmd.color = Color(0, 0, 0, 0.55f);
        list_.cmds.push_back(cmd);
    }
    if (bottomInset >= 8) {
        const float h = std::max(2.0f, bottomInset * 0.15f) * unit, w = static_cast<float>(sc.width) * 0.36f * unit;
        cmd.rect = {0, -halfH + bottomInset * 0.4f * unit, w, h};
        cmd.color = Color(1, 1, 1, 0.35f);
        list_.cmds.push_back(cmd);
    }
}

void Stage::Take(const WindowEvent& e) {
    using T = WindowEvent::Type;
    Input* input = platform_.input;
    switch (e.type) {
        case T::PointerDown:
        case T::PointerUp: {
            if (!input) break;
            // Of the view the pixels are of: a resize just taken is the next frame's to draw in full.
            const View v = viewDirty_ ? FitView() : list_.view;
            input->Pointer(e.type == T::PointerDown, v.ToCanvasX(e.x), v.ToCanvasY(e.y));
            break;
        }
        case T::Key:
            if (input) input->Key(e.key);
            break;
        case T::Back:
            if (input) input->Back();
            break;
        case T::Pause: Pause(true); break;
        case T::Resume:
            Pause(false);
            viewDirty_ = true;
            break;
        case T::Resized: viewDirty_ = true; break;
        case T::Exposed: exposed_ = true; break;
        case T::Quit: quit_ = true; break;
        default: break;
    }
}

void Stage::PixelOf(const SceneObject* o, float& px, float& py) {
    if (viewDirty_) ApplyView();
    const Vec3 w = o->WorldPosition();
    px = list_.view.ToPixelX(w.x);
    py = list_.view.ToPixelY(w.y);
}

const View& Stage::CurrentView() {
    if (viewDirty_) ApplyView();
    return list_.view;
}

void Stage::Pause(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    if (hooks_.pause) hooks_.pause(paused);
}

bool Stage::Screenshot(const std::string& path, std::string& why) {
    Draw(true);
    if (!window_.renderer().SaveScreenshot(path)) {
        why = SDL_GetError();
        return false;
    }
    return true;
}

void Stage::Frame(float dt) {
    if (times_.count == 1 && !secondStarted_) {
        secondStarted_ = true;
        if (hooks_.secondFrame) hooks_.secondFrame();
    }
    const auto start = std::chrono::steady_clock::now();
    // The frame's changes are committed once it is drawn: the picture waits for no disk, and
    // nothing comes in between (input is read before the next frame).
    StepFrame(platform_, dt, false);
    if (hooks_.afterUpdate) hooks_.afterUpdate();
    // Nobody looks at a headless screen: it is drawn for the first frame and for screenshots.
    if (!settings_.headless || settings_.drawEveryFrame || drawn_ == 0) {
        Draw(exposed_);
        exposed_ = false;
    }
    if (hooks_.afterDraw) hooks_.afterDraw();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (times_.count++ == 0) {
        times_.firstMs = ms;
    } else {
        times_.sumMs += ms;
        times_.maxMs = std::max(times_.maxMs, ms);
        if (ms > 1000.0 / 60) ++times_.slow;
    }
}

bool Stage::KeepRunning() {
    WindowEvent e;
    while (window_.Poll(e))
        if (e.type == WindowEvent::Type::Quit) quit_ = true;
    if (quit::Requested()) quit_ = true;
    return !quit_;
}

void Stage::Run(int frames, bool flatOut) {
    using clock = std::chrono::steady_clock;
    auto last = clock::now();
    int count = 0;
    while (!quit_) {
        WindowEvent e;
        while (window_.Poll(e)) {
            Take(e);
            if (e.type == WindowEvent::Type::Resume) last = clock::now();
        }
        if (quit_ || quit::Requested()) break;
        if (paused_) {
            SDL_WaitEventTimeout(nullptr, 100);
            continue;
        }
        auto now = clock::now();
        float dt = flatOut ? kStep : std::chrono::duration<float>(now - last).count();
        if (dt > 0.1f) dt = 0.1f;  // after a stall, never a giant leap
        last = now;
        Frame(dt);
        ++count;
        if (frames > 0 && count >= frames) break;
        if (!flatOut) {
            // Pace to the target rate: presenting only on change means vsync cannot do it.
            auto next = now + std::chrono::microseconds(
                                  1'000'000 / (platform_.targetFrameRate > 0 ? platform_.targetFrameRate : 60));
            std::this_thread::sleep_until(next);
        }
    }
}
