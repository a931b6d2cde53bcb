/*
 * Turns PNG or JPEG bytes into a sprite, shrunk to a limit when asked, and turns pixels back into
 * file bytes. The header is judged first; then DecodeTo either decodes the whole picture through
 * SDL_image or passes it row by row through a reducer and, if a file is wanted, an encoder. A Job
 * runs DecodeTo on its own thread or inside its constructor, writes the cache file, and sets done_
 * last. The frame loop's thread finds finished jobs through JobService, which wakes their tasks,
 * and done() takes a job out of the process-wide count once its result has been seen.
 */
#include "platform/Picture.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/Files.h"
#include "platform/ImageApi.h"
#include "platform/PictureRows.h"
#include "platform/Platform.h"

namespace picture {
namespace {
// Most significant byte first: 00 00 01 00 gives 256. The casts come before the shifts so that a
// top byte of 0x80 or more is not shifted into the sign of an int.
uint32_t Be32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
unsigned Be16(const unsigned char* p) { return (unsigned(p[0]) << 8) | unsigned(p[1]); }

const unsigned char kPngMagic[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
const unsigned char kPngEnd[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82};

// A PNG ends with its IEND chunk and a JPEG with its end marker: a download cut short lacks them
// (the JPEG decoder would otherwise fill the missing rows with grey and call it a success).
bool Complete(const std::string& b, Format f) {
    const auto* u = reinterpret_cast<const unsigned char*>(b.data());
    // The size test comes first: on fewer than 12 bytes the subtraction would wrap.
    if (f == Format::Png) return b.size() >= 12 && std::memcmp(u + b.size() - 12, kPngEnd, 12) == 0;
    // Looks backwards through the last 64 bytes, since some files carry padding after the end
    // marker. With 100 bytes, stop is 36 and the pairs tried run from 98/99 down to 36/37.
    for (size_t i = b.size(), stop = b.size() > 64 ? b.size() - 64 : 0; i >= 2 && i - 2 >= stop; --i)
        if (u[i - 2] == 0xff && u[i - 1] == 0xd9) return true;
    return false;
}
}  // namespace

Format Peek(const std::string& bytes, int& width, int& height) {
    const auto* u = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    width = height = 0;
    // The width and height sit at offsets 16 and 20 of the file, inside the IHDR chunk, hence the
    // 24 bytes needed.
    if (n >= 24 && std::memcmp(u, kPngMagic, 8) == 0 && std::memcmp(u + 12, "IHDR", 4) == 0) {
        uint32_t w = Be32(u + 16), h = Be32(u + 20);
        // A declared side above the int range is held at its maximum instead of turning negative,
        // so the kMaxSide test refuses it and reports a large number.
        width = w > 0x7fffffff ? 0x7fffffff : static_cast<int>(w);
        height = h > 0x7fffffff ? 0x7fffffff : static_cast<int>(h);
        return Format::Png;
    }
    if (n >= 4 && u[0] == 0xff && u[1] == 0xd8) {
        size_t i = 2;
        // Walks the JPEG segments until a frame header turns up. The bound of i + 4 covers the
        // marker and the length that are read in each step.
        while (i + 4 <= n) {
            if (u[i] != 0xff) return Format::Unknown;
            unsigned char m = u[i + 1];
            if (m == 0xff) {
                ++i;
                continue;
            }  // fill byte
            // These markers stand alone, with no length after them, so the walk steps over two
            // bytes.
            if (m == 0x01 || (m >= 0xd0 && m <= 0xd7)) {
                i += 2;
                continue;
            }
            if (m == 0xd9 || m == 0xda) return Format::Unknown;  // no frame header before the data
            unsigned len = Be16(u + i + 2);
            // The length counts its own two bytes, so less than 2 is malformed.
            if (len < 2) return Format::Unknown;
            // Frame headers lie in 0xc0 to 0xcf, except for three codes in that range that mark
            // other segments.
            bool sof = m >= 0xc0 && m <= 0xcf && m != 0xc4 && m != 0xc8 && m != 0xcc;
            if (sof) {
                // Marker, length, one byte of precision, then height and width, two bytes each: 9
                // bytes from i on. Height comes before width.
                if (i + 9 > n) return Format::Unknown;
                height = static_cast<int>(Be16(u + i + 5));
                width = static_cast<int>(Be16(u + i + 7));
                return Format::Jpeg;
            }
            // Two for the marker, then the length: a segment at 2 with a length of 16 puts the
            // next marker at 20.
            i += 2 + len;
        }
    }
    return Format::Unknown;
}

namespace {
// What Decode refuses before decoding.
bool Acceptable(const std::string& bytes, Format& f, int& w, int& h, std::string& why) {
    f = Peek(bytes, w, h);
    if (f == Format::Unknown) {
        why = "not a PNG or JPEG picture";
        return false;
    }
    // Tested before decoding, so a small file that declares a huge picture costs no pixel memory.
    // It also gives FitSize and the reducer sides of at least 1.
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) {
        why = "the picture says it is " + std::to_string(w) + " x " + std::to_string(h) + " pixels (at most " +
              std::to_string(kMaxSide) + " each way)";
        return false;
    }
    if (!Complete(bytes, f)) {
        why = "the picture is cut short";
        return false;
    }
    return true;
}

// The whole picture as SDL_image decodes it, in RGBA32.
SDL_Surface* DecodeWhole(const std::string& bytes, Format f, int w, int h, std::string& why) {
    const ImageApi* img = ImageLibrary(&why);
    if (!img) return nullptr;
    // The stream reads `bytes` in place, so they must outlive the load. The 1 passed to the loader
    // makes it close the stream, whether or not it succeeds.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_Surface* loaded = rw ? img->IMG_LoadTyped_RW(rw, 1, f == Format::Png ? "PNG" : "JPG") : nullptr;
    // A surface already in RGBA32 without a colour key is used as it is; another is converted, and
    // the loaded one is then freed.
    SDL_Surface* rgba = loaded && loaded->format->format == SDL_PIXELFORMAT_RGBA32 && !SDL_HasColorKey(loaded) ? loaded
                        : loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0)
                                 : nullptr;
    if (loaded && loaded != rgba) SDL_FreeSurface(loaded);
    if (!rgba) {
        why = std::string("the picture does not decode: ") + SDL_GetError();
        return nullptr;
    }
    // The callers size their output from the header's w and h, so pixels of another size must not
    // go on to them.
    if (rgba->w != w || rgba->h != h) {
        SDL_FreeSurface(rgba);
        why = "the picture's size does not match its header";
        return nullptr;
    }
    return rgba;
}

// Passes null through, so the result of DecodeWhole or Take can be handed straight in. The size is
// taken from the surface and is therefore the reduced one after a reduction.
std::shared_ptr<Sprite> Made(SDL_Surface* surface, const std::string& path) {
    if (!surface) return nullptr;
    auto s = std::make_shared<Sprite>();
    s->path = path;
    s->width = surface->w;
    s->height = surface->h;
    s->surface = surface;
    s->id = NextResourceId();
    return s;
}

// Declared ahead because DecodeTo uses it, while its body needs the stream functions further down.
bool Encode(const Sprite& sprite, bool png, int quality, std::string& out);

// Rows to the reduced picture and, when a file is to be made of them, to its encoder.
struct Both : rows::Sink {
    rows::Sink& a;
    rows::Sink* b;
    Both(rows::Sink& first, rows::Sink* second) : a(first), b(second) {}
    // A false from either side ends the reading. `b` is null when no file is wanted.
    bool Row(const uint8_t* rgba) override { return a.Row(rgba) && (!b || b->Row(rgba)); }
};

// Decodes to `fit`, and re-encodes the picture at its own size into `encoded` when asked (left
// empty when that cannot be done).
std::shared_ptr<Sprite> DecodeTo(const std::string& bytes, std::string& why, const std::string& path, Fit fit,
                                 Recode recode, int quality, std::string& encoded) {
    encoded.clear();
    Format f = Format::Unknown;
    int w = 0, h = 0, ow = 0, oh = 0;
    if (!Acceptable(bytes, f, w, h, why)) return nullptr;
    FitSize(w, h, fit, ow, oh);
    auto encodeWhole = [&](const Sprite& whole) {
        if (recode != Recode::None && !Encode(whole, recode == Recode::Png, quality, encoded)) encoded.clear();
    };
    // Nothing to reduce, so the whole picture is needed in memory anyway and the encoder works
    // from the finished sprite.
    if (ow == w && oh == h) {
        auto s = Made(DecodeWhole(bytes, f, w, h, why), path);
        if (s) encodeWhole(*s);
        return s;
    }
    // Shown smaller than it is: averaged down row by row as it is read, the file re-encoded from
    // the same rows, so its pixels at their own size are never all in memory at once.
    rows::Reducer reducer(w, h, ow, oh);
    std::unique_ptr<rows::Encoder> encoder = recode == Recode::Png    ? rows::Encoder::Png(w, h, encoded)
                                             : recode == Recode::Jpeg ? rows::Encoder::Jpeg(w, h, quality, encoded)
                                                                      : nullptr;
    Both both(reducer, encoder.get());
    // If a file is wanted but no row encoder can be had, the rows are not read at all. The
    // whole-picture way below then encodes through SDL_image.
    const rows::Read read = recode != Recode::None && !encoder
                                ? rows::Read::Unsupported
                                : rows::ReadRows(bytes, f == Format::Png, w, h, both, why);
    if (read == rows::Read::Done) {
        // Finish writes the file's end; if that fails the sprite is still good, and only the
        // encoded copy is dropped.
        if (encoder && !encoder->Finish()) encoded.clear();
        if (auto s = Made(reducer.Take(), path)) return s;
        why = "no memory for the picture";
        encoded.clear();
        return nullptr;
    }
    // The encoder appends to `encoded`, so it is ended before the string is emptied for the second
    // attempt.
    encoder.reset();
    encoded.clear();
    if (read == rows::Read::Failed) return nullptr;
    // A kind read only whole (interlaced, CMYK, or no row reader here): whole, then averaged down.
    Sprite whole;
    whole.surface = DecodeWhole(bytes, f, w, h, why);
    if (!whole.surface) return nullptr;
    whole.width = w;
    whole.height = h;
    // Encoded before the reduction, so the file keeps the picture's own size.
    encodeWhole(whole);
    rows::Reducer after(w, h, ow, oh);
    if (!after.Rows(*whole.surface)) {
        why = "no memory for the picture";
        encoded.clear();
        return nullptr;
    }
    // The full-size pixels go as soon as the reduced ones exist, and the pointer is cleared so
    // that `whole` does not keep a freed surface.
    SDL_FreeSurface(whole.surface);
    whole.surface = nullptr;
    return Made(after.Take(), path);
}
}  // namespace

