#include "platform/sdl/SdlResources.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/Platform.h"
#include "platform/System.h"

namespace {
std::atomic<uint32_t> nextId{1};

bool FileExists(const std::string& file) {
    if (std::FILE* f = std::fopen(file.c_str(), "rb")) {
        std::fclose(f);
        return true;
    }
    return false;
}

bool EndsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// "Images/a/b.png" and "a/b" both name the picture "a/b".
std::string PictureName(std::string_view path) {
    if (path.substr(0, 7) == "Images/") path.remove_prefix(7);
    if (EndsWith(path, ".png")) path.remove_suffix(4);
    return std::string(path);
}

void Warn(const std::string& message) {
    if (Ctx().system) Ctx().system->DebugLog(System::Level::Warning, message);
}

bool ParseFloat(const std::string& s, float& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtof(s.c_str(), &end);
    return end && *end == '\0' && out >= 0;
}
}  // namespace

SdlResources::SdlResources(std::string assetsRoot) : root_(std::move(assetsRoot)) {
    while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
}

SdlResources::~SdlResources() {
    for (auto& [path, surface] : decoded_) SDL_FreeSurface(surface);
}

namespace {
SDL_Surface* Decode(const std::string& file) {
    SDL_Surface* loaded = IMG_Load(file.c_str());
    SDL_Surface* rgba = loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
    if (loaded) SDL_FreeSurface(loaded);
    return rgba;
}
}  // namespace

void SdlResources::PreloadPictures() {
    std::vector<std::string> names, files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(root_ + "/Images", ec)) {
        const std::string f = entry.path().string();
        if (!EndsWith(f, ".png")) continue;
        std::string name = "Images/" + entry.path().stem().string();
        if (sprites_.count(name) || decoded_.count(name)) continue;
        names.push_back(std::move(name));
        files.push_back(f);
    }
    if (files.empty()) return;
    IMG_Init(IMG_INIT_PNG);  // the decoder library is set up once, here, before the threads
    std::vector<SDL_Surface*> out(files.size(), nullptr);
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i; (i = next.fetch_add(1)) < files.size();) out[i] = Decode(files[i]);
    };
#ifdef __EMSCRIPTEN__
    const unsigned n = 1;  // the page has one thread
#else
    const unsigned n = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
#endif
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < n; ++t) pool.emplace_back(work);
    work();
    for (auto& t : pool) t.join();
    for (size_t i = 0; i < files.size(); ++i)
        if (out[i]) decoded_.emplace(names[i], out[i]);
}

std::string SdlResources::FileFor(const std::string& path, const char* folder, const char* ext) const {
    std::string_view p = path;
    std::string_view f = folder;
    bool hasFolder = p.size() > f.size() && p.substr(0, f.size()) == f && p[f.size()] == '/';
    std::string base = root_ + "/" + (hasFolder ? "" : std::string(folder) + "/") + path;
    if (FileExists(base + ext)) return base + ext;
    if (EndsWith(path, ext) && FileExists(base)) return base;
    return {};
}

void SdlResources::WarnMissing(const std::string& path, const char* what) {
    if (missing_.insert(path).second) Warn(std::string("Resources: no ") + what + " at '" + path + "'");
}

int SdlResources::ParseSlices(std::string_view text, std::unordered_map<std::string, SliceBorder>& out) {
    int bad = 0;
    std::istringstream in{std::string(text)};
    std::string line;
    while (std::getline(in, line)) {
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string name, l, b, r, t, extra;
        if (!(words >> name)) continue;  // blank or comment
        SliceBorder border;
        if (!(words >> l >> b >> r >> t) || (words >> extra) || !ParseFloat(l, border.left) ||
            !ParseFloat(b, border.bottom) || !ParseFloat(r, border.right) || !ParseFloat(t, border.top)) {
            ++bad;
            continue;
        }
        out[PictureName(name)] = border;
    }
    return bad;
}

const std::unordered_map<std::string, SliceBorder>& SdlResources::slices() {
    if (slicesLoaded_) return slices_;
    slicesLoaded_ = true;
    std::ifstream in(root_ + "/Images/slices.txt", std::ios::binary);
    if (!in) return slices_;  // no sliced pictures
    std::stringstream text;
    text << in.rdbuf();
    if (int bad = ParseSlices(text.str(), slices_); bad > 0)
        Warn("Resources: skipped " + std::to_string(bad) + " unreadable line(s) in " + root_ + "/Images/slices.txt");
    return slices_;
}

std::shared_ptr<Sprite> SdlResources::LoadSprite(const std::string& path) {
    if (auto it = sprites_.find(path); it != sprites_.end()) return it->second;
    if (missing_.count(path)) return nullptr;
    std::string file;
    SDL_Surface* rgba = nullptr;
    if (auto pre = decoded_.find(path); pre != decoded_.end()) {
        rgba = pre->second;
        decoded_.erase(pre);
    } else {
        file = FileFor(path, "Images", ".png");
        rgba = file.empty() ? nullptr : Decode(file);
    }
    if (!rgba) {
        WarnMissing(path, file.empty() ? "picture" : "readable picture");
        return nullptr;
    }
    auto sprite = std::make_shared<Sprite>();
    sprite->path = path;
    sprite->width = rgba->w;
    sprite->height = rgba->h;
    sprite->surface = rgba;
    sprite->id = nextId++;
    auto& table = slices();
    if (auto it = table.find(PictureName(path)); it != table.end()) sprite->border = it->second;
    sprites_.emplace(path, sprite);
    return sprite;
}

std::shared_ptr<Font> SdlResources::LoadFont(const std::string& path) {
    if (auto it = fonts_.find(path); it != fonts_.end()) return it->second;
    if (missing_.count(path)) return nullptr;
    std::string file = FileFor(path, "Fonts", ".ttf");
    if (file.empty()) {
        WarnMissing(path, "font");
        return nullptr;
    }
    auto font = std::make_shared<Font>();
    font->path = file;
    font->id = nextId++;
    fonts_.emplace(path, font);
    return font;
}

std::shared_ptr<AudioClip> SdlResources::LoadClip(const std::string& path) {
    if (auto it = clips_.find(path); it != clips_.end()) return it->second;
    if (missing_.count(path)) return nullptr;
    std::string file = FileFor(path, "Sounds", ".wav");
    if (file.empty()) {
        WarnMissing(path, "sound");
        return nullptr;
    }
    auto clip = std::make_shared<AudioClip>();
    clip->path = path;
    clip->file = file;
    clip->id = nextId++;
    clips_.emplace(path, clip);
    return clip;
}
