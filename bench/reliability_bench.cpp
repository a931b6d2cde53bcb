// What the save's safety costs: opening a save with its integrity check, and a frame's commit
// when the disk refuses it (retried every frame while it does).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/sqlite/SqlitePreferenceStore.h"

namespace {
std::string FreshDir(const char* name) {
    auto dir = std::filesystem::temp_directory_path() / ("velmora_bench_" + std::to_string(getpid()) + "_" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}
void FillSave(const std::string& path, int entries) {
    SqlitePreferenceStore s(path);
    for (int i = 0; i < entries; ++i) s.Set("key" + std::to_string(i), std::string(64, 'v'));
}
}  // namespace

// Opening a save of N entries (the game's own has about 15): the check, then the read-write open.
static void BM_SaveOpenWithCheck(benchmark::State& state) {
    const std::string dir = FreshDir("open");
    const std::string path = dir + "/prefs.db";
    FillSave(path, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        SqlitePreferenceStore s(path);
        benchmark::DoNotOptimize(s.open());
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SaveOpenWithCheck)->Arg(15)->Arg(1000)->Unit(benchmark::kMicrosecond);

// One frame's commit of a spin result (five keys) that the disk refuses, as it is retried each
// frame while the disk stays full.
static void BM_FrameCommitDiskRefuses(benchmark::State& state) {
    const std::string dir = FreshDir("full");
    const std::string path = dir + "/prefs.db";
    auto old = signal(SIGXFSZ, SIG_IGN);
    struct rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    {
        SqlitePreferenceStore s(path);
        s.Set("Credit", "700");
        s.Flush();
        struct rlimit full = saved;
        full.rlim_cur = static_cast<rlim_t>(std::filesystem::file_size(path + "-wal"));
        setrlimit(RLIMIT_FSIZE, &full);
        for (const char* k : {"Credit", "WinAll", "Bet", "SpinCount", "Reel"}) s.Set(k, std::string(64, 'x'));
        s.Set(std::string(3000, 'p'), "x");  // more than the pages there are
        for (auto _ : state) s.Flush();
        if (!s.HasPending()) state.SkipWithError("the commit went through");
        setrlimit(RLIMIT_FSIZE, &saved);
    }
    signal(SIGXFSZ, old);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_FrameCommitDiskRefuses)->Unit(benchmark::kMicrosecond);
