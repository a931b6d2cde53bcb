/*
 * Reads, writes and looks up a file of already decoded RGBA pictures, so that unchanged PNGs need
 * no decoding. Serialize lays out a header, an index and aligned pixel blocks, and Parse checks
 * that same layout field by field, so both have to change together. Open maps the file and leaves
 * the pixels in place, with entries pointing into the mapping. ReadFingerprint takes file size,
 * dimensions and a checksum from a PNG, and Find returns an entry only when that fingerprint
 * matches.
 */
#include "platform/sdl/PictureCache.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef __EMSCRIPTEN__
#include <sys/mman.h>
#endif

namespace {
constexpr char kMagic[8] = {'V', 'L', 'M', 'P', 'I', 'X', '1', '\n'};
constexpr size_t kAlign = 64;
constexpr uint32_t kMaxSide = 1u << 15;  // as a PNG header the game accepts

struct Reader {
    const uint8_t* p;
    size_t n, at = 0;
    bool Take(void* out, size_t len) {
        // at never passes n, so the subtraction cannot wrap, whereas at + len could overflow.
        if (n - at < len) return false;
        std::memcpy(out, p + at, len);
        at += len;
        return true;
    }
    template <typename T>
    bool Le(T& v) {
        uint8_t b[sizeof(T)];
        if (!Take(b, sizeof b)) return false;
        v = 0;
        // The least significant byte is stored first, so this starts from the last: bytes 34 12
        // give 0x12, then 0x1200 | 0x34 = 0x1234.
        for (size_t i = sizeof(T); i-- > 0;) v = static_cast<T>(v << 8 | b[i]);
        return true;
    }
};

template <typename T>
void PutLe(std::string& out, T v) {
    for (size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<char>((static_cast<uint64_t>(v) >> (8 * i)) & 0xFF));
}
}  // namespace

// The result points into data, so the buffer has to outlive it. One failed check rejects the whole
// file and returns null, with the reason in why if given.
std::shared_ptr<PictureCache> PictureCache::Parse(const uint8_t* data, size_t size, std::string* why) {
    auto fail = [&](const char* what) -> std::shared_ptr<PictureCache> {
        if (why) *why = what;
        return nullptr;
    };
    Reader r{data, size};
    char magic[8];
    uint32_t count = 0, indexSize = 0;
    if (!r.Take(magic, 8) || std::memcmp(magic, kMagic, 8) != 0) return fail("not a picture cache");
    // indexSize counts from the start of the file, the 16 header bytes included.
    if (!r.Le(count) || !r.Le(indexSize) || indexSize > size) return fail("its index is cut short");
    auto cache = std::make_shared<PictureCache>();
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t len = 0;
        std::string name;
        Entry e;
        uint32_t w = 0, h = 0;
        uint64_t offset = 0;
        uint32_t box[4], band[2], flags = 0;
        if (!r.Le(len)) return fail("its index is cut short");
        name.resize(len);
        if (!r.Take(name.data(), len) || !r.Le(w) || !r.Le(h) || !r.Le(e.png.fileSize) || !r.Le(e.png.crc) ||
            !r.Le(offset) || !r.Le(box[0]) || !r.Le(box[1]) || !r.Le(box[2]) || !r.Le(box[3]) || !r.Le(band[0]) ||
            !r.Le(band[1]) || !r.Le(flags) || r.at > indexSize)
            return fail("its index is cut short");
        if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide) return fail("a picture has an impossible size");
        // Each start is checked before it is subtracted, or the unsigned difference would wrap:
        // for w = 100, a box at 60 may be at most 40 wide. A band with rows needs a box of full
        // width, and the opaque flag needs box and band to cover the whole picture.
        if (box[0] > w || box[2] > w - box[0] || box[1] > h || box[3] > h - box[1] || (flags & ~1u) != 0 ||
            band[0] > h || band[1] > h - band[0] || (band[1] > 0 && (box[0] != 0 || box[2] != w)) ||
            ((flags & 1u) && (box[0] != 0 || box[1] != 0 || box[2] != w || box[3] != h || band[0] != 0 || band[1] != h)))
            return fail("a picture's content does not fit it");
        e.content = {static_cast<int>(box[0]), static_cast<int>(box[1]), static_cast<int>(box[2]),
                     static_cast<int>(box[3]), (flags & 1u) != 0, true, static_cast<int>(band[0]),
                     static_cast<int>(band[1])};
        // Widened before multiplying: the largest picture, 32768 * 32768 * 4, is 2^32 bytes and
        // would wrap to 0 in 32 bits.
        const uint64_t bytes = static_cast<uint64_t>(w) * h * 4;
        // The offset is bounded by size first so that size - offset cannot wrap. It also may not
        // reach back into the index.
        if (offset % kAlign != 0 || offset < indexSize || offset > size || bytes > size - offset)
            return fail("a picture lies outside the file");
        e.png.width = static_cast<int>(w);
        e.png.height = static_cast<int>(h);
        e.pixels = data + offset;
        if (!cache->entries_.emplace(std::move(name), e).second) return fail("a picture is named twice");
    }
    return cache;
}

