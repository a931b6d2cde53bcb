// The benchmark program: Google Benchmark's runner, plus the child runs the benchmarks spawn
// (a fresh process for the store's one-time key derivation).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <new>

#include "BenchSupport.h"
#include "Scripts/SecurityPrefs.h"

// Helpers the benchmarks share for timing and for running other programs, and the program's entry
// point. RunProcess starts a child, drains its one pipe, then reaps it for its times, memory and
// exit code; GameHasOption goes through it to read the game's help text. main first looks for the
// child modes, in which this same executable does one measurement in a fresh process and exits.
// Otherwise it sets the SDL drivers and hands over to the benchmark runner.
extern char** environ;

namespace bench {

ScreenInfo Screen(int width, int height, float dpi) {
    ScreenInfo s;
    s.width = width;
    s.height = height;
    s.safeX = s.safeY = 0;
    s.safeWidth = static_cast<float>(width);
    s.safeHeight = static_cast<float>(height);
    s.dpi = dpi;
    return s;
}

// Counts CPU time of all this process's threads, but not of its children; RunProcess takes theirs
// from wait4.
double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The steady clock's epoch is arbitrary, so only the difference of two calls means anything.
double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// With a stderrMark, output holds the child's standard error even if captureOutput is set, and
// markSeconds is the time from before the spawn until the mark was read. If the spawn fails, the
// result keeps its defaults.
ProcessRun RunProcess(const std::vector<std::string>& argv, bool captureOutput, const std::string& stderrMark) {
    ProcessRun run;
    std::vector<char*> args;
    // The pointers borrow argv's strings, which must stay unchanged until the spawn.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int fds[2] = {-1, -1};
    // One pipe: the child's standard output, or its standard error when a line of it is timed.
    const int piped = stderrMark.empty() ? STDOUT_FILENO : STDERR_FILENO;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if ((captureOutput || !stderrMark.empty()) && pipe(fds) == 0) {
        posix_spawn_file_actions_adddup2(&actions, fds[1], piped);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
    }
    // Whatever is not piped is discarded: capturing output silences stderr, and with no pipe, or a
    // failed one, both streams go to /dev/null.
    for (int fd : {STDOUT_FILENO, STDERR_FILENO})
        if (fds[0] < 0 || fd != piped) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_WRONLY, 0);
    const double start = WallSeconds();
    pid_t pid = -1;
    const int err = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end must go, or the read loop would never see end of file.
    if (fds[1] >= 0) close(fds[1]);
    if (err == 0) {
        if (fds[0] >= 0) {
            char buf[4096];
            ssize_t n;
            // Reading to the end before waiting keeps a talkative child from blocking on a full
            // pipe.
            while ((n = read(fds[0], buf, sizeof buf)) > 0) {
                run.output.append(buf, static_cast<size_t>(n));
                // Searches all the output so far, since a mark may be split between two reads.
                if (!stderrMark.empty() && run.markSeconds == 0 && run.output.find(stderrMark) != std::string::npos)
                    run.markSeconds = WallSeconds() - start;
            }
        }
        int status = 0;
        rusage usage{};
        if (wait4(pid, &status, 0, &usage) == pid) {
            run.wallSeconds = WallSeconds() - start;
            run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                             static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
            run.peakRssMb = static_cast<double>(usage.ru_maxrss) / 1024;  // kilobytes on Linux
            // A child killed by a signal gives 128 plus its number, so SIGKILL (9) becomes 137.
            run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
    }
    if (fds[0] >= 0) close(fds[0]);
    return run;
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-bench-XXXXXX").string();
    // mkdtemp fills in the X's in place; on failure path_ stays empty and the destructor removes
    // nothing.
    if (mkdtemp(pattern.data())) path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

std::string GameBinary() {
#ifdef VELMORA_GAME_BINARY
    return VELMORA_GAME_BINARY;
#else
    return "";
#endif
}

std::string SelfBinary() {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).string();
}

bool GameHasOption(const std::string& option) {
    const std::string game = GameBinary();
    if (game.empty()) return false;
    ProcessRun help = RunProcess({game, "--help"}, true);
    return help.output.find(option) != std::string::npos;
}

}  // namespace bench

namespace {
// Child run: the time of the store's first use in a fresh process, in nanoseconds on stdout.
int ChildFirstStoreUse() {
    MemoryPreferenceStore store;
    Platform p;
    p.prefs = &store;
    InstallPlatform(&p);
    const auto start = std::chrono::steady_clock::now();
    SecurityPrefs::SetString("Reel", "3|17|25");
    const auto first = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(SecurityPrefs::GetString("Reel"));
    SecurityPrefs::SetString("Reel", "4|18|0");
    const auto second = std::chrono::steady_clock::now();
    std::printf("%lld %lld %d\n", static_cast<long long>(std::chrono::nanoseconds(first - start).count()),
                static_cast<long long>(std::chrono::nanoseconds(second - first).count()),
                SecurityPrefs::DerivationCount());
    // The store and platform are locals, so they are uninstalled before they go out of scope.
    InstallPlatform(nullptr);
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    // Child modes are handled before benchmark::Initialize, as their flags would be reported as
    // unrecognized.
    if (argc == 2 && std::strcmp(argv[1], "--child-first-store-use") == 0) return ChildFirstStoreUse();
    if (argc >= 2 && std::strcmp(argv[1], "--child-window-frames") == 0)
        return bench::ChildWindowFrames(argc - 2, argv + 2);
    bench::RememberUserDrivers();
    // No window and no sound device: the offscreen video driver and its software renderer.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // The final 0 keeps a value already set in the environment.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
