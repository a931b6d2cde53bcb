#pragma once
#include <optional>
#include <string>
#include <vector>

#include "app/shell/Options.h"

class Session;
class Shell;

// What the game's two shells (the desktop program, app/velmora.cpp, and the browser page,
// app/web/velmora_web.cpp) share before their session starts.

// The options of a run: the settings file's, then the command line's `args`. Empty when the run
// ends here (--help, --version, wrong usage; said on stdout or stderr), `exitCode` then set.
std::optional<AppOptions> ReadOptions(const std::vector<std::string>& args, int& exitCode);

// The whole process reads its local time in `zone` ("" : the system's; checked when parsed).
void UseTimeZone(const std::string& zone);

// The notification tools (--notify-due, --notifications): work on the schedule in the data
// directory without starting the game; returns the process exit code.
int RunNotificationTool(const AppOptions& options);

// The game's program as both shells run it: the options, then the notification tools or a session
// of the game where `shell` says, which `play` plays (the desktop's loop, or the page's); the
// process exit code.
int PlayGame(int argc, char** argv, const Shell& shell, int (*play)(Session& session));
