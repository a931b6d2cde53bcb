/*
 * Reads a picture one row at a time, averages the rows down to a smaller surface, and writes rows
 * out as a PNG or JPEG file. ReadRows decodes with libpng or libjpeg and hands RGBA rows, top to
 * bottom, to a sink, which may be a Reducer, an encoder or both. An encoder takes its rows in
 * order and then needs Finish, while a Reducer gives up its surface once the last row is in.
 * Library errors jump back to the function that made the call, so each entry into a library sets
 * its own jump target first. Where the libraries are not built in, reading answers Unsupported and
 * the encoders are null.
 */
#include "platform/PictureRows.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(VELMORA_PICTURE_ROWS) && !defined(__EMSCRIPTEN__)
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <png.h>

#include "platform/LateLibrary.h"
#define VELMORA_ROWS_LIBRARIES 1
#endif

namespace picture::rows {

// ---- averaging down ----

Reducer::Reducer(int width, int height, int outWidth, int outHeight)
    : w_(width), h_(height), ow_(outWidth), oh_(outHeight) {
    // Reduction only. With an output side larger than the input, a pixel could span more than two
    // columns, which the tables cannot express. Returning here leaves surface_ null, so Row and
    // Take fail.
    if (w_ <= 0 || h_ <= 0 || ow_ <= 0 || oh_ <= 0 || ow_ > w_ || oh_ > h_) return;
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, ow_, oh_, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface_) return;
    // In units of width × outWidth a pixel is outWidth long and an output column width long, so a
    // pixel lies in one column or across the edge of two; its shares are of the column's length.
    col_.resize(static_cast<size_t>(w_));
    first_.resize(static_cast<size_t>(w_));
    rest_.resize(static_cast<size_t>(w_));
    for (int x = 0; x < w_; ++x) {
        // Going from 5 pixels to 2, pixel 2 runs from 4 to 6 and the column edge is at 5. It gives
        // 1/5 to column 0 and 1/5 to column 1; pixels 0 and 1 give 2/5 each, so column 0 adds up
        // to one. The 64-bit products keep large sides from overflowing.
        const int64_t start = int64_t(x) * ow_, end = start + ow_;
        const int o = static_cast<int>(start / w_);
        const int64_t edge = int64_t(o + 1) * w_;
        col_[size_t(x)] = o;
        first_[size_t(x)] = static_cast<float>(std::min(end, edge) - start) / static_cast<float>(w_);
        rest_[size_t(x)] = static_cast<float>(std::max<int64_t>(0, end - edge)) / static_cast<float>(w_);
    }
    // One column longer than the output. The last pixel ends exactly on the picture's edge, so its
    // rest is 0, and Row carries over just the ow_ real columns.
    line_.assign(size_t(ow_) * 4 + 4, 0.f);
    acc_.assign(size_t(ow_) * 4, 0.f);
    next_.assign(size_t(ow_) * 4, 0.f);
}

// Frees a surface that was not taken; Take clears the pointer.
Reducer::~Reducer() {
    if (surface_) SDL_FreeSurface(surface_);
}

bool Reducer::Row(const uint8_t* p) {
    // Refuses a row beyond the height, so Emit cannot write past the surface.
    if (!surface_ || y_ >= h_) return false;
    std::fill(line_.begin(), line_.end(), 0.f);
    for (int x = 0; x < w_; ++x, p += 4) {
        // Colours are weighted by alpha so that transparent pixels do not tint their neighbours.
        // Half opaque red and half transparent green gives red 255, green 0 and alpha 128 after
        // Emit divides the weight out.
        const float a = p[3];
        const float v[4] = {p[0] * a, p[1] * a, p[2] * a, a};
        float* to = &line_[size_t(col_[size_t(x)]) * 4];
        const float f = first_[size_t(x)], r = rest_[size_t(x)];
        for (int c = 0; c < 4; ++c) to[c] += f * v[c];
        if (r > 0)
            for (int c = 0; c < 4; ++c) to[4 + c] += r * v[c];
    }
    // The same across rows: this row's share of the output row it starts in, and of the next.
    const int64_t start = int64_t(y_) * oh_, end = start + oh_;
    // An output row is complete once an input row starts beyond it. Going from 5 rows to 2, row 2
    // is split between both outputs and row 3 starts in output 1, so output 0 is written then. As
    // oh_ is at most h_, a row reaches no further than one output row ahead, and next_ is enough.
    const int o = static_cast<int>(start / h_);
    while (out_ < o) Emit();
    const int64_t edge = int64_t(o + 1) * h_;
    const float f = static_cast<float>(std::min(end, edge) - start) / static_cast<float>(h_);
    const float r = static_cast<float>(std::max<int64_t>(0, end - edge)) / static_cast<float>(h_);
    for (size_t i = 0; i < acc_.size(); ++i) acc_[i] += f * line_[i];
    if (r > 0)
        for (size_t i = 0; i < next_.size(); ++i) next_[i] += r * line_[i];
    // No later row will start beyond the last output row, so it is written here.
    if (++y_ == h_)
        while (out_ < oh_) Emit();
    return true;
}

