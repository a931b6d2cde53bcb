#include "platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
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
    std::error_code made, looked;
    std::filesystem::create_directories(dir, made);
    if (std::filesystem::is_directory(dir, looked)) return true;
    // Why the making failed (a permission, a full disk), not that the folder is then missing.
    if (error) *error = made ? made.message() : looked ? looked.message() : "not a directory";
    return false;
}

std::string Join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

bool SameDir(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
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
    struct stat st {};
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
    if (result != ReadResult::Ok) out.clear();
    return result;
}

bool ReadFile(const std::string& path, std::string& out, size_t maxBytes) {
    return Read(path, out, maxBytes) == ReadResult::Ok;
}

bool IsReadableFile(const std::string& path, std::string& why) {
    struct stat st {};
    ReadResult result = ReadResult::Ok;
    const int fd = OpenRegular(path, Links::Follow, st, result, &why);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

std::string KindOf(const std::string& path, Links links) {
    struct stat st {};
    if ((links == Links::Follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0)
        return std::strerror(errno);
    return S_ISREG(st.st_mode) ? "a regular file" : KindOfMode(st.st_mode);
}

namespace {
constexpr const char* kAsideEnd = ".part";
constexpr size_t kAsideRandom = 6;  // mkstemp's XXXXXX

// The start of the names a file is written under before its rename: beside the target, short
// enough for any target name (a name of 255 bytes cannot take a suffix).
std::string AsideStem(const std::string& dir, const std::string& name) {
    if (name.size() + 1 + kAsideRandom + 5 <= 255) return dir + name + ".";
    uint64_t h = 1469598103934665603ull;  // FNV-1a, so two long names sharing a start differ
    for (unsigned char c : name) h = (h ^ c) * 1099511628211ull;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return dir + name.substr(0, 200) + "." + hex + ".";
}

bool WriteAll(int fd, const std::string& bytes) {
    size_t put = 0;
    while (put < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + put, bytes.size() - put);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        put += static_cast<size_t>(n);
    }
    return true;
}

// What a killed writer left between its create and its rename: files of the stem's pattern an
// hour old, looked for once per target and process (a live writer renames within moments).
void SweepLeftovers(const std::string& dir, const std::string& stem) {
    static std::mutex mutex;
    static std::set<std::string> swept;
    {
        std::lock_guard<std::mutex> hold(mutex);
        if (!swept.insert(stem).second) return;
    }
    const std::string base = stem.substr(dir.size());
    std::error_code ec;
    const auto now = std::filesystem::file_time_type::clock::now();
    for (const auto& e : std::filesystem::directory_iterator(dir.empty() ? "." : dir, ec)) {
        const std::string n = e.path().filename().string();
        if (n.size() != base.size() + kAsideRandom + 5 || n.compare(0, base.size(), base) != 0 ||
            n.compare(n.size() - 5, 5, kAsideEnd) != 0)
            continue;
        std::error_code fe;
        if (e.symlink_status(fe).type() == std::filesystem::file_type::regular &&
            now - e.last_write_time(fe) > std::chrono::hours(1) && !fe)
            ::unlink(e.path().c_str());
    }
}
}  // namespace

bool WriteFileReplace(const std::string& path, const std::string& bytes, std::string* error, unsigned mode) {
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string stem = AsideStem(dir, slash == std::string::npos ? path : path.substr(slash + 1));
    // A name of its own, made new (O_CREAT|O_EXCL): whatever lies at any other name, a link to the
    // save, a FIFO, a directory, another writer's file, is never opened.
    std::string tmp = stem + std::string(kAsideRandom, 'X') + kAsideEnd;
    const int fd = ::mkostemps(tmp.data(), 5, O_CLOEXEC);
    auto fail = [&](int e) {
        if (error) *error = std::strerror(e);
        return false;
    };
    if (fd < 0) return fail(errno);
    bool ok = ::fchmod(fd, static_cast<mode_t>(mode)) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    int e = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        e = errno;
    }
    if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) {
        ok = false;
        e = errno;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        return fail(e);
    }
    // The rename is only durable once the directory is: a power loss could otherwise bring the
    // old file back, or none. A file system that cannot sync a directory says EINVAL.
    const int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        const bool synced = ::fsync(dfd) == 0 || errno == EINVAL || errno == EROFS;
        e = errno;
        ::close(dfd);
        if (!synced) return fail(e);
    }
    SweepLeftovers(dir, stem);
    return true;
}

bool WriteNamedFile(const std::string& path, const std::string& bytes, std::string* error) {
    // Without blocking, and refused unless a regular file opened: a FIFO with no reader would hold
    // the write for ever, and a device is no place for it. Only then is it emptied.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
    if (fd < 0) {
        const int e = errno;
        if (error)
            *error = e == ENXIO ? "it is " + KindOf(path, Links::Follow) + ", not a regular file" : std::strerror(e);
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && !S_ISREG(st.st_mode)) {
        if (error) *error = "it is " + KindOfMode(st.st_mode) + ", not a regular file";
        ::close(fd);
        return false;
    }
    ok = ok && ::ftruncate(fd, 0) == 0 && WriteAll(fd, bytes);
    const int e = errno;
    if (::close(fd) != 0 && ok) ok = false;
    if (!ok && error) *error = std::strerror(e);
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

namespace {
bool (*g_arriving)(const std::string&) = nullptr;
}  // namespace

bool Arriving(const std::string& file) { return g_arriving && g_arriving(file); }

void SetArriving(bool (*arriving)(const std::string& file)) { g_arriving = arriving; }

}  // namespace files
