// The game on a browser page: its shell (what the page does at the start where the desktop does
// otherwise), a session of the game whose frames the page calls, and the hooks a test on the page
// drives it through.
#include <emscripten.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "Scripts/Translation.h"
#include "app/game/GameClient.h"
#include "app/game/GameNumbers.h"
#include "app/game/Json.h"
#include "app/shell/App.h"
#include "app/shell/Messages.h"
#include "app/shell/Script.h"
#include "app/shell/Session.h"
#include "app/shell/Shell.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/FrameService.h"
#include "platform/PreferenceStore.h"
#include "platform/scene/SceneObject.h"
#include "platform/sdl/SdlResources.h"
#include "platform/sdl/SdlWindow.h"
#include "platform/sdl/Stage.h"
#include "platform/sim/LocalNotifications.h"
#include "platform/web/FetchHttp.h"
#include "platform/web/WebAccessible.h"
#include "platform/web/WebPage.h"
#include "platform/web/WebPreferenceStore.h"
#include "platform/web/WebStage.h"

namespace {
// The save in the browser's storage; one tab plays on it at a time (web/shell.html holds the lock).
class PageSave : public Save {
public:
    PreferenceStore& Open() override { return store_; }
    const std::string& problem() const override { return store_.problem(); }
    bool damaged() const override { return store_.damaged(); }
    bool HasPending() const override { return store_.HasPending(); }

private:
    WebPreferenceStore store_;
};

class Page : public Shell {
public:
    std::unique_ptr<System> NewSystem() const override { return std::make_unique<web::WebSystem>(); }
    // The page keeps its clock at the wall clock; a page script may shift it.
    bool ownClock() const override { return true; }
    // The page: its own screen, language and links, its storage for the save.
    std::string SaveDir(AppOptions& opt, System& system) const override {
        const std::string locale = web::PageLocale();
        system.language = LanguageOfLocale(locale);
        // The numbers' region too comes from the language the page chose (app/game/GameClient.cpp).
        setenv("LC_NUMERIC", (locale + ".UTF-8").c_str(), 1);
        system.launch = true;
        system.cacheDir = std::string(web::DataDir()) + "/cache";
        opt.screen = web::PageScreen();
        opt.headless = false;
        return opt.dataDir.empty() ? std::string(web::DataDir()) : opt.dataDir;
    }
    std::unique_ptr<Save> OpenSave(const std::string& /*dir*/, std::string& /*why*/) const override {
        return std::make_unique<PageSave>();
    }
    // The canvas backs it at the device's full resolution.
    // The browser shows the page's own icons, not a window's.
    void WindowSize(const AppOptions& /*opt*/, WindowOptions& wo) const override {
        web::PageCssSize(wo.width, wo.height);
        wo.iconFile.clear();
    }
    // The browser checks the certificates.
    std::unique_ptr<Http> NewHttp(const AppOptions& /*opt*/) const override { return std::make_unique<FetchHttp>(); }
    // The page's insets are the phone's own notch and home bar.
    bool emulatedEdges() const override { return false; }
};

// How far a page script moved the game's clock from the wall clock, in seconds.
double g_clockShift = 0;

double WallSeconds() { return SystemClock().UtcNow().ToUnixSeconds(); }

// Everything this page holds goes to storage: the save, the notification schedule, the folder.
void WriteEverything(Session& session) {
    if (PreferenceStore* prefs = session.platform().prefs) prefs->Flush();
    if (auto* n = dynamic_cast<LocalNotifications*>(session.platform().notifications)) n->Flush();
    web::SyncDataDirIfChanged();
}

std::string RunLines(Session& session, const std::string& lines) {
    if (web::FramesRun() == 0) return "{\"error\": \"the game has not started yet\"}";
    std::istringstream in(lines);
    std::vector<std::string> dumps;
    std::string error;
    const int rc = RunScriptLines(session, in, "velmoraRun", &dumps, &error);
    if (ManualClock* clock = session.manualClock()) g_clockShift = clock->UtcNow().ToUnixSeconds() - WallSeconds();
    WriteEverything(session);
    if (rc != kExitOk) return "{\"error\": " + json::String(error.empty() ? "failed" : error) + "}";
    std::string out = "{\"dumps\": [";
    for (size_t i = 0; i < dumps.size(); ++i) out += (i ? ", " : "") + dumps[i];
    return out + "]}";
}

// The live region is given the layer's announcements at the start of every frame, a script's
// frames (the page's hook) included, as the desktop's speech is.
struct LiveRegion : FrameService {
    explicit LiveRegion(AccessibleLayer& l) : layer(l) {}
    void Pump() override { web::SayAnnouncements(layer); }
    AccessibleLayer& layer;
};

[[noreturn]] void RunInBrowser(Session& session) {
    web::Hooks hooks;
    // Nothing until the first frame has read the save: never a state the save does not hold.
    hooks.dump = [&session] { return web::FramesRun() == 0 ? std::string("null") : session.DumpJson(); };
    hooks.click = [&session](const std::string& name, std::string& why) { return session.Click(name, why); };
    hooks.locate = [&session](const std::string& name, float& px, float& py) {
        SceneObject* o = session.scene().Find(name);
        if (!o || !o->ShownInTree()) return false;
        session.stage().PixelOf(o, px, py);
        return true;
    };
    hooks.run = [&session](const std::string& lines) { return RunLines(session, lines); };
    hooks.idle = [&session] { return session.Idle(); };
    hooks.flush = [&session] { WriteEverything(session); };
    hooks.release = [&session] {
        // A spin under way comes to rest first, so none is cut short.
        std::istringstream rest("idle 30");
        RunScriptLines(session, rest, "handing over");
        session.Pause(true);
        WriteEverything(session);
        web::StopStage();
        // No frame follows to read it out: said at once, as the page shows its notice.
        if (AccessibleLayer* layer = session.platform().accessible) {
            layer->Announce(Tr("The game went on in another tab."));
            web::SayAnnouncements(*layer);
        }
    };
    web::SetHooks(std::move(hooks));
    // What a screen reader finds on the page: the scene's layer as elements over the canvas.
    AccessibleLayer& layer = *session.platform().accessible;
    static LiveRegion live(layer);
    session.platform().services.push_back(&live);
    session.platform().keyFocus = nullptr;  // the page's own elements take Tab and the arrows
    web::LabelCanvas(Tr("Velmora slot machine"));
    session.platform().reducedMotion = web::PrefersReducedMotion();
    // The game's clock follows the wall clock, shifted by what a page script moved it.
    web::RunStage(session.stage(), [&session, &layer](float dt) {
        if (ManualClock* clock = session.manualClock())
            clock->SetUtc(DateTime::FromUnixSeconds(WallSeconds() + g_clockShift - dt));
        web::ShowAccessible(layer, session.stage().CurrentView(), [&session](const AccessibleNode& n) {
            std::string why;
            if (n.object && n.object->ShownInTree() && n.pressable) session.Click(n.object, why);
        });
    });
}
}  // namespace

// A number as the page writes it for a locale tag (the tests hold it to the same table as ICU's).
extern "C" EMSCRIPTEN_KEEPALIVE const char* velmora_number(const char* tag, const char* digits) {
    static std::string shown;
    const auto format = LocaleNumbers(tag);
    const int64_t value = std::strtoll(digits, nullptr, 10);
    shown = format ? format(value) : std::to_string(value);
    return shown.c_str();
}

int main(int argc, char** argv) {
    static const Page page;
    files::SetArriving(web::Arriving);                 // what the page fetches after its first frame
    SdlResources::SetPictureSource(web::TakePicture);  // decoded by the browser
    return PlayGame(argc, argv, page, [](Session& session) {
        RunInBrowser(session);
        return 0;
    });
}
