#pragma once
#include <cstddef>
#include <string>

namespace files {
// Where the game keeps its save: $VELMORA_DATA_DIR, else $XDG_DATA_HOME/velmora, else
// ~/.local/share/velmora.
std::string DefaultDataDir();
// Creates the directory and its parents; false with `error` set when it cannot.
bool EnsureDir(const std::string& dir, std::string* error = nullptr);
std::string Join(const std::string& dir, const std::string& name);
// The temporary cache directory: $XDG_CACHE_HOME/velmora, else ~/.cache/velmora.
std::string DefaultCacheDir();
// The whole file, when it exists, is a regular file and holds at most `maxBytes`.
bool ReadFile(const std::string& path, std::string& out, size_t maxBytes);
// Replaces the file with `bytes` whole or not at all (written aside, synced, then renamed).
bool WriteFileReplace(const std::string& path, const std::string& bytes, std::string* error = nullptr);
bool RemoveFile(const std::string& path);
}  // namespace files
