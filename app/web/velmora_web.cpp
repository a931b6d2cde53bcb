// The game on a browser page: a session of the game whose frames the page calls, and the hooks a
// test on the page drives it through.
#include <string>
#include <vector>

#include "app/game/GameClient.h"
#include "app/shell/App.h"
#include "app/shell/Messages.h"
#include "app/shell/Session.h"
#include "platform/scene/SceneObject.h"
#include "platform/sdl/Stage.h"
#include "platform/web/WebPage.h"
#include "platform/web/WebStage.h"

namespace {
[[noreturn]] void RunInBrowser(Session& session) {
    web::Hooks hooks;
    hooks.dump = [&session] { return session.DumpJson(); };
    hooks.click = [&session](const std::string& name, std::string& why) { return session.Click(name, why); };
    hooks.locate = [&session](const std::string& name, float& px, float& py) {
        SceneObject* o = session.scene().Find(name);
        if (!o || !o->ShownInTree()) return false;
        session.stage().PixelOf(o, px, py);
        return true;
    };
    web::SetHooks(std::move(hooks));
    web::RunStage(session.stage());
}
}  // namespace

int main(int argc, char** argv) {
    int rc = kExitOk;
    auto options = ReadOptions(std::vector<std::string>(argv + 1, argv + argc), rc);
    if (!options) return rc;
    UseTimeZone(options->tz);
    if (options->notifyDue || options->listNotifications) return RunNotificationTool(*options);
    GameClient game;
    Session session(*options, game);
    if (!session.ok()) {
        Say(session.error());
        return kExitFailure;
    }
    RunInBrowser(session);
}
