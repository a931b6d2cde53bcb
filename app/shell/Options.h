#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/sim/SimSettings.h"

// A phone screen the game can pretend to run on.
struct Device {
    std::string name;
    int width, height;
    float safeX, safeY, safeWidth, safeHeight;  // origin bottom left
    float dpi;
    std::string about;
};
const std::vector<Device>& Devices();
const Device* FindDevice(const std::string& name);

struct AppOptions {
    std::string title = "VELMORA";  // window title
    ScreenInfo screen;              // the emulated device
    bool headless = false;
    int frames = -1;         // quit after this many frames (-1: run until closed)
    std::string screenshot;  // PNG of the last frame
    std::string dataDir;     // where the save lives
    std::string script;      // scripted session
    std::optional<uint64_t> seed;
    std::string assetsDir;
    bool verbose = false;
    bool reducedMotion = false;
    bool speak = false;              // the announcements spoken through speech-dispatcher
    bool drawEveryFrame = false;     // headless: draw every changed frame anyway (for measuring)
    bool realTime = false;           // headless and scripted runs: pace frames to the wall clock
    SimSettings sim;                 // behaviour of the simulated services
    std::string crossUrl;            // the whole cross-promotion address ("" keeps the built-in one)
    std::string caFile;              // extra trusted certificates (PEM) for HTTPS
    std::string cacheDir;            // the temporary cache directory ("" for the default)
    std::string tz;                  // time zone of the device's local clock ("" : the system's)
    std::string lang;                // the language the game speaks ("" : the system's)
    bool notifyDue = false;          // post the notifications that are due, then exit
    bool listNotifications = false;  // print the notification schedule, then exit
    bool json = false;               // with listNotifications: as a JSON array
    bool version = false;            // --version: print the version text and stop
};

// What the parser carries from one option to the next.
struct OptionState {
    bool safeGiven = false;  // the safe area is set: a later --screen keeps it
    bool help = false;       // --help: stop and show the usage
    bool stop = false;       // the options after this one are not read
};

// One command-line option: the parser, --help, the settings file and the README's table all come
// from the table of these.
struct Option {
    const char* name;   // "--device"
    const char* value;  // the word for what follows it in --help ("NAME"); null: it takes none
    const char* help;   // its line in --help; null: not listed on a line of its own
    bool setting;       // a default of it may be set in the settings file
    // Takes the option (with its value); false with `error` set when the value is wrong.
    bool (*read)(AppOptions& o, const std::string& value, OptionState& state, std::string& error);
    std::string (*more)() = nullptr;  // what follows the help text on its line (lines of its own)
    const char* alias = nullptr;      // a short form ("-h")
};
const std::vector<Option>& OptionTable();
// The option named `arg` (its name or alias), or null.
const Option* FindOption(const std::string& arg);

// Parses the command line; on error returns nullopt with `error` set (usage problems).
std::optional<AppOptions> ParseAppOptions(const std::vector<std::string>& args, std::string& error, bool& help);
std::string AppUsage();
// The settings file's lines as arguments to put before the command line's, so the command line
// wins; empty with `error` naming the file and line when the file does not parse (the game then
// starts with the defaults).
std::vector<std::string> SettingsArgs(const std::string& path, std::string& error);

// Exit codes of the game program.
// kExitInterrupted: a script ended early by a quit request (window closed, SIGTERM, SIGINT).
enum AppExit { kExitOk = 0, kExitFailure = 1, kExitUsage = 2, kExitScript = 3, kExitInterrupted = 4 };

// The largest screen side we take: beyond any real phone, and a frame's pixels stay small.
constexpr int kMaxScreenSide = 4096;

// Whether `path` names a picture file we can write (.png, .jpg, .jpeg).
bool IsScreenshotPath(const std::string& path);
