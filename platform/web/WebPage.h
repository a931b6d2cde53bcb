#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/Platform.h"
#include "platform/System.h"

struct SDL_Surface;

// What the browser page gives the game: its screen, its language, new tabs, and the hooks a
// test on the page drives the game through.
namespace web {
// The page at the device's full pixel resolution, with the browser's safe-area insets.
ScreenInfo PageScreen();
// The page's size in CSS pixels, the size its window is made at.
void PageCssSize(int& width, int& height);
// Where files of the simulated services live: an IndexedDB-backed folder, loaded before main().
const char* DataDir();
// Writes the data folder back to IndexedDB now (one write at a time; another follows when asked
// for meanwhile).
void SyncDataDir();
// Writes back the files in it that changed since the last call (the page notes every write,
// rename and removal under it), in one transaction; called once per frame.
void SyncDataDirIfChanged();

// window.velmoraDump(), velmoraClick(name), velmoraLocate(name) (where an object is on the page,
// in CSS pixels) and velmoraRun(lines) answer through these; the page itself asks whether the
// game is at rest, to have everything written (it is going away), and to give the save up to
// another tab.
struct Hooks {
    std::function<std::string()> dump;
    std::function<bool(const std::string& name, std::string& why)> click;
    std::function<bool(const std::string& name, float& px, float& py)> locate;  // device pixels
    // Script lines in, {"dumps": [...]} or {"error": "..."} out.
    std::function<std::string(const std::string& lines)> run;
    std::function<bool()> idle;
    std::function<void()> flush;
    // Stops the game for good on this page after writing everything; the page then lets the
    // save's lock go.
    std::function<void()> release;
};
void SetHooks(Hooks hooks);

// The browser calls `frame` for ever: as soon as it is free until FramesOnVsync, then once per
// animation frame; this never returns.
[[noreturn]] void RunForever(std::function<void()> frame);
// From the next call on, `frame` runs once per animation frame.
void FramesOnVsync();

// Whether an asset file is one of those the page fetches after its first frame and has not put in
// place yet (files::SetArriving).
bool Arriving(const std::string& file);

// The pixels of a picture file the browser decoded for the page, taken (once) as an RGBA32
// surface; null when it has none (SdlResources::SetPictureSource).
SDL_Surface* TakePicture(const std::string& file);

// The browser's language as a locale name ("de_DE"): the one the page speaks.
std::string PageLocale();

// Numbers in the browser's format for a BCP 47 tag ("de-CH"), in Latin digits; none when the
// browser has no format for it.
std::function<std::string(int64_t)> PageNumbers(const std::string& tag);

class WebSystem : public System {
public:
protected:
    // A new tab for https and http links (a store link becomes the store's web page).
    void Launch(const std::string& target) override;
};
}  // namespace web
