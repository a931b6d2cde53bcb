/*
 * Finds directories, reads whole files under a size limit, and replaces files without exposing a
 * half-written target. Reads go through OpenRegular, which inspects the descriptor it has opened,
 * and Read then fills a buffer that may hold one byte more than the limit, to tell a full file
 * from an oversized one. WriteFileReplace writes under a neighbouring name from AsideName and
 * renames it over the target as its last step. Failures come back as return values, some with a
 * text.
 */
#include "platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "InstallPaths.h"

namespace files {
std::string XdgHome(const char* var, const char* fallbackUnderHome) {
    if (const char* x = std::getenv(var); x && x[0] == '/') return x;
    if (const char* h = std::getenv("HOME"); h && *h) return Join(h, fallbackUnderHome);
    return "";
}

namespace {
// Resolves links in the part of the path that exists and normalizes the rest as text, so it also
// works for a folder not made yet. On an error the path comes back unchanged.
std::string Canonical(const std::string& path) {
    std::error_code ec;
    auto p = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : p.string();
}
}  // namespace

bool EnsureDir(const std::string& dir, std::string* error) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // What exists now decides, not whether this call made it: a directory that was already there
    // is a success.
    if (std::filesystem::is_directory(dir, ec)) return true;
    if (error) *error = ec ? ec.message() : "not a directory";
    return false;
}

std::string Join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

bool SameDir(const std::string& a, const std::string& b) {
    struct stat sa{}, sb{};
    // Device and inode together identify a directory, however it was reached. Two names for one
    // regular file give false.
    if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
        return S_ISDIR(sa.st_mode) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    // One of them is not made yet: it is the same folder if its name leads there once made.
    return Canonical(a) == Canonical(b);
}

namespace {
std::string KindOfMode(mode_t m) {
    if (S_ISDIR(m)) return "a directory";
    if (S_ISFIFO(m)) return "a FIFO";
    if (S_ISCHR(m) || S_ISBLK(m)) return "a device";
    if (S_ISSOCK(m)) return "a socket";
    if (S_ISLNK(m)) return "a link";
    return "not a regular file";
}

// Opens for reading without waiting: O_NONBLOCK keeps a FIFO with no writer from holding the open
// (and any read after it) for ever; on a regular file it changes nothing.
int OpenRegular(const std::string& path, Links links, struct stat& st, ReadResult& result, std::string* why) {
    int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    if (links == Links::Refuse) flags |= O_NOFOLLOW;
    int fd = ::open(path.c_str(), flags);
    if (fd < 0) {
        const int e = errno;
        // With O_NOFOLLOW a link as the last part of the path fails with ELOOP; links earlier in
        // the path are still followed.
        result = e == ENOENT ? ReadResult::Missing : e == ELOOP ? ReadResult::NotRegular : ReadResult::Failed;
        if (why) *why = e == ELOOP ? "is a link, not a regular file" : std::strerror(e);
        return -1;
    }
    // The type is read from the open descriptor, not the path, so the file checked is the file
    // read even if the name is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        result = ReadResult::NotRegular;
        if (why) *why = "is " + KindOfMode(st.st_mode) + ", not a regular file";
        ::close(fd);
        return -1;
    }
    return fd;
}
}  // namespace

ReadResult Read(const std::string& path, std::string& out, size_t maxBytes, std::string* why, Links links) {
    out.clear();
    struct stat st{};
    ReadResult result = ReadResult::Ok;
    const int fd = OpenRegular(path, links, st, result, why);
    if (fd < 0) return result;
    auto tooLarge = [&] {
        result = ReadResult::TooLarge;
        if (why) *why = "is larger than " + std::to_string(maxBytes) + " bytes";
    };
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        tooLarge();
    } else {
        // The size is a hint: a file may grow while it is read, and some report none at all.
        out.resize(std::min<size_t>(static_cast<size_t>(st.st_size) + 1, maxBytes + 1));
        size_t got = 0;
        for (;;) {
            // A full buffer means the end has not been seen: past the limit the file is refused,
            // otherwise the buffer grows. The starting size leaves a spare byte, so an unchanged
            // 100-byte file gets 101 bytes and meets its end without growing. With a large limit,
            // a file that reports size 0 starts at 1 byte and grows to 4096.
            if (got == out.size()) {
                if (got > maxBytes) {
                    tooLarge();
                    break;
                }
                out.resize(std::min(maxBytes + 1, std::max<size_t>(got * 2, 4096)));
            }
            ssize_t n = ::read(fd, out.data() + got, out.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                result = ReadResult::Failed;
                if (why) *why = std::strerror(errno);
                break;
            }
            if (n == 0) break;
            got += static_cast<size_t>(n);
        }
        out.resize(got);
    }
    ::close(fd);
    // Bytes read before a failure are dropped, so the caller gets a whole file or an empty string.
    if (result != ReadResult::Ok) out.clear();
    return result;
}

