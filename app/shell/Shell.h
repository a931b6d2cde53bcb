#pragma once
#include <memory>
#include <string>

#include "app/shell/Options.h"
#include "platform/FrameService.h"

class AccessibleLayer;
class Http;
class PreferenceStore;
class System;
struct WindowOptions;

// The save as a session holds it: the store the game writes, and what the session tells the
// player about it.
class Save {
public:
    virtual ~Save() = default;
    // The store, once open: an opening begun on a thread of its own is waited for here.
    virtual PreferenceStore& Open() = 0;
    // Why the writes are not reaching the save ("" while they are).
    virtual const std::string& problem() const = 0;
    // The save failed its check: it is left as it is and never written.
    virtual bool damaged() const = 0;
    // Writes not in the save yet.
    virtual bool HasPending() const = 0;
};

// Where a session runs: the desktop (app/shell/DesktopShell.cpp) or the browser page
// (app/web/velmora_web.cpp). What differs between them at the start, asked in the start's order
// (Session::Start); everything else is the session's, the same in both.
class Shell {
public:
    virtual ~Shell() = default;
    // The system service (language, cache and links are set by the session, then by SaveDir).
    virtual std::unique_ptr<System> NewSystem() const = 0;
    // The game's clock is its own, stepped by the frames, even unscripted (the page keeps it at
    // the wall clock, where a page script may shift it).
    virtual bool ownClock() const { return false; }
    // Once the assets are found: what the place decides itself (the page its screen, language,
    // links and cache), and the save's folder.
    virtual std::string SaveDir(AppOptions& options, System& system) const = 0;
    // The save in `dir`, its opening begun; null with `why` when the game cannot play on it.
    virtual std::unique_ptr<Save> OpenSave(const std::string& dir, std::string& why) const = 0;
    // The window's size in pixels.
    virtual void WindowSize(const AppOptions& options, WindowOptions& window) const = 0;
    virtual std::unique_ptr<Http> NewHttp(const AppOptions& options) const = 0;
    // The first frame is shown: what waited for it may go on.
    virtual void Shown(Http& /*http*/) const {}
    // What speaks the layer's announcements (the page's live region needs none of this).
    virtual std::unique_ptr<FrameService> NewSpeech(const AppOptions& /*options*/, AccessibleLayer& /*layer*/) const {
        return nullptr;
    }
    // The screen's notch and home bar are emulated, so drawn (a page's are the phone's own).
    virtual bool emulatedEdges() const { return true; }
};

// The desktop's shell; the page's build leaves it out.
const Shell& DesktopShell();