void FitSize(int width, int height, Fit fit, int& outWidth, int& outHeight) {
    outWidth = width;
    outHeight = height;
    if (fit.width <= 0 || fit.height <= 0 || (width <= fit.width && height <= fit.height)) return;
    // The tighter side sets the scale: 4000 x 3000 in 1000 x 1000 gives min(0.25, 0.333), so 1000
    // x 750. A 4096 x 1 strip in 100 x 100 rounds to a height of 0, which the clamp raises to 1.
    const double f = std::min(static_cast<double>(fit.width) / width, static_cast<double>(fit.height) / height);
    outWidth = std::clamp(static_cast<int>(std::lround(width * f)), 1, std::min(width, fit.width));
    outHeight = std::clamp(static_cast<int>(std::lround(height * f)), 1, std::min(height, fit.height));
}

std::shared_ptr<Sprite> Decode(const std::string& bytes, std::string& why, const std::string& path, Fit fit) {
    std::string none;
    return DecodeTo(bytes, why, path, fit, Recode::None, 0, none);
}

namespace {
// An SDL write callback: it reports the number of items, not bytes, and here they are all taken.
size_t Append(SDL_RWops* ctx, const void* ptr, size_t size, size_t num) {
    auto* out = static_cast<std::string*>(ctx->hidden.unknown.data1);
    out->append(static_cast<const char*>(ptr), size * num);
    return num;
}
// Saves through a stream that can only be written to and grows `out`. A failed save may leave part
// of a file there, which is why DecodeTo empties `encoded` after one.
bool EncodeOf(SDL_Surface* surface, bool png, int quality, std::string& out) {
    out.clear();
    const ImageApi* img = ImageLibrary();
    if (!surface || !img) return false;
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return false;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->size = [](SDL_RWops*) -> Sint64 { return -1; };
    rw->seek = [](SDL_RWops*, Sint64, int) -> Sint64 { return -1; };
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    rw->write = &Append;
    // The saver is told to close the stream (the 1 in its arguments), which frees it here; `out`
    // belongs to the caller and stays.
    rw->close = [](SDL_RWops* c) -> int {
        SDL_FreeRW(c);
        return 0;
    };
    rw->hidden.unknown.data1 = &out;
    int rc = png ? img->IMG_SavePNG_RW(surface, rw, 1) : img->IMG_SaveJPG_RW(surface, rw, 1, quality);
    return rc == 0 && !out.empty();
}
bool Encode(const Sprite& sprite, bool png, int quality, std::string& out) {
    return EncodeOf(sprite.Surface(), png, quality, out);
}
}  // namespace

