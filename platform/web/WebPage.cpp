// This file holds JavaScript inside EM_JS/EM_ASM, which the formatter would break.
// clang-format off
#include "platform/web/WebPage.h"

#include <SDL.h>
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

namespace {
web::Hooks g_hooks;
std::function<void()> g_frame;
// Keeps the text behind the pointers that dump, click and run return. The next of these calls
// overwrites it, so the page copies it out at once with UTF8ToString.
std::string g_reply;

void FrameThunk() { g_frame(); }
}  // namespace

// Sizes are in device pixels. 0 and 1 are width and height, 2 to 5 the paddings of the "safe"
// element as top, right, bottom, left, and 6 is the pixel ratio times 1000, since the result is an
// int. A padding of "44px" at ratio 3 gives 132.
EM_JS(int, velmora_page_metric, (int which), {
    const dpr = window.devicePixelRatio || 1;
    if (which == 0) return Math.round(window.innerWidth * dpr);
    if (which == 1) return Math.round(window.innerHeight * dpr);
    if (which == 6) return Math.round(dpr * 1000);
    const s = window.getComputedStyle(document.getElementById("safe"));
    const v = [s.paddingTop, s.paddingRight, s.paddingBottom, s.paddingLeft][which - 2];
    return Math.round((parseFloat(v) || 0) * dpr);
});

// The locale of the language the page chose (web/shell.html), else the browser's first.
EM_JS(char*, velmora_page_language, (), {
    const lang = Module.velmoraLocale || (navigator.language || "en").replace(/-/g, "_");
    const len = lengthBytesUTF8(lang) + 1;
    const p = _malloc(len);
    stringToUTF8(lang, p, len);
    return p;
});

// The browser's own number formats (the page has no ICU of its own), always in Latin digits; a
// format is made once per tag and named by its place in the list.
EM_JS(int, velmora_page_number_format, (const char* tag), {
    try {
        let t = UTF8ToString(tag);
        if (!/-nu-/.test(t)) t += /-u-/.test(t) ? "-nu-latn" : "-u-nu-latn";
        const f = new Intl.NumberFormat(t, { numberingSystem: "latn", maximumFractionDigits: 0 });
        const all = Module.velmoraNumbers = Module.velmoraNumbers || [];
        all.push(f);
        return all.length;
    } catch (e) {
        return 0;
    }
});

// Digits in, as the format writes them out (a BigInt keeps every digit of a 64-bit value).
EM_JS(char*, velmora_page_number, (int format, const char* digits), {
    const d = UTF8ToString(digits);
    const s = Module.velmoraNumbers[format - 1].format(typeof BigInt === "function" ? BigInt(d) : Number(d));
    const len = lengthBytesUTF8(s) + 1;
    const p = _malloc(len);
    stringToUTF8(s, p, len);
    return p;
});

EM_JS(void, velmora_page_open, (const char* uri), {
    window.open(UTF8ToString(uri), "_blank", "noopener");
});

EM_JS(int, velmora_page_arriving, (const char* file), {
    return Module.velmoraArriving && Module.velmoraArriving(UTF8ToString(file)) ? 1 : 0;
});

// The page's decoded pictures (web/shell.html): the size, then the pixels copied in and let go.
EM_JS(int, velmora_page_picture_size, (const char* file, int* size), {
    const p = Module.velmoraPictures && Module.velmoraPictures.get(UTF8ToString(file));
    if (!p) return 0;
    HEAP32[size >> 2] = p.w;
    HEAP32[(size >> 2) + 1] = p.h;
    return 1;
});

EM_JS(void, velmora_page_picture_take, (const char* file, uint8_t* into), {
    const name = UTF8ToString(file);
    HEAPU8.set(Module.velmoraPictures.get(name).px, into);
    Module.velmoraPictures.delete(name);
});

// The page (web/shell.html) keeps the one write-back in flight and notes changes to the folder.
EM_JS(void, velmora_page_sync, (), { Module.velmoraSyncData(); });

EM_JS(void, velmora_page_sync_changed, (), { Module.velmoraWriteChanged(); });

EM_JS(void, velmora_page_hooks, (), {
    if (performance.mark) performance.mark("velmora-started");
    window.velmoraDump = function () { return JSON.parse(UTF8ToString(_velmora_dump())); };
    window.velmoraClick = function (name) {
        const len = lengthBytesUTF8(name) + 1;
        const p = _malloc(len);
        stringToUTF8(name, p, len);
        const r = UTF8ToString(_velmora_click(p));
        _free(p);
        return r === "" ? true : r;
    };
    window.velmoraRun = function (lines) {
        const text = Array.isArray(lines) ? lines.join("\n") : String(lines);
        const len = lengthBytesUTF8(text) + 1;
        const p = _malloc(len);
        stringToUTF8(text, p, len);
        const r = JSON.parse(UTF8ToString(_velmora_run(p)));
        _free(p);
        // A reply with an "error" field becomes a rejected promise, so a script that awaits the
        // run sees it as an exception.
        return r.error !== undefined ? Promise.reject(new Error(r.error)) : Promise.resolve(r.dumps);
    };
    window.velmoraLocate = function (name) {
        const len = lengthBytesUTF8(name) + 1;
        // One block holds two floats, 8 bytes, and then the name. The floats come first so that
        // they are aligned for HEAPF32, whose index is the byte address divided by 4.
        const p = _malloc(len + 8);
        stringToUTF8(name, p + 8, len);
        const found = _velmora_locate(p + 8, p);
        const dpr = window.devicePixelRatio || 1;
        const r = found ? { x: HEAPF32[p >> 2] / dpr, y: HEAPF32[(p >> 2) + 1] / dpr } : null;
        _free(p);
        return r;
    };
});

