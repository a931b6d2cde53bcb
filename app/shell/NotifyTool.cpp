// velmora --notify-due / --notifications: the local notification schedule without the game.
#include <cstdio>
#include <cstdlib>

#include "app/shell/App.h"
#include "app/shell/Assets.h"
#include "app/shell/Messages.h"
#include "app/shell/Places.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/System.h"
#include "platform/sim/LocalNotifications.h"

int RunNotificationTool(const AppOptions& opt) {
    std::string dir = opt.dataDir.empty() ? places::DefaultDataDir() : opt.dataDir;
    std::string why;
    if (!files::EnsureDir(dir, &why)) {
        Say("cannot use data directory " + dir + ": " + why);
        return kExitFailure;
    }
    // The icons come with the game's pictures; without them notifications go out bare.
    std::string noAssets;
    const std::string assets = GameAssetsDir(opt, noAssets);
    SystemClock clock;
    System system;
    system.echo = true;  // problems with the file go to stderr
    LocalNotifications service(dir, &clock,
                               LocalNotifications::DesktopPoster(opt.title, assets.empty()
                                                                                ? std::string()
                                                                                : files::Join(assets, "Images")),
                               &system, Say);
    // A SIGTERM while the schedule's lock was waited for ends the wait, and the run with it.
    if (quit::Requested()) return kExitInterrupted;
    if (opt.notifyDue) {
        int posted = service.DeliverDue(clock.UtcNow());
        LocalNotifications::WaitForPosters(10);
        if (opt.verbose) Say(std::to_string(posted) + " notifications posted");
        if (quit::Requested()) return kExitInterrupted;
        return service.error().empty() ? kExitOk : kExitFailure;
    }
    std::string text = ListSchedule(service.Read(), clock.Zone(), opt.json);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return kExitOk;
}
