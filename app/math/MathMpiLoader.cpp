// Finds and loads the MPI module of simulate (MathMpi.cpp) when a run was started by mpirun.
#include "app/math/MathMpi.h"

#if VELMORA_HAVE_MPI
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/math/MathCommand.h"

namespace machine_math {

bool LaunchedByMpi() { return std::getenv("OMPI_COMM_WORLD_SIZE") || std::getenv("PMIX_RANK"); }

int SimulateOverRanks(const std::vector<std::string>& args, int (*usage)(const char*)) {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::filesystem::path dir = ec ? std::filesystem::path(".") : self.parent_path();
    // Beside the program in the build tree; lib/velmora/ beside bin/ once installed.
    const std::filesystem::path places[] = {dir / "velmora-math-mpi.so",
                                            dir / ".." / "lib" / "velmora" / "velmora-math-mpi.so"};
    std::string tried;
    for (const auto& place : places) {
        if (!std::filesystem::is_regular_file(place, ec)) {
            tried += (tried.empty() ? "" : ", ") + place.lexically_normal().string();
            continue;
        }
        void* module = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            std::fprintf(stderr, "velmora-math: cannot load %s: %s\n", place.c_str(), dlerror());
            return 1;
        }
        using Entry = int (*)(const std::vector<std::string>*, int (*)(const char*));
        auto entry = reinterpret_cast<Entry>(dlsym(module, "velmora_math_simulate_over_ranks"));
        if (!entry) {
            std::fprintf(stderr, "velmora-math: %s is not the simulation's MPI module\n", place.c_str());
            return 1;
        }
        return entry(&args, usage);  // the module stays loaded: MPI's own exit handlers are in it
    }
    std::fprintf(stderr, "velmora-math: started by mpirun, but its MPI module is missing (looked for %s)\n",
                 tried.c_str());
    return 1;
}

}  // namespace machine_math
#endif
