#pragma once
// simulate spread over the processes of an MPI job (a build with Open MPI, VELMORA_MPI).
#include <string>
#include <vector>

namespace machine_math {

#if VELMORA_HAVE_MPI
// Started by mpirun or another PMIx launcher, as its variables in the environment say. Only then
// is MPI initialised, and only for simulate: eval, par and a plain run never need its runtime.
bool LaunchedByMpi();
// simulate ARGS over the job's ranks: rank 0 hands out the sessions, every rank plays them on
// its threads, rank 0 adds up the counts and prints the report. `usage` prints the usage after
// its reason and returns the exit status. A rank lost ends the run with kRunLost and no report.
// The MPI part is a module of its own (velmora-math-mpi.so), loaded only here, so that the
// program's other commands never load MPI's libraries.
int SimulateOverRanks(const std::vector<std::string>& args, int (*usage)(const char*));
// The same in the module, once it is loaded.
int SimulateOverRanksHere(const std::vector<std::string>& args, int (*usage)(const char*));
#else
inline bool LaunchedByMpi() { return false; }
inline int SimulateOverRanks(const std::vector<std::string>&, int (*usage)(const char*)) { return usage(nullptr); }
#endif

}  // namespace machine_math
