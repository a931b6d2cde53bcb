#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

namespace crypto {
// Looks up the algorithms below ahead of their first use (any thread).
void Prepare();
std::string Md5Hex(const std::string& data);
Bytes Pbkdf2HmacSha1(const std::string& password, const Bytes& salt, int iterations, size_t length);
Bytes AesCbcEncrypt(const Bytes& key, const Bytes& iv, const Bytes& plain);
// nullopt when the length is not a whole number of blocks or the padding is wrong.
std::optional<Bytes> AesCbcDecrypt(const Bytes& key, const Bytes& iv, const Bytes& cipher);
std::string Base64Encode(const Bytes& data);
// Standard alphabet, "=" padding required, no white space; nullopt for anything else.
std::optional<Bytes> Base64Decode(const std::string& text);
// Decodes UTF-8, putting U+FFFD in place of every malformed sequence.
std::string Utf8Sanitize(const Bytes& data);
Bytes FromHex(const std::string& hex);
}  // namespace crypto
