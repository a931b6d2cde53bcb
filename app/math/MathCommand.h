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
};
// The machine's cores (at least 1): simulate's threads when --threads is not given.
int DefaultThreads();

std::optional<ParOptions> ParseParArgs(const std::vector<std::string>& args, std::string& error);
// --threads defaults to `defaultThreads`; with one thread and no --chunk the run is one session
// on one stream, else sessions of --chunk spins (default kDefaultChunk).
std::optional<SimCommand> ParseSimulateArgs(const std::vector<std::string>& args, std::string& error,
                                            int defaultThreads = DefaultThreads());
std::string FormatPar(const std::vector<ParRow>& rows, bool json);
std::string FormatSimulation(const SimResult& r, bool json);

// velmora-math ARGS (without the program name): prints to stdout and stderr, returns the exit
// status.
int RunMathCommand(const std::vector<std::string>& args);

}  // namespace machine_math
