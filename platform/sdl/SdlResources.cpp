#include "platform/sdl/SdlResources.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/Files.h"
#include "platform/ImageApi.h"
#include "platform/Platform.h"
#include "platform/System.h"
#include "platform/sdl/SdlText.h"
#include "platform/sdl/TtfApi.h"

namespace {
#ifndef __EMSCRIPTEN__
// The cores this process may run on (its affinity), at least 1.
unsigned UsableCores() {
#if defined(__linux__) && !defined(__ANDROID__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}
#endif

bool FileExists(const std::string& file) { return ::access(file.c_str(), R_OK) == 0; }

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
    if (CurrentPlatform().system) CurrentPlatform().system->DebugLog(System::Level::Warning, message);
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
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        stop_ = true;
    }
    queueReady_.notify_all();
    for (SDL_Thread* t : decoders_) SDL_WaitThread(t, nullptr);
    if (loader_) SDL_WaitThread(loader_, nullptr);
}

namespace {
SDL_Surface* (*g_pictureSource)(const std::string&) = nullptr;
}  // namespace

void SdlResources::SetPictureSource(SDL_Surface* (*source)(const std::string& file)) { g_pictureSource = source; }

SDL_Surface* SdlResources::DecodePicture(const std::string& file) {
    if (g_pictureSource)
        if (SDL_Surface* s = g_pictureSource(file)) return s;
    const ImageApi* img = ImageLibrary();
    SDL_Surface* loaded = img ? img->IMG_Load(file.c_str()) : nullptr;
    // Pictures with an alpha channel decode as RGBA32 already: no second copy of their pixels.
    if (!loaded || loaded->format->format == SDL_PIXELFORMAT_RGBA32) return loaded;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    return rgba;
}

// A picture whose pixels are wanted later: decoded by a background decoder or, if none got to
// it yet, by whoever asks first; shared by the sprite and the decoders.
struct SdlResources::Pending {
    std::string file;
    std::mutex m;
    std::condition_variable done;
    enum class State { Waiting, Decoding, Done } state = State::Waiting;
    SDL_Surface* result = nullptr;  // owned until taken
    ~Pending() {
        if (result) SDL_FreeSurface(result);
    }
    // The decoders' side: decodes unless someone already does or did.
    void DecodeIfWaiting() {
        {
            std::lock_guard<std::mutex> lock(m);
            if (state != State::Waiting) return;
            state = State::Decoding;
        }
        SDL_Surface* s = DecodePicture(file);
        {
            std::lock_guard<std::mutex> lock(m);
            result = s;
            state = State::Done;
        }
        done.notify_all();
    }
    // The sprite's side: the pixels, decoded here if no decoder has started on them.
    SDL_Surface* Take() {
        std::unique_lock<std::mutex> lock(m);
        if (state == State::Waiting) {
            state = State::Decoding;
            lock.unlock();
            SDL_Surface* s = DecodePicture(file);
            lock.lock();
            state = State::Done;
            return s;
        }
        done.wait(lock, [this] { return state == State::Done; });
        SDL_Surface* s = result;
        result = nullptr;
        return s;
    }
};

void SdlResources::Queue(const std::shared_ptr<Pending>& p) {
    if (decoders_.empty()) return;  // no decoder: each picture decodes when first drawn
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        queue_.push_back(p);
    }
    queueReady_.notify_one();
}

void SdlResources::StartDecoding() {
    StartDecoders();
    LoadLibraries();  // the decoders wait for the picture library
}

bool SdlResources::PngSize(const std::string& file, int& width, int& height) {
    // A few system calls a picture: every picture the game loads is sized this way at start.
    unsigned char head[24];
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);  // a FIFO does not hold it up
    if (fd < 0) return false;
    struct stat st {};
    const bool read = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                      ::pread(fd, head, sizeof head, 0) == static_cast<ssize_t>(sizeof head);
    ::close(fd);
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (!read || std::memcmp(head, kSignature, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0) return false;
    auto be = [](const unsigned char* b) {
        return (static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
               (static_cast<uint32_t>(b[2]) << 8) | b[3];
    };
    constexpr uint32_t kMaxSide = 1u << 15;
    const uint32_t w = be(head + 16), h = be(head + 20);
    if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

namespace {
// A thread made through SDL: SDL frees what it keeps for a thread (an error's text, which a
// picture that does not decode leaves) when a thread of its own ends, not one it did not make.
SDL_Thread* StartThread(const char* name, std::function<void()> body) {
    auto* f = new std::function<void()>(std::move(body));
    SDL_Thread* t = SDL_CreateThread(
        [](void* p) -> int {
            std::unique_ptr<std::function<void()>> run(static_cast<std::function<void()>*>(p));
            (*run)();
            return 0;
        },
        name, f);
    if (!t) delete f;
    return t;
}
}  // namespace

void SdlResources::StartDecoders() {
    if (decodersStarted_) return;
    decodersStarted_ = true;
#ifdef __EMSCRIPTEN__
    const unsigned n = 0;  // the page has one thread: every picture decodes when first drawn
#else
    const unsigned n = std::clamp(UsableCores(), 1u, 4u);
#endif
    for (unsigned t = 0; t < n; ++t) {
        SDL_Thread* thread = StartThread("decoder", [this] {
            for (;;) {
                std::shared_ptr<Pending> p;
                {
                    std::unique_lock<std::mutex> lock(queueMutex_);
                    queueReady_.wait(lock, [this] { return stop_ || (librariesLoaded_ && !queue_.empty()); });
                    if (stop_) return;
                    p = std::move(queue_.front());
                    queue_.pop_front();
                }
                p->DecodeIfWaiting();
            }
        });
        if (thread) decoders_.push_back(thread);
    }
}

void SdlResources::PrefetchFonts() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(root_ + "/Fonts", ec))
        if (entry.path().extension() == ".ttf") PrefetchFontFile(entry.path().string());
}

