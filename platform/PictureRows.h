#pragma once
// A picture one row at a time: read from its PNG or JPEG, averaged down to the size it is shown
// at, re-encoded for the cache, without the whole picture ever in memory at its own size.
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace picture::rows {

// Takes a picture's rows in order, each RGBA (width × 4 bytes); false stops the reading.
class Sink {
public:
    virtual ~Sink() = default;
    virtual bool Row(const uint8_t* rgba) = 0;
};

// Rows averaged down to out × outHeight: each pixel the mean of the area of the picture it covers,
// colours weighted by their alpha (a transparent pixel lends its colour nothing).
class Reducer : public Sink {
public:
    Reducer(int width, int height, int outWidth, int outHeight);
    ~Reducer() override;
    bool Row(const uint8_t* rgba) override;
    // The reduced picture (RGBA32), once every row came; null before, or when it could not be made.
    SDL_Surface* Take();
    // The rows of a whole RGBA32 surface.
    bool Rows(const SDL_Surface& s);

private:
    void Emit();
    int w_, h_, ow_, oh_;
    int y_ = 0, out_ = 0;  // the next row in and out
    SDL_Surface* surface_ = nullptr;
    std::vector<int> col_;                  // the output column a pixel of a row starts in
    std::vector<float> first_, rest_;       // its share of that column and of the next
    std::vector<float> line_, acc_, next_;  // a row averaged across, the output row and the next one
};

enum class Read { Done, Unsupported, Failed };
// Hands the rows of a PNG (not interlaced) or a JPEG (not CMYK) to `sink` as RGBA, the pixels
// SDL_image's decode converted to RGBA32 has. Unsupported: a kind only read whole, or no libpng
// and libjpeg here (the page); Failed: it does not decode, `why` says how.
Read ReadRows(const std::string& bytes, bool png, int width, int height, Sink& sink, std::string& why);

// Rows encoded as SDL_image encodes a picture (IMG_SavePNG_RW, IMG_SaveJPG_RW): the same bytes.
class Encoder : public Sink {
public:
    // Null when the library is not here.
    static std::unique_ptr<Encoder> Png(int width, int height, std::string& out);
    static std::unique_ptr<Encoder> Jpeg(int width, int height, int quality, std::string& out);
    // After the last row: false when the file could not be made.
    virtual bool Finish() = 0;

protected:
    bool Failed() {
        failed_ = true;
        return false;
    }
    bool failed_ = false;
};

}  // namespace picture::rows
