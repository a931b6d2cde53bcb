#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Resources.h"

// The pictures of the first screen, decoded ahead of time into one file (Images/preload.rgba,
// made by velmora-bake-pictures from the PNG files Images/preload.txt names). The file is
// mapped, not read: its pictures need no decoding and no picture library, so the first frame
// waits for neither. Each picture carries the fingerprint of the PNG file it was decoded from
// (the file's size, its picture's size and the CRC of its last chunk before the end); a PNG
// changed since no longer matches, and is decoded as if the cache did not have it.
//
// The file: "VLMPIX1\n", then a little-endian uint32 count and uint32 index size (bytes from
// the start to the end of the index), then per picture: uint16 name length, the name (as in
// preload.txt), uint32 width, uint32 height, uint64 PNG size, uint32 PNG CRC, uint64 offset of
// its pixels (RGBA32, rows width * 4 bytes apart, 64-byte aligned), then what they hold (see
// PictureContent): uint32 x, y, w, h of the box of its visible pixels, uint32 y and height of its
// longest band of opaque rows, and uint32 flags (1: opaque).
class PictureCache {
public:
    struct Fingerprint {
        int width = 0, height = 0;
        uint64_t fileSize = 0;
        uint32_t crc = 0;
        bool operator==(const Fingerprint&) const = default;
    };
    struct Entry {
        Fingerprint png;
        const uint8_t* pixels = nullptr;  // width * height * 4 bytes, mapped for the process's life
        PictureContent content;
    };

    // The cache in `file`, mapped once for the life of the process (the pictures made from it
    // point into it). No file is an empty cache; a file that is not a whole, well-formed cache
    // is an empty cache too, with the reason in `why`.
    static std::shared_ptr<const PictureCache> Open(const std::string& file, std::string* why = nullptr);

    // The picture decoded from the PNG named `name`, if that PNG is still the one it was made from.
    const Entry* Find(std::string_view name, const Fingerprint& png) const;
    bool Holds(std::string_view name) const { return entries_.count(std::string(name)) != 0; }
    bool empty() const { return entries_.empty(); }
    size_t size() const { return entries_.size(); }
    size_t PixelBytes() const;  // of all its pictures

    // Reads a PNG file's fingerprint (and so its picture's size) from its first 24 and the 16
    // before its last 12 bytes; false when it does not start like a PNG.
    static bool ReadFingerprint(const std::string& pngFile, Fingerprint& out);

    struct Picture {
        std::string name;
        Fingerprint png;
        std::vector<uint8_t> rgba;  // png.width * png.height * 4
    };
    // Writes a cache of `pictures` to `file` (through a temporary file renamed over it).
    static bool Write(const std::string& file, const std::vector<Picture>& pictures, std::string* why);
    static bool Serialize(const std::vector<Picture>& pictures, std::string& out, std::string* why);
    // Parses a cache held in memory; `why` says what is wrong with one that is not well formed.
    static std::shared_ptr<PictureCache> Parse(const uint8_t* data, size_t size, std::string* why);

private:
    std::unordered_map<std::string, Entry> entries_;
};