bool EncodeSurface(void* surface, bool png, int quality, std::string& out) {
    return EncodeOf(static_cast<SDL_Surface*>(surface), png, quality, out);
}

bool EncodePng(const Sprite& sprite, std::string& out) { return Encode(sprite, true, 0, out); }
bool EncodeJpeg(const Sprite& sprite, int quality, std::string& out) { return Encode(sprite, false, quality, out); }

namespace {
// Raised by a job's constructor and lowered once per job, by done() or the destructor; counted_
// decides which.
std::atomic<int> running{0};
}

// The jobs tasks sleep on. Touched on the frame loop's thread only: by a task's wait, a job's end
// and the pump.
class JobService : public FrameService {
public:
    JobService() { awaited_.reserve(8); }
    void Add(Job* job) { awaited_.push_back(job); }
    void Remove(Job* job) { std::erase(awaited_, job); }
    void Pump() override {
        for (size_t i = 0; i < awaited_.size();) {
            Job* job = awaited_[i];
            // Pairs with the release store in Run: once true is seen here, the results written on
            // the thread are visible too.
            if (!job->done_.load(std::memory_order_acquire)) {
                ++i;
                continue;
            }
            // Cleared as the job leaves the list, so its destructor does not look for it there
            // again.
            job->awaited_ = false;
            // The last entry fills the gap and i stays put, so that entry is looked at next. With
            // A, B, C and A done, C moves to slot 0 and is tested before B.
            awaited_[i] = awaited_.back();
            awaited_.pop_back();
            job->arrival_.Arrive();  // marks the task ready, resumes nothing here
        }
    }

private:
    std::vector<Job*> awaited_;
};