// Writes the finished output row, then makes the share already gathered for the next row the
// current one and starts a new empty one.
void Reducer::Emit() {
    // Rows are pitch bytes apart, which may be more than ow_ * 4.
    auto* row = static_cast<uint8_t*>(surface_->pixels) + size_t(out_) * size_t(surface_->pitch);
    // Each output pixel's shares add up to one.
    for (int x = 0; x < ow_; ++x) {
        const float* v = &acc_[size_t(x) * 4];
        // The alpha sum is also the weight of the colours: dividing by it restores plain colour.
        // Where it is 0 the colour is set to 0 rather than divided by nothing. The clamps hold
        // float rounding within a byte.
        const float a = v[3];
        for (int c = 0; c < 3; ++c)
            row[x * 4 + c] = a > 0 ? static_cast<uint8_t>(std::clamp(std::lround(v[c] / a), 0L, 255L)) : 0;
        row[x * 4 + 3] = static_cast<uint8_t>(std::clamp(std::lround(a), 0L, 255L));
    }
    acc_.swap(next_);
    std::fill(next_.begin(), next_.end(), 0.f);
    ++out_;
}

SDL_Surface* Reducer::Take() {
    // A half-filled picture is not handed out. After a successful call the surface is the
    // caller's, and a second call gives null.
    if (!surface_ || y_ != h_) return nullptr;
    SDL_Surface* s = surface_;
    surface_ = nullptr;
    return s;
}

// Feeds a picture decoded whole through the same averaging. It needs a reducer that has had no
// rows yet, since Row refuses anything past h_.
bool Reducer::Rows(const SDL_Surface& s) {
    if (s.format->format != SDL_PIXELFORMAT_RGBA32 || s.w != w_ || s.h != h_) return false;
    for (int y = 0; y < s.h; ++y)
        if (!Row(static_cast<const uint8_t*>(s.pixels) + size_t(y) * size_t(s.pitch))) return false;
    return true;
}

#ifndef VELMORA_ROWS_LIBRARIES
// With this answer DecodeTo decodes the whole picture and then averages it down.
Read ReadRows(const std::string&, bool, int, int, Sink&, std::string&) { return Read::Unsupported; }
std::unique_ptr<Encoder> Encoder::Png(int, int, std::string&) { return nullptr; }
std::unique_ptr<Encoder> Encoder::Jpeg(int, int, int, std::string&) { return nullptr; }
#else

// ---- the libraries: SDL_image's own, so loaded with it already ----

#define VELMORA_STR2(x) #x
// The extra step lets a macro argument expand before it is quoted; VELMORA_STR2 alone would quote
// the macro's name.
#define VELMORA_STR(x) VELMORA_STR2(x)
// One list makes both the struct's members and the code that fills them, so the two cannot drift
// apart. A libpng function called below must be listed here.
#define VELMORA_PNG_API(X)      \
    X(png_create_read_struct)   \
    X(png_create_write_struct)  \
    X(png_create_info_struct)   \
    X(png_destroy_read_struct)  \
    X(png_destroy_write_struct) \
    X(png_get_error_ptr)        \
    X(png_get_io_ptr)           \
    X(png_set_read_fn)          \
    X(png_set_write_fn)         \
    X(png_read_info)            \
    X(png_get_IHDR)             \
    X(png_set_strip_16)         \
    X(png_set_packing)          \
    X(png_set_expand)           \
    X(png_set_gray_to_rgb)      \
    X(png_set_add_alpha)        \
    X(png_read_update_info)     \
    X(png_get_rowbytes)         \
    X(png_read_row)             \
    X(png_set_IHDR)             \
    X(png_write_info)           \
    X(png_write_row)            \
    X(png_write_end)            \
    X(png_error)
