/*
 * Plays a scripted session one line at a time. RunScript loads the file, runs a start-up frame,
 * passes the text to RunScriptLines and takes the final screenshot if the lines went well.
 * RunScriptLines acts on the session directly, steps frames of a fixed length, or passes a command
 * it does not know to the session's client. The first failing line ends the run, and so does a
 * request to quit the program, each with its own exit code. Callers of RunScriptLines need a
 * session that has already started.
 */
#include "app/shell/Script.h"

#include <chrono>
#include <sstream>
#include <thread>

#include "app/shell/Messages.h"
#include "app/shell/ScriptLine.h"
#include "app/shell/Session.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Http.h"
#include "platform/Picture.h"
#include "platform/sdl/Stage.h"

namespace {
constexpr float kStep = Stage::kStep;
constexpr size_t kMaxScriptBytes = 16u << 20;

// One scripted frame; with --real-time it also waits out the rest of the frame's time.
void ScriptFrame(Session& s) {
    if (!s.options().realTime) {
        s.Frame(kStep);
        return;
    }
    // The deadline is set before the frame, so the frame's own work counts towards its 16,666
    // microseconds. A frame that overruns is not followed by a sleep, and the lost time is not
    // caught up.
    const auto next = std::chrono::steady_clock::now() + std::chrono::microseconds(1'000'000 / 60);
    s.Frame(kStep);
    std::this_thread::sleep_until(next);
}
}  // namespace

int RunScript(Session& s) {
    const std::string& script = s.options().script;
    // Read whole first, bounded and never waited on: /dev/zero or a FIFO is refused, not played.
    std::string text, why;
    if (files::Read(script, text, kMaxScriptBytes, &why, files::Links::Follow) != files::ReadResult::Ok) {
        // A missing file can leave the reason empty, hence the fallback text. A script that cannot
        // be read counts as a usage error, not as a failed script.
        Say("cannot read script " + script + ": " + (why.empty() ? "no such file" : why));
        return kExitUsage;
    }
    std::istringstream in(text);
    s.Frame(kStep);  // start-up
    int lines = 0;
    // A script ended by its own quit command also returns kExitOk, so the screenshot below is
    // still taken.
    if (int rc = RunScriptLines(s, in, script, nullptr, nullptr, &lines); rc != kExitOk) return rc;
    if (!s.options().screenshot.empty()) {
        std::string why;
        if (!s.Screenshot(s.options().screenshot, why)) {
            Say(script + ":" + std::to_string(lines) + ": " + why);
            return kExitScript;
        }
    }
    return kExitOk;
}

