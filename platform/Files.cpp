#include "platform/Files.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace files {
std::string DefaultDataDir() {
    if (const char* d = std::getenv("VELMORA_DATA_DIR"); d && *d) return d;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return Join(x, "velmora");
    if (const char* h = std::getenv("HOME"); h && *h) return Join(Join(h, ".local/share"), "velmora");
    return ".velmora";
}

bool EnsureDir(const std::string& dir, std::string* error) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (std::filesystem::is_directory(dir, ec)) return true;
    if (error) *error = ec ? ec.message() : "not a directory";
    return false;
}

std::string Join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}
}  // namespace files