namespace {
JobService& Service() {
    static JobService service;
    return service;
}
}  // namespace

FrameService& Jobs() { return Service(); }

void Job::await_suspend(vco::coroutine_handle<> h) {
    // The handle is stored before the job joins the list, so the pump has something to wake.
    arrival_.await_suspend(h);
    awaited_ = true;
    Service().Add(this);
}

int Job::Running() { return running.load(std::memory_order_acquire); }

Job::Job(std::string bytes, std::string path, Recode recode, int quality, std::string cacheFile, Fit fit)
    : bytes_(std::move(bytes)),
      path_(std::move(path)),
      cacheFile_(std::move(cacheFile)),
      fit_(fit),
      recode_(recode),
      quality_(quality) {
    // Counted before the thread starts, so Running() cannot miss a job that is already at work.
    running.fetch_add(1, std::memory_order_acq_rel);
#ifndef __EMSCRIPTEN__
    if (CurrentPlatform().pictureThreads) {
        thread_ = std::thread([this] { Run(); });
        return;
    }
#endif
    // Without a thread the work is finished when the constructor returns, and a task that awaits
    // the job goes on without sleeping.
    Run();
}

Job::~Job() {
    // Off the list first, as the service keeps a bare pointer. Then the join, since the thread
    // writes to members that are about to go. A job whose result nobody looked at is still counted
    // and is taken off last.
    if (awaited_) Service().Remove(this);
    if (thread_.joinable()) thread_.join();
    if (counted_) running.fetch_sub(1, std::memory_order_acq_rel);
}

bool Job::done() const {
    if (!done_.load(std::memory_order_acquire)) return false;
    // Running until its task has seen the result: what the task does next is part of the job.
    if (counted_) {
        // Lowers the count the first time true is seen; later calls change nothing. counted_ is
        // not atomic, so done() belongs on the frame loop's thread.
        counted_ = false;
        running.fetch_sub(1, std::memory_order_acq_rel);
    }
    return true;
}

void Job::Run() {
    sprite_ = DecodeTo(bytes_, why_, path_, fit_, recode_, quality_, encoded_);
    std::string().swap(bytes_);  // the file is not needed beside its pixels
    // A failed decode leaves `encoded_` empty too, so no cache file is written for it.
    if (!encoded_.empty() && !cacheFile_.empty()) {
        const std::string dir = std::filesystem::path(cacheFile_).parent_path().string();
        cached_ = files::EnsureDir(dir, &cacheWhy_) && files::WriteFileReplace(cacheFile_, encoded_, &cacheWhy_);
    }
    // Last of all: the release store publishes every member written above, and the thread touches
    // none of them afterwards.
    done_.store(true, std::memory_order_release);
}
}  // namespace picture
