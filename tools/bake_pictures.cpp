// velmora-bake-pictures ASSETS_DIR [--check]: decodes the pictures ASSETS_DIR/Images/preload.txt
// names, with the game's own decoder, into ASSETS_DIR/Images/preload.rgba (the first screen's
// pictures, mapped at start instead of decoded). --check writes nothing and fails when the file
// is not what it would write. tools/make_assets.sh runs it after the pictures are rendered.
#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/sdl/PictureCache.h"
#include "platform/sdl/SdlResources.h"

// Returns 2 for bad arguments, 1 for any failure and 0 on success. Every picture is decoded before
// the output is touched, so one bad picture leaves the existing preload.rgba as it was.
int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 || (argc == 3 && std::strcmp(argv[2], "--check") != 0)) {
        std::fprintf(stderr, "usage: velmora-bake-pictures ASSETS_DIR [--check]\n");
        return 2;
    }
    const std::string images = std::string(argv[1]) + "/Images";
    const bool check = argc == 3;
    std::ifstream in(images + "/preload.txt", std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "velmora-bake-pictures: cannot read %s/preload.txt\n", images.c_str());
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::vector<PictureCache::Picture> pictures;
    for (const std::string& name : SdlResources::ParsePreload(text.str())) {
        const std::string file = images + "/" + name + ".png";
        PictureCache::Picture p;
        p.name = name;
        // The decoder runs only once the fingerprint is read, so a null surface covers both
        // failures.
        SDL_Surface* s = PictureCache::ReadFingerprint(file, p.png) ? SdlResources::DecodePicture(file) : nullptr;
        if (!s || s->w != p.png.width || s->h != p.png.height) {
            std::fprintf(stderr, "velmora-bake-pictures: cannot decode %s\n", file.c_str());
            // A size mismatch gets here with a live surface, which still has to be freed.
            if (s) SDL_FreeSurface(s);
            return 1;
        }
        p.rgba.resize(static_cast<size_t>(s->w) * s->h * 4);
        // Rows are copied one by one because SDL may pad them. With a width of 3 and a pitch of
        // 16, row 2 is read from byte 32 but stored at byte 24, leaving no gaps.
        for (int y = 0; y < s->h; ++y)
            std::memcpy(p.rgba.data() + static_cast<size_t>(y) * s->w * 4,
                        static_cast<const uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch,
                        static_cast<size_t>(s->w) * 4);
        SDL_FreeSurface(s);
        pictures.push_back(std::move(p));
    }
    const std::string out = images + "/preload.rgba";
    std::string bytes, why;
    // Both modes serialize; with --check the write is skipped and bytes is kept for the comparison
    // below.
    if (!PictureCache::Serialize(pictures, bytes, &why) || (!check && !files::WriteFileReplace(out, bytes, &why))) {
        std::fprintf(stderr, "velmora-bake-pictures: cannot write %s: %s\n", out.c_str(), why.c_str());
        return 1;
    }
    if (check) {
        std::string now;
        // The limit is one byte above the expected size, so a longer file cannot be cut to a
        // matching length and pass as current.
        if (!files::ReadFile(out, now, bytes.size() + 1) || now != bytes) {
            std::fprintf(stderr, "velmora-bake-pictures: %s is out of date (run tools/make_assets.sh)\n", out.c_str());
            return 1;
        }
    }
    std::printf("%s: %zu pictures\n", out.c_str(), pictures.size());
    return 0;
}