std::shared_ptr<const PictureCache> PictureCache::Open(const std::string& file, std::string* why) {
    static std::mutex mutex;
    // Entries point into the mapping, so it has to stay. An unusable file is remembered as an
    // empty cache, and later calls return that without filling why again.
    static std::map<std::string, std::shared_ptr<const PictureCache>> opened;  // never unmapped
    std::lock_guard<std::mutex> lock(mutex);
    if (auto it = opened.find(file); it != opened.end()) return it->second;
    auto empty = std::make_shared<const PictureCache>();
#ifdef __EMSCRIPTEN__
    (void)why;
    return empty;  // the page decodes its pictures as it draws them
#else
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    // A file that cannot be opened is not remembered, so a later call tries again.
    if (fd < 0) return empty;
    struct stat st {};
    std::shared_ptr<const PictureCache> result = empty;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        const size_t size = static_cast<size_t>(st.st_size);
        void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (map != MAP_FAILED) {
            std::string reason;
            if (auto parsed = Parse(static_cast<const uint8_t*>(map), size, &reason)) {
                result = parsed;
            } else {
                ::munmap(map, size);
                if (why) *why = file + " is unusable (" + reason + "); decoding the pictures instead";
            }
        }
    }
    ::close(fd);
    opened.emplace(file, result);
    return result;
#endif
}

const PictureCache::Entry* PictureCache::Find(std::string_view name, const Fingerprint& png) const {
    auto it = entries_.find(std::string(name));
    // A different fingerprint means the PNG is not the one these pixels were stored for, so the
    // entry counts as missing.
    if (it == entries_.end() || !(it->second.png == png)) return nullptr;
    return &it->second;
}

size_t PictureCache::PixelBytes() const {
    size_t n = 0;
    for (const auto& [name, e] : entries_) n += static_cast<size_t>(e.png.width) * e.png.height * 4;
    return n;
}

bool PictureCache::ReadFingerprint(const std::string& pngFile, Fingerprint& out) {
    // A few system calls a picture: every picture the game loads is read this way at start.
    unsigned char head[24], tail[16];
    bool ok = false;
    uint64_t size = 0;
    const int fd = ::open(pngFile.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);  // a FIFO does not hold it up
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= static_cast<off_t>(sizeof head + sizeof tail)) {
        size = static_cast<uint64_t>(st.st_size);
        // The head holds the 8 byte signature, the IHDR length and type, then width at 16 and
        // height at 20. In the tail, the CRC of the chunk before IEND comes first, followed by the
        // 12 bytes of IEND itself.
        ok = ::pread(fd, head, sizeof head, 0) == static_cast<ssize_t>(sizeof head) &&
             ::pread(fd, tail, sizeof tail, st.st_size - 16) == static_cast<ssize_t>(sizeof tail);
    }
    ::close(fd);
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (!ok || std::memcmp(head, kSignature, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0) return false;
    auto be = [](const unsigned char* b) {
        return (static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
               (static_cast<uint32_t>(b[2]) << 8) | b[3];
    };
    const uint32_t w = be(head + 16), h = be(head + 20);
    if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide) return false;
    out.width = static_cast<int>(w);
    out.height = static_cast<int>(h);
    out.fileSize = size;
    out.crc = be(tail);  // the CRC closing the chunk before IEND (the last of the pixel data)
    return true;
}

bool PictureCache::Write(const std::string& file, const std::vector<Picture>& pictures, std::string* why) {
    std::string bytes;
    // The whole file is built in memory first, so a picture that fails its check leaves the old
    // file alone.
    return Serialize(pictures, bytes, why) && files::WriteFileReplace(file, bytes, why);
}

bool PictureCache::Serialize(const std::vector<Picture>& pictures, std::string& out, std::string* why) {
    out.assign(kMagic, sizeof kMagic);
    size_t index = out.size() + 8;
    for (const Picture& p : pictures) {
        if (p.name.size() > 0xFFFF || p.rgba.size() != static_cast<size_t>(p.png.width) * p.png.height * 4) {
            if (why) *why = "picture " + p.name + " does not match its size";
            return false;
        }
        // Has to match the fields written below; 7 * 4 covers box, band and flags. A name of 5
        // bytes makes an entry of 63, so one such picture ends the index at 16 + 63 = 79.
        index += 2 + p.name.size() + 4 + 4 + 8 + 4 + 8 + 7 * 4;
    }
    PutLe<uint32_t>(out, static_cast<uint32_t>(pictures.size()));
    PutLe<uint32_t>(out, static_cast<uint32_t>(index));
    // Rounds up to a multiple of kAlign, as Parse demands: 79 + 63 = 142 holds two whole 64s,
    // giving 128.
    uint64_t offset = (index + kAlign - 1) / kAlign * kAlign;
    std::vector<uint64_t> offsets;
    for (const Picture& p : pictures) {
        PutLe<uint16_t>(out, static_cast<uint16_t>(p.name.size()));
        out += p.name;
        PutLe<uint32_t>(out, static_cast<uint32_t>(p.png.width));
        PutLe<uint32_t>(out, static_cast<uint32_t>(p.png.height));
        PutLe<uint64_t>(out, p.png.fileSize);
        PutLe<uint32_t>(out, p.png.crc);
        PutLe<uint64_t>(out, offset);
        const PictureContent c = MeasureContent(p.rgba.data(), p.png.width, p.png.height, p.png.width * 4);
        for (int v : {c.x, c.y, c.w, c.h, c.bandY, c.bandH}) PutLe<uint32_t>(out, static_cast<uint32_t>(v));
        PutLe<uint32_t>(out, c.opaque ? 1u : 0u);
        offsets.push_back(offset);
        offset = (offset + p.rgba.size() + kAlign - 1) / kAlign * kAlign;
    }
    for (size_t i = 0; i < pictures.size(); ++i) {
        // Fills the gap with zeros up to the offset already written in the index: a 100 byte
        // picture at 128 ends at 228, and the next one starts at 256.
        out.resize(offsets[i], '\0');
        out.append(reinterpret_cast<const char*>(pictures[i].rgba.data()), pictures[i].rgba.size());
    }
    return true;
}
