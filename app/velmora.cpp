// The game on the desktop: the options, then the notification tools or a session of the game.
#include <string>
#include <vector>

#include "app/game/GameClient.h"
#include "app/shell/App.h"
#include "app/shell/Messages.h"
#include "app/shell/Session.h"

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
    return session.Run();
}