int RunScriptLines(Session& s, std::istream& in, const std::string& script, std::vector<std::string>* dumps,
                   std::string* error, int* linesRead) {
    Stage& stage = s.stage();
    std::string line;
    int lineNo = 0;
    // Returns the exit code, so a command can report and end the run in one statement.
    auto fail = [&](const std::string& why) {
        const std::string message = script + ":" + std::to_string(lineNo) + ": " + why;
        Say(message);
        if (error) *error = message;
        return kExitScript;
    };
    // Differs from fail in its exit code, which lets the caller tell a closed window from a script
    // that went wrong.
    auto interrupted = [&] {
        const std::string message = script + ":" + std::to_string(lineNo) + ": interrupted";
        Say(message);
        if (error) *error = message;
        return kExitInterrupted;
    };
    auto number = [](const std::string& text, double& out) { return ReadScriptSeconds(text, out); };
    while (std::getline(in, line)) {
        // Counted before blank lines and comments are skipped, so messages give the line's number
        // in the file.
        ++lineNo;
        ScriptLine step;
        if (!SplitScriptLine(line, step)) continue;
        const std::string& cmd = step.command;
        const std::string& arg = step.argument;
        // Window events still count during a script: closing the window or a SIGTERM ends it.
        if (!stage.KeepRunning()) return interrupted();
        double secs = 0;
        std::string why;
        if (cmd == "click") {
            if (arg.empty()) return fail("click needs a NAME");
            if (!s.Click(arg, why)) return fail(why);
        } else if (cmd == "wait") {
            if (!number(arg, secs)) return fail("wait needs SECONDS");
            // Rounds to the nearest whole frame: with a step of 0.25, 0.7 s gives 2.8 + 0.5, cut
            // to 3 frames, and 0.6 s gives 2.
            for (int i = 0, n = static_cast<int>(secs / kStep + 0.5); i < n; ++i) {
                // Long waits look for a quit request every eighth frame, as the check at the top
                // of the loop runs only once a line.
                if (i % 8 == 0 && !stage.KeepRunning()) return interrupted();
                ScriptFrame(s);
            }
        } else if (cmd == "idle") {
            double limit = 30;
            if (!arg.empty() && !number(arg, limit)) return fail("idle takes optional SECONDS");
            int n = 0;
            // Tested before any frame runs, so a session already at rest passes at once, even with
            // a limit of 0. The limit counts scripted time in frames, not wall-clock time.
            while (!s.Idle()) {
                if (++n > static_cast<int>(limit / kStep)) return fail("the machine did not come to rest in time");
                if (n % 8 == 0 && !stage.KeepRunning()) return interrupted();
                ScriptFrame(s);
            }
        } else if (cmd == "network") {
            // A real server answers in wall-clock time: frames run at the wall clock's pace
            // until no request is in flight, or for at most SECONDS (the script goes on).
            double limit = 20;
            if (!arg.empty() && !number(arg, limit)) return fail("network takes optional SECONDS");
            const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
            Http* http = s.platform().http;
            // A downloaded picture decoding is still the network's answer on its way.
            for (int i = 0; ((http && http->InFlight() > 0) || picture::Job::Running() > 0) &&
                            std::chrono::steady_clock::now() < end;
                 ++i) {
                if (i % 8 == 0 && !stage.KeepRunning()) return interrupted();
                // Paced here whether or not --real-time is given, unlike ScriptFrame; unpaced
                // frames would spin through scripted time while the server is still answering.
                const auto next = std::chrono::steady_clock::now() + std::chrono::microseconds(1'000'000 / 60);
                s.Frame(kStep);
                std::this_thread::sleep_until(next);
            }
            s.Frame(kStep);  // what the last answers started runs once more
        } else if (cmd == "clock") {
            if (!number(arg, secs)) return fail("clock needs SECONDS");
            // Only a session that steps its own clock can be shifted; on the system clock the
            // command is accepted and does nothing. The same goes for timezone.
            if (ManualClock* clock = s.manualClock()) clock->ShiftWall(secs);
        } else if (cmd == "timezone") {
            auto zone = TimeZone::Named(arg, &why);
            if (!zone) return fail("timezone needs a ZONE: " + why);
            if (ManualClock* clock = s.manualClock()) clock->SetZone(zone);
        } else if (cmd == "pause") {
            s.Pause(true);
        } else if (cmd == "resume") {
            s.Pause(false);
        } else if (cmd == "screenshot") {
            if (arg.empty()) return fail("screenshot needs a FILE");
            if (!s.Screenshot(arg, why)) return fail(why);
        } else if (cmd == "dump" && dumps) {
            // The caller collects the states here, so an argument given to the command is ignored.
            dumps->push_back(s.DumpJson());
        } else if (cmd == "dump") {
            if (arg.empty()) return fail("dump needs a FILE");
            if (!files::WriteNamedFile(arg, s.DumpJson() + "\n", &why)) return fail("cannot write " + arg + ": " + why);
        } else if (cmd == "key") {
            if (arg.empty()) return fail("key needs a NAME");
            // Key reports no result, so a key that nothing responds to does not fail the script.
            s.Key(arg);
        } else if (cmd == "quit") {
            // Leaves the line loop, so the rest of the script is not read and the run counts as a
            // success.
            break;
        } else {
            // The client has the last word on a command. Done goes on to the next line, since the
            // break leaves only the switch.
            switch (s.client().RunCommand(cmd, arg, why)) {
                case SessionClient::Command::Done: break;
                case SessionClient::Command::Failed: return fail(why);
                case SessionClient::Command::Unknown: return fail("unknown command '" + cmd + "'");
            }
        }
    }
    // Reached only by a run that went well; after a failure or an interruption the caller's count
    // is left as it was.
    if (linesRead) *linesRead = lineNo;
    return kExitOk;
}
