// The save: an encoded entry written and read back, the one-time key derivation a process pays
// on first use, and a frame's commit to the SQLite file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "Scripts/SecurityPrefs.h"
#include "platform/sqlite/SqlitePreferenceStore.h"

namespace {
struct StoreScope {
    Platform p;
    Platform* previous;
    explicit StoreScope(PreferenceStore* store) {
        p.prefs = store;
        previous = InstallPlatform(&p);
    }
    ~StoreScope() { InstallPlatform(previous); }
};

// What a spin result writes, as store keys and encoded values; two versions to alternate.
std::vector<std::pair<std::string, std::string>> SpinEntries(int variant) {
    MemoryPreferenceStore memory;
    StoreScope scope(&memory);
    SecurityPrefs::SetLong("Credit", 700 + variant);
    SecurityPrefs::SetLong("WinAll", 123456 + variant);
    SecurityPrefs::SetInt("Bet", 9 - variant);
    SecurityPrefs::SetInt("SpinCount", 4321 + variant);
    SecurityPrefs::SetString("Reel", variant ? "3|17|25" : "4|18|0");
    return memory.Entries();
}
}  // namespace

// SecurityPrefs::SetString then GetString of the same key, on the in-memory store (keys derived
// before timing).
static void BM_SecurityPrefsSetGet(benchmark::State& state) {
    MemoryPreferenceStore memory;
    StoreScope scope(&memory);
    SecurityPrefs::SetString("Reel", "0|0|0");
    int i = 0;
    for (auto _ : state) {
        SecurityPrefs::SetString("Reel", (i++ & 1) ? "3|17|25" : "4|18|0");
        benchmark::DoNotOptimize(SecurityPrefs::GetString("Reel"));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SecurityPrefsSetGet);

// The first SetString of a fresh process, which runs the one-time key derivation: timed inside
// a child process of this program, one child per iteration.
static void BM_StoreFirstUseInFreshProcess(benchmark::State& state) {
    const std::string self = bench::SelfBinary();
    double second = 0;
    int derivations = 0;
    for (auto _ : state) {
        bench::ProcessRun run = bench::RunProcess({self, "--child-first-store-use"}, true);
        long long firstNs = 0, secondNs = 0;
        if (run.exitCode != 0 ||
            std::sscanf(run.output.c_str(), "%lld %lld %d", &firstNs, &secondNs, &derivations) != 3) {
            state.SkipWithError("the child run failed");
            break;
        }
        state.SetIterationTime(static_cast<double>(firstNs) * 1e-9);
        second += static_cast<double>(secondNs) * 1e-9;
    }
    state.counters["next_set_get_us"] = benchmark::Counter(second * 1e6 / static_cast<double>(state.iterations()));
    state.counters["derivations"] = derivations;
}
BENCHMARK(BM_StoreFirstUseInFreshProcess)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// One frame's commit of a spin result's five entries (already encoded) to the SQLite file.
static void BM_SqliteCommitFiveKeys(benchmark::State& state) {
    bench::TempDir dir;
    SqlitePreferenceStore store(dir.path() + "/prefs.db");
    if (!store.problem().empty()) {
        state.SkipWithError(store.problem().c_str());
        return;
    }
    const auto a = SpinEntries(0), b = SpinEntries(1);
    int i = 0;
    for (auto _ : state) {
        for (const auto& [k, v] : (i++ & 1) ? a : b) store.Set(k, v);
        store.Flush();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SqliteCommitFiveKeys)->Unit(benchmark::kMicrosecond);

// What the end of a spin writes (reads included, as UpdateResult does them) and the frame's
// commit: encoding and SQLite together.
static void BM_SpinResultSavedToSqlite(benchmark::State& state) {
    bench::TempDir dir;
    SqlitePreferenceStore store(dir.path() + "/prefs.db");
    StoreScope scope(&store);
    SecurityPrefs::SetInt("Bet", 9);
    store.Flush();
    int64_t credit = 700;
    for (auto _ : state) {
        const int64_t total = SecurityPrefs::GetLong("WinAll", SecurityPrefs::GetInt("WinAll", 0));
        SecurityPrefs::SetLong("Credit", ++credit);
        SecurityPrefs::SetLong("WinAll", total + 5);
        SecurityPrefs::SetInt("Bet", 9);
        SecurityPrefs::SetInt("SpinCount", SecurityPrefs::GetInt("SpinCount", 0) + 1);
        SecurityPrefs::SetString("Reel", "3|17|25");
        store.Flush();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SpinResultSavedToSqlite)->Unit(benchmark::kMicrosecond);