void SdlResources::LoadLibraries() {
#ifdef __EMSCRIPTEN__
    return;  // one thread: each library loads when first wanted
#endif
    if (loaderStarted_) return;
    loaderStarted_ = true;
    // The libraries pictures and text need, loaded by a thread of their own made after the
    // decoders: a thread cannot start while a library is being mapped. The pictures' first, for
    // the decoders waiting on it.
    loader_ = StartThread("loader", [this] {
        PrefetchFonts();
        ImageLibrary();
        {
            std::lock_guard<std::mutex> lock(queueMutex_);
            librariesLoaded_ = true;
        }
        queueReady_.notify_all();
        TtfLibrary();
    });
    if (!loader_) {
        // No thread to load them: the decoders load the picture library with their first picture.
        {
            std::lock_guard<std::mutex> lock(queueMutex_);
            librariesLoaded_ = true;
        }
        queueReady_.notify_all();
    }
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
    const std::string file = FileFor(path, "Images", ".png");
    auto sprite = std::make_shared<Sprite>();
    if (!file.empty() && PngSize(file, sprite->width, sprite->height)) {
        // The size is known now; the pixels are decoded in the background, or when first drawn,
        // so start-up waits only for the pictures its first frame shows.
        StartDecoding();
        auto pending = std::make_shared<Pending>();
        pending->file = file;
        if (!files::Arriving(file)) Queue(pending);
        const int w = sprite->width, h = sprite->height;
        // A picture of the page's that comes after its first frame: decoded once it is here.
        if (files::Arriving(file)) sprite->waiting = [file] { return files::Arriving(file); };
        sprite->decode = [pending, path, w, h]() -> SDL_Surface* {
            SDL_Surface* s = pending->Take();
            if (s && (s->w != w || s->h != h)) {
                SDL_FreeSurface(s);
                s = nullptr;
            }
            if (!s) Warn("Resources: no readable picture at '" + path + "'");
            return s;
        };
    } else {
        SDL_Surface* rgba = file.empty() ? nullptr : DecodePicture(file);
        if (!rgba) {
            WarnMissing(path, file.empty() ? "picture" : "readable picture");
            return nullptr;
        }
        sprite->width = rgba->w;
        sprite->height = rgba->h;
        sprite->surface = rgba;
    }
    // A program's own decoder hands a picture's pixels once: those are kept.
    if (!file.empty() && !g_pictureSource) {
        const int w = sprite->width, h = sprite->height;
        sprite->reload = [file, path, w, h]() -> SDL_Surface* {
            SDL_Surface* s = DecodePicture(file);
            if (s && (s->w != w || s->h != h)) {
                SDL_FreeSurface(s);
                s = nullptr;
            }
            if (!s) Warn("Resources: no readable picture at '" + path + "' any more");
            return s;
        };
    }
    sprite->path = path;
    sprite->id = NextResourceId();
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
    font->id = NextResourceId();
    fonts_.emplace(path, font);
    return font;
}

std::shared_ptr<Sound> SdlResources::LoadClip(const std::string& path) {
    if (auto it = clips_.find(path); it != clips_.end()) return it->second;
    if (missing_.count(path)) return nullptr;
#ifdef __EMSCRIPTEN__
    // The page's package carries a sound as OGG where that is the smaller (tools/web/pack-assets.sh).
    std::string file = FileFor(path, "Sounds", ".ogg");
    if (file.empty()) file = FileFor(path, "Sounds", ".wav");
#else
    std::string file = FileFor(path, "Sounds", ".wav");
#endif
    if (file.empty()) {
        WarnMissing(path, "sound");
        return nullptr;
    }
    auto clip = std::make_shared<Sound>();
    clip->path = path;
    clip->file = file;
    clip->id = NextResourceId();
    clips_.emplace(path, clip);
    return clip;
}
