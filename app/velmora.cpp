// The game on the desktop: the options, then the notification tools or a session of the game.
#include "app/shell/App.h"
#include "app/shell/Session.h"

int main(int argc, char** argv) {
    return PlayGame(argc, argv, DesktopShell(), [](Session& session) { return session.Run(); });
}
