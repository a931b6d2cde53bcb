#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace files {
// A base directory from an XDG variable (XDG_DATA_HOME…), else `fallbackUnderHome` under $HOME,
// else "". Relative values are invalid there and are passed over, as the desktop's own programs do.
std::string XdgHome(const char* var, const char* fallbackUnderHome);
// Creates the directory and its parents; false with `error` set when it cannot.
bool EnsureDir(const std::string& dir, std::string* error = nullptr);
std::string Join(const std::string& dir, const std::string& name);
// Whether two paths name one directory (through links, or the same folder by two names).
bool SameDir(const std::string& a, const std::string& b);

enum class Links { Refuse, Follow };
enum class ReadResult { Ok, Missing, NotRegular, TooLarge, Failed };
// Reads a file whole without ever waiting on it: it is opened without blocking and refused unless
// it is a regular file (a FIFO, a device or a directory is not), and a file that turns out longer
// than `maxBytes` while it is read (one that never ends) is refused too. `why` says what it is.
ReadResult Read(const std::string& path, std::string& out, size_t maxBytes, std::string* why = nullptr,
                Links links = Links::Refuse);
// The whole file, when it exists, is a regular file and holds at most `maxBytes` (no links).
bool ReadFile(const std::string& path, std::string& out, size_t maxBytes);
// Whether `path` is a regular file (a link to one counts) that opens for reading; else `why`.
bool IsReadableFile(const std::string& path, std::string& why);
// What kind of thing a non-regular path is, in words ("a FIFO", "a directory", "a device"); of
// what a link leads to with Links::Follow.
std::string KindOf(const std::string& path, Links links = Links::Refuse);
// Replaces the file with `bytes` whole or not at all: the one way the programs write a file of
// theirs. Written to a new file of a name of its own beside it (NAME.XXXXXX.part, made with
// O_EXCL, so nothing already there is followed or opened), synced, renamed over `path`, and the
// directory synced so the rename itself survives a power loss. `mode` is the file's permissions.
bool WriteFileReplace(const std::string& path, const std::string& bytes, std::string* error = nullptr,
                      unsigned mode = 0644);
// Writes a file the user named (a dump, a screenshot): a regular file, or a new one; anything
// else (a FIFO, a device, a directory) is refused at once, never waited on.
bool WriteNamedFile(const std::string& path, const std::string& bytes, std::string* error = nullptr);
bool RemoveFile(const std::string& path);

// The folder of the running program (from /proc/self/exe); empty when it cannot be told.
std::string ExecutableDir();
// The folders the game's pictures, fonts and sounds are looked for in, in order: relative to the
// program as installed (so a moved install tree still works), the install prefix, and the source
// tree for programs run from their build tree.
std::vector<std::string> AssetsCandidates();
// A folder that holds the assets (Images/, Fonts/ and Sounds/).
bool HoldsAssets(const std::string& dir);

// Whether an asset file is on its way and not here yet (the page fetches what its first screen does
// not draw after its first frame; until then such a picture's file holds only its size). Never,
// unless a program says which files are (SetArriving).
bool Arriving(const std::string& file);
void SetArriving(bool (*arriving)(const std::string& file));
}  // namespace files