// The create functions are listed under their real symbol names; the lower-case forms in the
// libjpeg header are macros.
#define VELMORA_JPEG_API(X)    \
    X(jpeg_std_error)          \
    X(jpeg_CreateDecompress)   \
    X(jpeg_mem_src)            \
    X(jpeg_read_header)        \
    X(jpeg_start_decompress)   \
    X(jpeg_read_scanlines)     \
    X(jpeg_finish_decompress)  \
    X(jpeg_destroy_decompress) \
    X(jpeg_CreateCompress)     \
    X(jpeg_set_defaults)       \
    X(jpeg_set_quality)        \
    X(jpeg_start_compress)     \
    X(jpeg_write_scanlines)    \
    X(jpeg_finish_compress)    \
    X(jpeg_destroy_compress)

namespace {
struct PngApi {
    VELMORA_PNG_API(VELMORA_LATE_MEMBER)
};
struct JpegApi {
    VELMORA_JPEG_API(VELMORA_LATE_MEMBER)
};
// The library's file name is built from the version numbers in the header compiled against, so the
// structs and constants used here match it. The static makes the load a one-time step, and callers
// test for null.
const PngApi* PngLib() {
    static const auto l = LoadLate<PngApi>("libpng" VELMORA_STR(PNG_LIBPNG_VER_DLLNUM) ".so." VELMORA_STR(
                                               PNG_LIBPNG_VER_SONUM),
                                           VELMORA_LATE_FILLER(VELMORA_PNG_API));
    return l.Get(nullptr);
}
const JpegApi* JpegLib() {
    static const auto l = LoadLate<JpegApi>("libjpeg.so." VELMORA_STR(JPEG_LIB_VERSION),
                                            VELMORA_LATE_FILLER(VELMORA_JPEG_API));
    return l.Get(nullptr);
}

// The libraries' errors end in a jump back to where the call was made, with their message.
struct Escape {
    std::jmp_buf jump;
    // libjpeg formats its message into a buffer taken to hold JMSG_LENGTH_MAX characters, so this
    // must not be shorter.
    char message[JMSG_LENGTH_MAX > 200 ? JMSG_LENGTH_MAX : 200] = "";
};

// libpng requires that its error handler does not return. The jump lands in the latest setjmp on
// this Escape, whose function must still be running.
void PngError(png_structp png, png_const_charp message) {
    auto* e = static_cast<Escape*>(PngLib()->png_get_error_ptr(png));
    std::snprintf(e->message, sizeof e->message, "%s", message ? message : "?");
    std::longjmp(e->jump, 1);
}
// Warnings are dropped, and the decoding or encoding goes on.
void PngWarning(png_structp, png_const_charp) {}

struct PngSource {
    const unsigned char* data;
    size_t size, at;
};
void PngRead(png_structp png, png_bytep out, size_t n) {
    auto* s = static_cast<PngSource*>(PngLib()->png_get_io_ptr(png));
    // `at` never passes `size`, so the subtraction cannot wrap, as at + n might. png_error does
    // not come back, so the copy below is not reached with too few bytes.
    if (n > s->size - s->at) PngLib()->png_error(png, "the picture is cut short");
    std::memcpy(out, s->data + s->at, n);
    s->at += n;
}
void PngAppend(png_structp png, png_bytep in, size_t n) {
    static_cast<std::string*>(PngLib()->png_get_io_ptr(png))->append(reinterpret_cast<const char*>(in), n);
}
// Nothing to flush: PngAppend puts the bytes straight into the string.
void PngFlush(png_structp) {}

// `pub` must stay the first member: libjpeg knows just that part, and JpegExit casts its pointer
// back to the whole.
struct JpegError {
    jpeg_error_mgr pub;
    Escape* escape;
};
void JpegExit(j_common_ptr c) {
    auto* e = reinterpret_cast<JpegError*>(c->err);
    (*c->err->format_message)(c, e->escape->message);
    std::longjmp(e->escape->jump, 1);
}
// Takes the place of the default, which prints messages to stderr.
void JpegQuiet(j_common_ptr) {}

// Plain data only between a setjmp and its jump: nothing there has a destructor to skip.
Read PngRows(const PngApi& api, PngSource& src, int width, int height, uint8_t* row, Sink& sink, Escape& e) {
    png_structp png = api.png_create_read_struct(PNG_LIBPNG_VER_STRING, &e, &PngError, &PngWarning);
    if (!png) return Read::Unsupported;
    png_infop info = api.png_create_info_struct(png);
    // An error in a call below returns here a second time, with a nonzero value, and ends in
    // Failed. png and info are set before this point and stay unchanged until they are destroyed,
    // so they still hold after the jump.
    if (!info || setjmp(e.jump)) {
        api.png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return Read::Failed;
    }
    api.png_set_read_fn(png, &src, &PngRead);
    api.png_read_info(png, info);
    png_uint_32 w = 0, h = 0;
    int depth = 0, type = 0, interlace = 0;
    api.png_get_IHDR(png, info, &w, &h, &depth, &type, &interlace, nullptr, nullptr);
    if (interlace != PNG_INTERLACE_NONE) {  // its rows come in seven passes: read whole
        api.png_destroy_read_struct(&png, &info, nullptr);
        return Read::Unsupported;
    }
    // Every kind to 8-bit RGBA: palettes and grey expanded, tRNS as alpha, opaque where none.
    api.png_set_strip_16(png);
    // Spreads samples of 1, 2 or 4 bits to a byte each.
    api.png_set_packing(png);
    api.png_set_expand(png);
    api.png_set_gray_to_rgb(png);
    api.png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    // Applies the conversions chosen above to the info, so the row length tested next is that of
    // the converted rows.
    api.png_read_update_info(png, info);
    // This keeps png_read_row inside the caller's buffer of width * 4 bytes, so it must come
    // before the first row is read.
    if (w != png_uint_32(width) || h != png_uint_32(height) || api.png_get_rowbytes(png, info) != size_t(width) * 4) {
        std::snprintf(e.message, sizeof e.message, "the picture's size does not match its header");
        api.png_destroy_read_struct(&png, &info, nullptr);
        return Read::Failed;
    }
    for (int y = 0; y < height; ++y) {
        api.png_read_row(png, row, nullptr);
        // The sink has a picture of its own to keep and may refuse a row; reading on would then be
        // wasted.
        if (!sink.Row(row)) {
            std::snprintf(e.message, sizeof e.message, "its rows could not be kept");
            api.png_destroy_read_struct(&png, &info, nullptr);
            return Read::Failed;
        }
    }
    // Reading stops after the last row, so chunks behind the pixels are not looked at.
    api.png_destroy_read_struct(&png, &info, nullptr);
    return Read::Done;
}

Read JpegRows(const JpegApi& api, const std::string& bytes, int width, int height, uint8_t* rgb, uint8_t* row,
              Sink& sink, Escape& e, jpeg_decompress_struct& d, JpegError& err) {
    // Fills in the default handlers, so the replacements have to come after it.
    d.err = api.jpeg_std_error(&err.pub);
    err.pub.error_exit = &JpegExit;
    err.pub.output_message = &JpegQuiet;
    err.escape = &e;
    // Set before the decompressor is created, because creation can already report an error, such
    // as a library version that does not match.
    if (setjmp(e.jump)) {
        api.jpeg_destroy_decompress(&d);
        return Read::Failed;
    }
    api.jpeg_CreateDecompress(&d, JPEG_LIB_VERSION, sizeof d);
    api.jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(bytes.data()),
                     static_cast<unsigned long>(bytes.size()));
    api.jpeg_read_header(&d, TRUE);
    if (d.num_components == 4) {  // CMYK: SDL_image's own conversion, whole
        api.jpeg_destroy_decompress(&d);
        return Read::Unsupported;
    }
    // Must stand between reading the header, which sets the defaults, and starting. Grey and YCbCr
    // pictures both come out as three bytes a pixel.
    d.out_color_space = JCS_RGB;
    d.quantize_colors = FALSE;
    api.jpeg_start_decompress(&d);
    // The rgb buffer holds width * 3 bytes, so a different width or component count must stop
    // here, before the first scanline.
    if (int(d.output_width) != width || int(d.output_height) != height || d.output_components != 3) {
        std::snprintf(e.message, sizeof e.message, "the picture's size does not match its header");
        api.jpeg_destroy_decompress(&d);
        return Read::Failed;
    }
    // The library advances output_scanline with each line it delivers, which ends the loop.
    while (d.output_scanline < d.output_height) {
        JSAMPROW line = rgb;
        api.jpeg_read_scanlines(&d, &line, 1);
        for (int x = 0; x < width; ++x) {
            row[x * 4] = rgb[x * 3];
            row[x * 4 + 1] = rgb[x * 3 + 1];
            row[x * 4 + 2] = rgb[x * 3 + 2];
            // JPEG has no alpha, so the pixels are made opaque.
            row[x * 4 + 3] = 255;
        }
        if (!sink.Row(row)) {
            std::snprintf(e.message, sizeof e.message, "its rows could not be kept");
            api.jpeg_destroy_decompress(&d);
            return Read::Failed;
        }
    }
    api.jpeg_finish_decompress(&d);
    api.jpeg_destroy_decompress(&d);
    return Read::Done;
}