extern "C" {
EMSCRIPTEN_KEEPALIVE const char* velmora_dump() {
    g_reply = g_hooks.dump ? g_hooks.dump() : std::string("null");  // not started yet
    return g_reply.c_str();
}
// "" when pressed, else why not.
EMSCRIPTEN_KEEPALIVE const char* velmora_click(const char* name) {
    g_reply.clear();
    // The hook writes its reason straight into g_reply; "not ready" stands in when there is no
    // hook or it fails without a reason.
    if (!g_hooks.click || !g_hooks.click(name ? name : "", g_reply)) {
        if (g_reply.empty()) g_reply = "not ready";
    }
    return g_reply.c_str();
}
// Device pixels from the top left, or false when the object is not on screen.
EMSCRIPTEN_KEEPALIVE int velmora_locate(const char* name, float* xy) {
    return g_hooks.locate && g_hooks.locate(name ? name : "", xy[0], xy[1]) ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE const char* velmora_run(const char* lines) {
    g_reply = g_hooks.run ? g_hooks.run(lines ? lines : "") : std::string("{\"error\": \"not ready\"}");
    return g_reply.c_str();
}
// With no hook set the answer is 1, so a page waiting for idle is not held up.
EMSCRIPTEN_KEEPALIVE int velmora_idle() { return !g_hooks.idle || g_hooks.idle() ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE void velmora_flush() {
    if (g_hooks.flush) g_hooks.flush();
}
EMSCRIPTEN_KEEPALIVE void velmora_release() {
    if (g_hooks.release) g_hooks.release();
}
}

namespace web {
// Page insets count from the top and ScreenInfo from the bottom. A 1170 by 2532 page at ratio 3
// with insets of 141 above and 102 below gets safeY 102, safeHeight 2289 and dpi 480.
ScreenInfo PageScreen() {
    ScreenInfo s;
    s.width = std::max(1, velmora_page_metric(0));
    s.height = std::max(1, velmora_page_metric(1));
    const int top = velmora_page_metric(2), right = velmora_page_metric(3), bottom = velmora_page_metric(4),
              left = velmora_page_metric(5);
    s.safeX = static_cast<float>(left);
    s.safeY = static_cast<float>(bottom);  // origin bottom left
    s.safeWidth = static_cast<float>(std::max(1, s.width - left - right));
    s.safeHeight = static_cast<float>(std::max(1, s.height - top - bottom));
    // A CSS pixel is about 1/160 inch on phones.
    s.dpi = 160.0f * static_cast<float>(velmora_page_metric(6)) / 1000.0f;
    return s;
}

void PageCssSize(int& width, int& height) {
    const float ratio = static_cast<float>(velmora_page_metric(6)) / 1000.0f;
    // Adding 0.5 before the cast rounds to the nearest pixel: 1170 at ratio 3 gives 390.
    width = std::max(1, static_cast<int>(static_cast<float>(velmora_page_metric(0)) / ratio + 0.5f));
    height = std::max(1, static_cast<int>(static_cast<float>(velmora_page_metric(1)) / ratio + 0.5f));
}

const char* DataDir() { return "/data"; }

void SyncDataDir() { velmora_page_sync(); }

bool Arriving(const std::string& file) { return velmora_page_arriving(file.c_str()) != 0; }

SDL_Surface* TakePicture(const std::string& file) {
    int size[2] = {0, 0};
    if (!velmora_page_picture_size(file.c_str(), size) || size[0] <= 0 || size[1] <= 0) return nullptr;
    // Pixels the page fills at once: not cleared first, as a new surface's are (the first screen's
    // are megabytes). The surface owns them, as SDL_image's own loaders leave theirs.
    const size_t bytes = 4 * static_cast<size_t>(size[0]) * static_cast<size_t>(size[1]);
    void* pixels = SDL_malloc(bytes);
    if (!pixels) return nullptr;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(pixels, size[0], size[1], 32, 4 * size[0], SDL_PIXELFORMAT_RGBA32);
    if (!s) {
        SDL_free(pixels);
        return nullptr;
    }
    s->flags &= ~SDL_PREALLOC;  // SDL_FreeSurface frees them
    velmora_page_picture_take(file.c_str(), static_cast<uint8_t*>(pixels));
    return s;
}

void SyncDataDirIfChanged() { velmora_page_sync_changed(); }

void SetHooks(Hooks hooks) {
    g_hooks = std::move(hooks);
    velmora_page_hooks();
}

void RunForever(std::function<void()> frame) {
    g_frame = std::move(frame);
    // A timer's turn, not the next animation frame: the first frame is drawn the moment its
    // pictures are in, not up to a display refresh later (1000 a second: no wait between).
    emscripten_set_main_loop(FrameThunk, 1000, 1);
    std::abort();  // not reached: the browser owns the loop now
}

std::string PageLocale() {
    char* p = velmora_page_language();
    std::string locale = p ? p : "en";
    std::free(p);
    return locale;
}

std::function<std::string(int64_t)> PageNumbers(const std::string& tag) {
    const int format = velmora_page_number_format(tag.c_str());
    if (format == 0) return {};
    return [format](int64_t value) {
        char* p = velmora_page_number(format, std::to_string(value).c_str());
        std::string out = p ? p : std::to_string(value);
        std::free(p);
        return out;
    };
}

void FramesOnVsync() { emscripten_set_main_loop_timing(EM_TIMING_RAF, 1); }

void WebSystem::Launch(const std::string& target) { velmora_page_open(target.c_str()); }
}  // namespace web
// clang-format on
