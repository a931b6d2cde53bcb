// The local notification service: what one pause costs (the whole set rescheduled, each change
// written durably) and reading a schedule file back.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/Clock.h"
#include "platform/sim/LocalNotifications.h"

namespace {
std::string BenchDir() {
    std::string dir = std::filesystem::temp_directory_path().string() + "/velmora_notify_bench_" +
                      std::to_string(getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}
const int32_t kIds[] = {1001, 1002, 1003, 1004, 1005, 1006, 1007, 201, 202, 203, 204, 205, 206, 101, 102};
}  // namespace

// A pause as the game makes it: for each of the 15 scheduled ids a status check and an update,
// then the one durable write the session's pause makes.
static void BM_NotificationPauseReschedule(benchmark::State& state) {
    std::string dir = BenchDir();
    ManualClock clock(*DateTime::FromCivil(2027, 5, 1, 9, 0, 0));
    LocalNotifications svc(dir, &clock, {});
    Notification n{"Come back to 🔆VELMORA and Reveal Pharaoh's Secret!", "Tap to play 🔆VELMORA!", "icon_0", "icon_1",
                   *DateTime::FromCivil(2027, 6, 1, 15, 0, 0)};
    for (int32_t id : kIds) svc.SendNotification(n, "default_channel", id);
    for (auto _ : state) {
        for (int32_t id : kIds) {
            benchmark::DoNotOptimize(svc.CheckScheduledNotificationStatus(id));
            svc.UpdateScheduledNotification(id, n, "default_channel");
        }
        svc.Flush();
    }
    state.SetItemsProcessed(state.iterations() * 15);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_NotificationPauseReschedule)->Unit(benchmark::kMillisecond);

// Parsing a schedule of the game's size (a channel and 15 entries).
static void BM_ScheduleParse(benchmark::State& state) {
    Schedule s;
    s.channels.push_back({"default_channel", "Default Channel", "Generic notifications"});
    for (int32_t id : kIds) {
        ScheduleEntry e;
        e.id = id;
        e.channel = "default_channel";
        e.n = {"Let's enjoy lucky Pyramid and Pharaoh with 🔆VELMORA!!!", "Tap to play 🔆VELMORA!", "icon_0", "icon_1",
               *DateTime::FromCivil(2027, 6, 1, 15, 0, 0)};
        s.entries.push_back(e);
    }
    const std::string text = FormatSchedule(s);
    for (auto _ : state) benchmark::DoNotOptimize(ParseSchedule(text));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ScheduleParse);
