#include "platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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
std::string Canonical(const std::string& path) {
    std::error_code ec;
    auto p = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : p.string();
}
}  // namespace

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

bool ReadFile(const std::string& path, std::string& out, size_t maxBytes) {
    out.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    struct stat st{};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<unsigned long long>(st.st_size) <= maxBytes;
    if (ok) {
        out.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        while (ok && got < out.size()) {
            ssize_t n = ::read(fd, out.data() + got, out.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) ok = false;
            else got += static_cast<size_t>(n);
        }
    }
    ::close(fd);
    if (!ok) out.clear();
    return ok;
}

bool WriteFileReplace(const std::string& path, const std::string& bytes, std::string* error) {
    const std::string tmp = path + ".part";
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
    ok = ok && ::fsync(fd) == 0;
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
        std::string c = Canonical(dir);
        for (auto& o : out)
            if (o == c) return;
        out.push_back(c);
    };
    const std::string exeDir = ExecutableDir();
    // A program still in its build tree plays with the source tree's assets, even when an older
    // install sits under the prefix.
    const std::string exe = Canonical(exeDir) + "/", build = Canonical(install_paths::kBuildDir) + "/";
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