// Writes RGBA rows as a PNG into a string that must outlive the encoder. Row and Finish each set
// the jump anew, since a target set in a function that has returned is no longer valid.
class PngEncoder : public Encoder {
public:
    PngEncoder(const PngApi& api, int width, int height, std::string& out) : api_(api) {
        png_ = api_.png_create_write_struct(PNG_LIBPNG_VER_STRING, &e_, &PngError, &PngWarning);
        if (png_) info_ = api_.png_create_info_struct(png_);
        // info_ is also null when png_ could not be made, so one test covers both. The constructor
        // still completes after an error, so the destructor runs and frees what was made.
        if (!info_ || setjmp(e_.jump)) {
            failed_ = true;
            return;
        }
        api_.png_set_write_fn(png_, &out, &PngAppend, &PngFlush);
        // Eight bits a channel with alpha, matching the four bytes a pixel that Row is given.
        api_.png_set_IHDR(png_, info_, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                          PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        api_.png_write_info(png_, info_);
    }
    ~PngEncoder() override {
        if (png_) api_.png_destroy_write_struct(&png_, info_ ? &info_ : nullptr);
    }
    bool Row(const uint8_t* rgba) override {
        if (failed_ || setjmp(e_.jump)) return Failed();
        api_.png_write_row(png_, rgba);
        return true;
    }
    bool Finish() override {
        if (failed_ || setjmp(e_.jump)) return Failed();
        // Writes the closing IEND chunk. Without it the file would count as cut short when it is
        // read back.
        api_.png_write_end(png_, info_);
        return true;
    }

private:
    const PngApi& api_;
    Escape e_;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

// Writes RGBA rows as a JPEG, through a small buffer into a string that must outlive the encoder.
// The library holds pointers to members (c_.err, c_.dest) and dest_ points back to the encoder, so
// the object has to stay where it was built.
class JpegEncoder : public Encoder {
public:
    JpegEncoder(const JpegApi& api, int width, int height, int quality, std::string& out)
        : api_(api), out_(out), rgb_(size_t(width) * 3) {
        c_.err = api_.jpeg_std_error(&err_.pub);
        err_.pub.error_exit = &JpegExit;
        err_.pub.output_message = &JpegQuiet;
        err_.escape = &e_;
        if (setjmp(e_.jump)) {
            failed_ = true;
            return;
        }
        // Creation clears the struct except for its error handler, so the destination and the
        // picture's settings are set after it.
        api_.jpeg_CreateCompress(&c_, JPEG_LIB_VERSION, sizeof c_);
        made_ = true;
        dest_.self = this;
        // Nothing to do at the start: the buffer's pointer and room are set below, before
        // compression begins.
        dest_.pub.init_destination = [](j_compress_ptr) {};
        // Called when the buffer is full. The library's rule is to write out the whole buffer,
        // whatever the pointer and count say, and then reset both.
        dest_.pub.empty_output_buffer = [](j_compress_ptr c) -> boolean {
            auto* d = reinterpret_cast<Dest*>(c->dest);
            d->self->out_.append(reinterpret_cast<const char*>(d->buffer), sizeof d->buffer);
            d->pub.next_output_byte = d->buffer;
            d->pub.free_in_buffer = sizeof d->buffer;
            return TRUE;
        };
        // Called by the finish, for what is left: with 1000 bytes free of 4096, the first 3096 are
        // appended. Destroying the compressor does not do this, so the tail needs Finish.
        dest_.pub.term_destination = [](j_compress_ptr c) {
            auto* d = reinterpret_cast<Dest*>(c->dest);
            d->self->out_.append(reinterpret_cast<const char*>(d->buffer), sizeof d->buffer - d->pub.free_in_buffer);
        };
        dest_.pub.next_output_byte = dest_.buffer;
        dest_.pub.free_in_buffer = sizeof dest_.buffer;
        c_.dest = &dest_.pub;
        c_.image_width = JDIMENSION(width);
        c_.image_height = JDIMENSION(height);
        c_.in_color_space = JCS_RGB;
        c_.input_components = 3;
        // The defaults depend on in_color_space, so that is set first; the quality comes after,
        // because this call would reset it.
        api_.jpeg_set_defaults(&c_);
        api_.jpeg_set_quality(&c_, quality, TRUE);
        api_.jpeg_start_compress(&c_, TRUE);
    }
    ~JpegEncoder() override {
        // Only a compressor whose creation succeeded is destroyed.
        if (made_) api_.jpeg_destroy_compress(&c_);
    }
    bool Row(const uint8_t* rgba) override {
        // Drops the alpha: a transparent pixel is stored with whatever colour it has.
        for (size_t x = 0; x < rgb_.size() / 3; ++x) std::memcpy(&rgb_[x * 3], rgba + x * 4, 3);
        if (failed_ || setjmp(e_.jump)) return Failed();
        JSAMPROW line = rgb_.data();
        api_.jpeg_write_scanlines(&c_, &line, 1);
        return true;
    }
    bool Finish() override {
        if (failed_ || setjmp(e_.jump)) return Failed();
        api_.jpeg_finish_compress(&c_);
        return true;
    }

private:
    // `pub` comes first so that the callbacks can cast the library's pointer back to the whole;
    // `self` leads them to the output string.
    struct Dest {
        jpeg_destination_mgr pub;
        JpegEncoder* self;
        JOCTET buffer[4096];
    };
    const JpegApi& api_;
    std::string& out_;
    std::vector<uint8_t> rgb_;
    Escape e_;
    JpegError err_{};
    jpeg_compress_struct c_{};
    Dest dest_{};
    bool made_ = false;
};
}  // namespace

Read ReadRows(const std::string& bytes, bool png, int width, int height, Sink& sink, std::string& why) {
    if (width <= 0 || height <= 0) return Read::Unsupported;
    // The buffers live here, outside the function that sets the jump, so an error jump skips none
    // of their destructors. An encoder used as a sink has its own Escape, so its errors do not
    // land in the reader.
    std::vector<uint8_t> row(size_t(width) * 4);
    Escape e;
    // Stays Unsupported when the library could not be loaded, which sends the caller to the whole
    // decode.
    Read r = Read::Unsupported;
    if (png) {
        if (const PngApi* api = PngLib()) {
            PngSource src{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0};
            r = PngRows(*api, src, width, height, row.data(), sink, e);
        }
    } else if (const JpegApi* api = JpegLib()) {
        std::vector<uint8_t> rgb(size_t(width) * 3);
        // Made with all fields zero, so destroying it after an early error finds nothing to free.
        auto d = std::make_unique<jpeg_decompress_struct>();
        auto err = std::make_unique<JpegError>();
        r = JpegRows(*api, bytes, width, height, rgb.data(), row.data(), sink, e, *d, *err);
    }
    // `why` is left alone for Unsupported, as that is no fault of the picture and the caller tries
    // another way.
    if (r == Read::Failed) why = std::string("the picture does not decode: ") + e.message;
    return r;
}

// Null when libpng cannot be had; DecodeTo then decodes and encodes the picture whole.
std::unique_ptr<Encoder> Encoder::Png(int width, int height, std::string& out) {
    const PngApi* api = PngLib();
    return api ? std::make_unique<PngEncoder>(*api, width, height, out) : nullptr;
}

std::unique_ptr<Encoder> Encoder::Jpeg(int width, int height, int quality, std::string& out) {
    const JpegApi* api = JpegLib();
    return api ? std::make_unique<JpegEncoder>(*api, width, height, quality, out) : nullptr;
}
#endif

}  // namespace picture::rows
