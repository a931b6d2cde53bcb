#include "platform/Crypto.h"

#include <openssl/evp.h>

// The store's text forms: Base64 (libcrypto's block coder, which needs none of its algorithms),
// UTF-8 checked, hex. Shared by both implementations of the ciphers and digests (Crypto.cpp, and
// CryptoDirect.cpp in the page).
namespace crypto {

std::string Base64Encode(const Bytes& data) {
    std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data.data(), static_cast<int>(data.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

std::optional<Bytes> Base64Decode(const std::string& text) {
    // OpenSSL's block decoder tolerates white space and loose padding; the store's texts are strict.
    if (text.size() % 4 != 0) return std::nullopt;
    size_t pad = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
        if (c == '=') {
            if (i + 2 < text.size()) return std::nullopt;
            ++pad;
        } else if (!alpha || pad > 0) {
            return std::nullopt;
        }
    }
    if (text.empty()) return Bytes{};
    Bytes out(text.size() / 4 * 3);
    int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                            static_cast<int>(text.size()));
    if (n < 0) return std::nullopt;
    out.resize(static_cast<size_t>(n) - pad);
    return out;
}

std::string Utf8Sanitize(const Bytes& d) {
    std::string out;
    out.reserve(d.size());
    const char* repl = "\xEF\xBF\xBD";
    size_t i = 0;
    while (i < d.size()) {
        uint8_t c = d[i];
        size_t len = 0;
        uint32_t cp = 0, min = 0;
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
            min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
            min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
            min = 0x10000;
        } else {
            out += repl;
            ++i;
            continue;
        }
        size_t k = 1;
        for (; k < len && i + k < d.size() && (d[i + k] & 0xC0) == 0x80; ++k) cp = (cp << 6) | (d[i + k] & 0x3F);
        if (k < len || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out += repl;
            i += (k < len) ? k : len;  // a truncated sequence is one error up to the offending byte
            continue;
        }
        out.append(reinterpret_cast<const char*>(&d[i]), len);
        i += len;
    }
    return out;
}

Bytes FromHex(const std::string& hex) {
    Bytes out;
    auto val = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        int a = val(hex[i]), b = val(hex[i + 1]);
        if (a < 0 || b < 0) return {};
        out.push_back(static_cast<uint8_t>(a * 16 + b));
    }
    return out;
}

}  // namespace crypto
