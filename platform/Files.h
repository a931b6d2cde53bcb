#pragma once
#include <string>

namespace files {
// Where the game keeps its save: $VELMORA_DATA_DIR, else $XDG_DATA_HOME/velmora, else
// ~/.local/share/velmora.
std::string DefaultDataDir();
// Creates the directory and its parents; false with `error` set when it cannot.
bool EnsureDir(const std::string& dir, std::string* error = nullptr);
std::string Join(const std::string& dir, const std::string& name);
}  // namespace files
