// The scripted-session reader: any file splits into command lines, and the seconds of a step
// read as a number in range or as an error.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/shell/ScriptLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start <= text.size()) {
        const size_t nl = text.find('\n', start);
        const std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        ScriptLine step;
        if (SplitScriptLine(line, step)) {
            if (step.command.empty() || step.command.find_first_of(" \t") != std::string::npos) std::abort();
            double secs = -1;
            if (ReadScriptSeconds(step.argument, secs) && !(secs >= 0 && secs < 1e7)) std::abort();
        }
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return 0;
}
