#pragma once
// The command line of velmora-math: its arguments and its reports. The mathematics itself is
// in Scripts/MachineMath.h.
#include <optional>
#include <string>
#include <vector>

#include "Scripts/MachineMath.h"

namespace machine_math {

struct ParOptions {
    bool json = false;
};
struct SimCommand {
    SimOptions options;
    bool json = false;
    bool progress = false;  // --progress
};
// A whole number of at most 20 digits, no sign, up to hi.
bool ParseWhole(const std::string& s, uint64_t hi, uint64_t& out);
// The machine's cores (at least 1): simulate's threads when --threads is not given.
int DefaultThreads();

std::optional<ParOptions> ParseParArgs(const std::vector<std::string>& args, std::string& error);
// --threads defaults to `defaultThreads`; with one thread in one process (`ranks`) and no --chunk
// the run is one session on one stream, else sessions of --chunk spins (default kDefaultChunk).
std::optional<SimCommand> ParseSimulateArgs(const std::vector<std::string>& args, std::string& error,
                                            int defaultThreads = DefaultThreads(), int ranks = 1);
std::string FormatPar(const std::vector<ParRow>& rows, bool json);
std::string FormatSimulation(const SimResult& r, bool json);

// A long run's progress on one line of standard error, written over in place.
class ProgressLine {
public:
    explicit ProgressLine(int64_t total);
    // Spins done so far; rewrites the line at most twice a second.
    void Show(int64_t done);
    // Blanks the line, so that what follows starts on a clean one.
    void Clear();

private:
    int64_t total_;
    double start_, shown_ = -1;
    size_t width_ = 0;
};
// --progress, or standard error a terminal.
bool WantProgress(const SimCommand& c);
// simulate in this process, on its threads: prints the report, returns the exit status.
int RunSimulation(const SimCommand& c, const std::vector<ParRow>& par);
// The exit status of a run that could not finish.
constexpr int kRunLost = 1;

// velmora-math ARGS (without the program name): prints to stdout and stderr, returns the exit
// status.
int RunMathCommand(const std::vector<std::string>& args);

}  // namespace machine_math
