#include "app/game/GameLanguage.h"

#include <filesystem>

#include "InstallPaths.h"
#include "Scripts/Translation.h"
#include "platform/Files.h"
#include "platform/sdl/SdlText.h"

std::vector<std::string> LocaleCandidates() {
    std::vector<std::string> out;
    std::error_code ec;
    const std::string exeDir = files::ExecutableDir();
    const std::string build = std::filesystem::weakly_canonical(install_paths::kBuildDir, ec).string() + "/";
    const std::string exe = exeDir.empty() ? "" : std::filesystem::weakly_canonical(exeDir, ec).string() + "/";
    if (!exe.empty() && exe.compare(0, build.size(), build) == 0)
        out.push_back(files::Join(install_paths::kBuildDir, "locale"));
    // share/velmora holds the assets, share/locale the catalogs.
    if (!exeDir.empty()) out.push_back(files::Join(files::Join(exeDir, install_paths::kBinToAssets), "../locale"));
    out.push_back(files::Join(install_paths::kAssetsDir, "../locale"));
    return out;
}

void UseLanguageFace(const std::string& code) {
    struct Face {
        const char *lang, *script;
        bool rtl;
    };
    static constexpr Face kFaces[] = {{"ja", "", false}, {"ko", "", false},     {"zh", "", false},
                                      {"tw", "", false}, {"th", "Thai", false}, {"ar", "Arab", true}};
    std::vector<FallbackFace> faces;
    std::error_code ec;
    for (const Face& f : kFaces) {
        if (code != f.lang) continue;
        const std::string name = "velmora-" + code + ".otf";
        std::vector<std::string> dirs;
        for (const std::string& locale : LocaleCandidates()) dirs.push_back(files::Join(locale, "../fonts"));
        const std::string exeDir = files::ExecutableDir();
        if (!exeDir.empty()) dirs.push_back(files::Join(files::Join(exeDir, install_paths::kBinToAssets), "Fonts"));
        dirs.push_back(files::Join(install_paths::kAssetsDir, "Fonts"));
        for (const std::string& d : dirs)
            if (std::filesystem::is_regular_file(files::Join(d, name), ec)) {
                faces.push_back({files::Join(d, name), f.script, f.rtl});
                break;
            }
    }
    SetFallbackFaces(std::move(faces));
}

bool UseLanguage(const std::string& code, std::string* why) {
    if (code.empty() || code == "en") {
        tr::Use(Catalog(), "en");
        return true;
    }
    std::string reason = "no catalog for '" + code + "'";
    for (const std::string& dir : LocaleCandidates()) {
        std::string bytes, readWhy;
        const std::string path = files::Join(dir, code + "/LC_MESSAGES/velmora.mo");
        const files::ReadResult r = files::Read(path, bytes, 4 << 20, &readWhy, files::Links::Follow);
        if (r == files::ReadResult::Missing) continue;
        Catalog c;
        if (r == files::ReadResult::Ok && c.Load(bytes, &readWhy)) {
            tr::Use(std::move(c), code);
            return true;
        }
        reason = path + ": " + readWhy;
        break;
    }
    tr::Use(Catalog(), "en");
    if (why) *why = reason;
    return false;
}
