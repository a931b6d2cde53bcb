#pragma once
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/Resources.h"

struct SDL_Thread;
struct SDL_Surface;

// Loads the game's resources from an assets folder:
//   "Images/x" -> <root>/Images/x.png, decoded to an RGBA32 surface kept in the Sprite;
//   "Fonts/x"  -> <root>/Fonts/x.ttf;
//   "Sounds/x" -> <root>/Sounds/x.wav.
// Nine-slice borders come from <root>/Images/slices.txt, lines "NAME LEFT BOTTOM RIGHT TOP" where
// NAME is the picture's path below Images/ without extension ('#' starts a comment).
// Results are cached by path; a path that names nothing yields nullptr and one warning.
// Needs no window or renderer.
class SdlResources : public Resources {
public:
    explicit SdlResources(std::string assetsRoot);
    ~SdlResources() override;

    std::shared_ptr<Sprite> LoadSprite(const std::string& path) override;
    std::shared_ptr<Font> LoadFont(const std::string& path) override;
    std::shared_ptr<Sound> LoadClip(const std::string& path) override;

    const std::string& root() const { return root_; }
    // Starts the background decoders and the loading of the picture library they need, so that
    // the pictures the start loads decode while it goes on. A picture's size comes from its file's
    // header when it is loaded; its pixels are decoded on these threads in the order the pictures
    // were loaded, or by the first Sprite::Surface() that gets there before them, so start-up
    // waits only for what its first frame draws and pictures never loaded are never decoded.
    void StartDecoding();
    // Starts loading the picture and text libraries on a thread of their own, if not already
    // (the start calls it once its window is open).
    void LoadLibraries();
    // Decodes a picture file to an RGBA32 surface (nullptr if it cannot), as every picture is.
    static SDL_Surface* DecodePicture(const std::string& file);
    // A program's own decoder, asked first for each picture file (the page's pictures come decoded
    // by the browser): an RGBA32 surface, or null for SDL_image to decode the file.
    static void SetPictureSource(SDL_Surface* (*source)(const std::string& file));
    // A PNG file's picture size, from its header; false when it does not start like a PNG.
    static bool PngSize(const std::string& file, int& width, int& height);
    // The borders read from slices.txt (read on first use), by picture name.
    const std::unordered_map<std::string, SliceBorder>& slices();
    // Parses slices.txt text into `out`; returns the number of lines that could not be read.
    static int ParseSlices(std::string_view text, std::unordered_map<std::string, SliceBorder>& out);

private:
    std::string FileFor(const std::string& path, const char* folder, const char* ext) const;
    void WarnMissing(const std::string& path, const char* what);
    std::string root_;
    bool slicesLoaded_ = false;
    std::unordered_map<std::string, SliceBorder> slices_;
    std::unordered_map<std::string, std::shared_ptr<Sprite>> sprites_;
    struct Pending;
    void StartDecoders();
    std::mutex queueMutex_;
    std::condition_variable queueReady_;
    std::deque<std::shared_ptr<Pending>> queue_;
    void Queue(const std::shared_ptr<Pending>& p);
    bool stop_ = false, decodersStarted_ = false, loaderStarted_ = false, librariesLoaded_ = false;
    void PrefetchFonts();  // the assets' font files read into memory (see PrefetchFontFile)
    std::vector<SDL_Thread*> decoders_;
    SDL_Thread* loader_ = nullptr;  // of the picture and text libraries
    std::unordered_map<std::string, std::shared_ptr<Font>> fonts_;
    std::unordered_map<std::string, std::shared_ptr<Sound>> clips_;
    std::unordered_set<std::string> missing_;
};
