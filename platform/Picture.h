#pragma once
#include <memory>
#include <string>

#include "platform/Resources.h"

// Pictures that come from outside the assets (downloads, the cache): PNG and JPEG only.
namespace picture {
inline constexpr int kMaxSide = 4096;

enum class Format { Unknown, Png, Jpeg };
// The format and pixel size a file's header declares, read without decoding. Unknown when the
// bytes are neither a PNG nor a JPEG or the header is cut short.
Format Peek(const std::string& bytes, int& width, int& height);
// Decodes a whole PNG or JPEG. Refused before decoding: another format, a declared size above
// kMaxSide in either direction, a file cut short. nullptr with `why` set.
std::shared_ptr<Sprite> Decode(const std::string& bytes, std::string& why, const std::string& path = "");
bool EncodePng(const Sprite& sprite, std::string& out);
bool EncodeJpeg(const Sprite& sprite, int quality, std::string& out);
}  // namespace picture