bool ReadFile(const std::string& path, std::string& out, size_t maxBytes) {
    return Read(path, out, maxBytes) == ReadResult::Ok;
}

bool IsReadableFile(const std::string& path, std::string& why) {
    struct stat st{};
    ReadResult result = ReadResult::Ok;
    const int fd = OpenRegular(path, Links::Follow, st, result, &why);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

std::string KindOf(const std::string& path) {
    struct stat st{};
    // lstat describes a link itself, not its target. A path that cannot be examined gives the
    // system's error text instead of a kind.
    if (::lstat(path.c_str(), &st) != 0) return std::strerror(errno);
    return S_ISREG(st.st_mode) ? "a regular file" : KindOfMode(st.st_mode);
}

namespace {
// The file written aside before the rename: beside the target, its name short enough for any
// target name (a name of 255 bytes cannot take a suffix).
std::string AsideName(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The 5 is the length of ".part". A longer name keeps its first 200 bytes, then a dot, 16 hex
    // digits and ".part": 222 bytes in all. The directory stays the same because rename cannot
    // cross filesystems.
    if (name.size() + 5 <= 255) return path + ".part";
    uint64_t h = 1469598103934665603ull;  // FNV-1a, so two long names sharing a start differ
    for (unsigned char c : name) h = (h ^ c) * 1099511628211ull;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return dir + name.substr(0, 200) + "." + hex + ".part";
}
}  // namespace

bool WriteFileReplace(const std::string& path, const std::string& bytes, std::string* error) {
    const std::string tmp = AsideName(path);
    // O_TRUNC clears what an interrupted write left under this name, and O_NOFOLLOW refuses a link
    // there instead of writing through it.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        if (error) *error = std::strerror(errno);
        return false;
    }
    size_t put = 0;
    bool ok = true;
    while (ok && put < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + put, bytes.size() - put);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else put += static_cast<size_t>(n);
    }
    // The data is synced before the rename, or a crash could leave the target's name on an
    // incomplete file. Until the rename the old target is untouched.
    ok = ok && ::fsync(fd) == 0;
    // Closed even after a failed write; an error reported only here also prevents the rename.
    if (::close(fd) != 0) ok = false;
    if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) {
        if (error) *error = std::strerror(errno);
        ::unlink(tmp.c_str());
    }
    return ok;
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

std::string ExecutableDir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return "";
    return exe.parent_path().string();
}

std::vector<std::string> AssetsCandidates() {
    std::vector<std::string> out;
    auto add = [&](const std::string& dir) {
        // Folders are compared in resolved form, so two routes to one folder give one entry, and
        // the first keeps its place.
        std::string c = Canonical(dir);
        for (auto& o : out)
            if (o == c) return;
        out.push_back(c);
    };
    const std::string exeDir = ExecutableDir();
    // A program still in its build tree plays with the source tree's assets, even when an older
    // install sits under the prefix.
    const std::string exe = Canonical(exeDir) + "/", build = Canonical(install_paths::kBuildDir) + "/";
    // The slash ending both strings makes the match stop at a folder name: /src/build2/ is not
    // inside /src/build/.
    if (!exeDir.empty() && exe.compare(0, build.size(), build) == 0) add(install_paths::kSourceAssetsDir);
    if (!exeDir.empty()) add(Join(exeDir, install_paths::kBinToAssets));
    add(install_paths::kAssetsDir);
    return out;
}

bool HoldsAssets(const std::string& dir) {
    std::error_code ec;
    for (const char* sub : {"Images", "Fonts", "Sounds"})
        if (!std::filesystem::is_directory(Join(dir, sub), ec)) return false;
    return true;
}

}  // namespace files
