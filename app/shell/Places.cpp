/*
 * Builds each desktop path from an environment variable or the user's XDG base directory, with a
 * fallback for when no base directory is found.
 */
#include "app/shell/Places.h"

#include <cstdlib>

#include "platform/Files.h"

namespace places {
std::string DefaultDataDir() {
    // A variable that is set but empty counts as unset.
    if (const char* d = std::getenv("VELMORA_DATA_DIR"); d && *d) return d;
    std::string base = files::XdgHome("XDG_DATA_HOME", ".local/share");
    return base.empty() ? ".velmora" : files::Join(base, "velmora");
}

std::string DefaultCacheDir() {
    std::string base = files::XdgHome("XDG_CACHE_HOME", ".cache");
    return base.empty() ? ".velmora-cache" : files::Join(base, "velmora");
}

std::string SettingsFile() {
    std::string base = files::XdgHome("XDG_CONFIG_HOME", ".config");
    return base.empty() ? "" : files::Join(files::Join(base, "velmora"), "velmora.conf");
}
}  // namespace places
