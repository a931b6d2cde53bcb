/*
 * Settles which folder the assets are read from: a folder named by option or environment is
 * checked and final, and only with none named are the candidates tried in order.
 */
#include "app/shell/Assets.h"

#include <cstdlib>

#include "app/shell/Options.h"
#include "platform/Files.h"

namespace files {
std::string FindAssetsDir(const std::string& given, std::string& error) {
    if (!given.empty()) {
        if (HoldsAssets(given)) return given;
        // No fallback from here: a mistyped folder must show as an error.
        error = "the game's pictures, fonts and sounds are not in " + given +
                " (it has no Images, Fonts and Sounds folders)";
        return "";
    }
    std::string looked;
    for (auto& c : AssetsCandidates()) {
        if (HoldsAssets(c)) return c;
        looked += (looked.empty() ? "" : ", ") + c;
    }
    error = "the game's pictures, fonts and sounds are missing: looked in " + looked +
            " (reinstall the game, or name their folder with --assets DIR)";
    return "";
}
}  // namespace files

std::string GameAssetsDir(const AppOptions& options, std::string& error) {
    std::string given = options.assetsDir;
    // An empty variable counts as unset.
    if (const char* env = std::getenv("VELMORA_ASSETS"); given.empty() && env && *env) given = env;
    return files::FindAssetsDir(given, error);
}
