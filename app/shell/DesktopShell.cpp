// The session on the desktop: the save in SQLite under a lock of its own, the network through
// libcurl, a window of the device's proportions.
#include <chrono>
#include <future>
#include <thread>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "Scripts/Translation.h"
#include "app/shell/Messages.h"
#include "app/shell/Places.h"
#include "app/shell/Shell.h"
#include "platform/Files.h"
#include "platform/Speech.h"
#include "platform/System.h"
#include "platform/curl/CurlHttp.h"
#include "platform/sdl/SdlWindow.h"
#include "platform/sqlite/SqlitePreferenceStore.h"

namespace {
class DesktopSave : public Save {
public:
    DesktopSave(std::unique_ptr<SaveLock> lock, std::string unlocked,
                std::future<std::unique_ptr<SqlitePreferenceStore>> opening)
        : lock_(std::move(lock)), unlocked_(std::move(unlocked)), opening_(std::move(opening)) {}
    PreferenceStore& Open() override {
        if (!store_) store_ = opening_.get();
        return *store_;
    }
    const std::string& problem() const override { return !lock_ ? unlocked_ : store_ ? store_->problem() : none_; }
    // Unlocked, the save is read and never written, like a damaged one.
    bool damaged() const override { return !lock_ || (store_ && store_->damaged()); }
    bool HasPending() const override { return store_ && store_->HasPending(); }

private:
    std::unique_ptr<SaveLock> lock_;  // let go last, after the store has closed the file
    std::string unlocked_;            // why there is no lock
    std::future<std::unique_ptr<SqlitePreferenceStore>> opening_;
    std::unique_ptr<SqlitePreferenceStore> store_;
    std::string none_;
};

class Desktop : public Shell {
public:
    std::unique_ptr<System> NewSystem() const override { return std::make_unique<System>(); }
    std::string SaveDir(AppOptions& opt, System& /*system*/) const override {
        return opt.dataDir.empty() ? places::DefaultDataDir() : opt.dataDir;
    }
    std::unique_ptr<Save> OpenSave(const std::string& dir, std::string& why) const override {
        const std::string file = files::Join(dir, "prefs.db");
        if (std::string bad = SaveLock::PathProblem(file); !bad.empty()) {
            why = "cannot use the save in " + dir + ": " + bad;
            return nullptr;
        }
        // One game per save: a second copy would interleave its spins with ours and lose credits.
        // velmora-prefs reading the save holds the lock for moments: a hold that lasts is a game.
        SaveLock::Result held;
        auto lock = SaveLock::Acquire(dir, held, why);
        for (int i = 0; held == SaveLock::Result::Busy && i < 50 && !quit::Requested(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            lock = SaveLock::Acquire(dir, held, why);
        }
        if (held == SaveLock::Result::Busy) return nullptr;
        // Nothing there can be locked: the save is read, never written (a reader's open, which
        // makes and removes nothing), and the player told so.
        const auto mode = lock ? SqlitePreferenceStore::Mode::ReadWrite : SqlitePreferenceStore::Mode::Shared;
        return std::make_unique<DesktopSave>(std::move(lock), why, std::async(std::launch::async, [file, mode] {
                                                 return std::make_unique<SqlitePreferenceStore>(file, mode);
                                             }));
    }
    void WindowSize(const AppOptions& opt, WindowOptions& wo) const override {
        if (opt.headless) {
            wo.width = opt.screen.width;
            wo.height = opt.screen.height;
        } else {
            SdlWindow::DefaultSize(opt.screen.width, opt.screen.height, wo.width, wo.height);
        }
    }
    std::unique_ptr<Http> NewHttp(const AppOptions& opt) const override {
        auto http = std::make_unique<CurlHttp>(opt.caFile);
        http->HoldLoad(true);  // until the first frame is shown
        return http;
    }
    std::unique_ptr<FrameService> NewSpeech(const AppOptions& opt, AccessibleLayer& layer) const override {
        // Asked for, or a player at a window whose desktop reads the screen aloud; a test or a
        // headless run speaks only when told to.
        if (!opt.speak && (opt.headless || !opt.script.empty())) return nullptr;
        return std::make_unique<Speech>(
            layer, opt.speak ? Speech::When::Always : Speech::When::IfScreenReader, [] { return tr::Lang(); }, Say);
    }
    void Shown(Http& http) const override {
        static_cast<CurlHttp&>(http).HoldLoad(false);
#if defined(__GLIBC__)
        // From here on every block of 128 KiB or more has pages of its own, given back when freed.
        // Left to itself glibc raises that bound after the first such block is freed, and what
        // later large blocks leave in its heaps stays in the process: a downloaded picture and its
        // re-encoding while the banner shows. The start keeps the bound that suits it.
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    }
};
}  // namespace

const Shell& DesktopShell() {
    static const Desktop desktop;
    return desktop;
}
