#pragma once
#include <string>

struct AppOptions;

namespace files {
// `given` if not empty, else the first of files::AssetsCandidates() holding the assets; empty
// with `error` naming every folder looked in when none does.
std::string FindAssetsDir(const std::string& given, std::string& error);
}  // namespace files

// The game's pictures, fonts and sounds for a run: --assets, else $VELMORA_ASSETS, else found.
std::string GameAssetsDir(const AppOptions& options, std::string& error);
