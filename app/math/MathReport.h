#pragma once
// velmora-math's lab commands: report (text, JSON, a self-contained HTML page), check (the exact
// figures against a long simulated run), stream (the generator's raw words for a test battery),
// draws (the game's [lo, hi) draws against uniformity) and longrun (the rules screen's table).
#include <optional>
#include <string>
#include <vector>

#include "Scripts/MachineMathReport.h"

namespace machine_math {

struct LabCommand {
    int64_t spins = 0;
    uint64_t seed = 1;
    int threads = 1;
    int64_t chunk = kDefaultChunk;
    bool json = false, header = false, progress = false;
    std::string html;  // report --html FILE
    uint64_t stream = 0;
    int64_t bytes = -1;  // stream --bytes N (-1: until the reader stops)
};
// The arguments of `command` (report, check, stream, draws, longrun); threads default to
// `defaultThreads`.
std::optional<LabCommand> ParseLabArgs(const std::string& command, const std::vector<std::string>& args,
                                       std::string& error, int defaultThreads);

std::string FormatReportText(const Report& r);
std::string FormatReportJson(const Report& r);
std::string FormatReportHtml(const Report& r);
std::string FormatCheck(const CheckResult& c, bool json);
std::string FormatDraws(const DrawsResult& d, bool json);
// The long runs of bets 1..9 (index 1..9) with the bonuses when short, as the rules screen's table.
std::string FormatLongRuns(const std::vector<LongRun>& runs, const LabCommand& c, bool json, bool header);

// Writes the raw 32-bit words of stream `index` of `seed` (little-endian), as the game's draws
// take them, to `fd`: `bytes` of them, or until the reader goes away. Returns the exit status.
int WriteStream(int fd, uint64_t seed, uint64_t index, int64_t bytes);

// velmora-math COMMAND ARGS for the commands above; `usage` prints the usage after a reason.
int RunLabCommand(const std::string& command, const std::vector<std::string>& args, int (*usage)(const char*));

}  // namespace machine_math
