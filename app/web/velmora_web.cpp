// The game on a browser page: a session of the game whose frames the page calls, and the hooks a
// test on the page drives it through.
#include <sstream>
#include <string>
#include <vector>

#include "app/game/GameClient.h"
#include "app/game/Json.h"
#include "app/shell/App.h"
#include "app/shell/Messages.h"
#include "app/shell/Script.h"
#include "app/shell/Session.h"
#include "platform/Clock.h"
#include "platform/PreferenceStore.h"
#include "platform/scene/SceneObject.h"
#include "platform/sdl/Stage.h"
#include "platform/sim/LocalNotifications.h"
#include "platform/web/WebPage.h"
#include "platform/web/WebStage.h"

namespace {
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
    };
    web::SetHooks(std::move(hooks));
    // The game's clock follows the wall clock, shifted by what a page script moved it.
    web::RunStage(session.stage(), [&session](float dt) {
        if (ManualClock* clock = session.manualClock())
            clock->SetUtc(DateTime::FromUnixSeconds(WallSeconds() + g_clockShift - dt));
    });
}
}  // namespace

int main(int argc, char** argv) {
    return PlayGame(argc, argv, [](Session& session) {
        RunInBrowser(session);
        return 0;
    });
}
