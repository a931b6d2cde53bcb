// The store's ciphers and digests over libcrypto's own block functions (MD5, SHA-1, AES), for the
// page: the EVP calls of Crypto.cpp reach each algorithm through the library's providers, and a
// program that links one provider carries all of its algorithms (about 0.9 MB of the page's
// code). The same bytes in and out as Crypto.cpp (tests/direct/crypto_direct_test.cpp).
#define OPENSSL_SUPPRESS_DEPRECATED  // the block functions are what EVP itself is made of
#include <openssl/aes.h>
#include <openssl/md5.h>
#include <openssl/sha.h>

#include <algorithm>

#include "platform/Crypto.h"

namespace crypto {

void Prepare() {}  // nothing to look up

std::string Md5Hex(const std::string& data) {
    unsigned char digest[MD5_DIGEST_LENGTH];
    MD5_CTX c;
    MD5_Init(&c);
    MD5_Update(&c, data.data(), data.size());
    MD5_Final(digest, &c);
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(2 * sizeof digest);
    for (unsigned char b : digest) {
        out.push_back(hex[b >> 4]);
        out.push_back(hex[b & 15]);
    }
    return out;
}

namespace {
// HMAC-SHA1 (RFC 2104) with its key's two halves absorbed once, for the many rounds of PBKDF2.
struct HmacSha1 {
    SHA_CTX inner, outer;
    explicit HmacSha1(const std::string& key) {
        unsigned char block[SHA_CBLOCK] = {0};
        if (key.size() > SHA_CBLOCK) {
            SHA_CTX k;
            SHA1_Init(&k);
            SHA1_Update(&k, key.data(), key.size());
            SHA1_Final(block, &k);
        } else {
            std::copy(key.begin(), key.end(), block);
        }
        unsigned char pad[SHA_CBLOCK];
        for (int i = 0; i < SHA_CBLOCK; ++i) pad[i] = block[i] ^ 0x36;
        SHA1_Init(&inner);
        SHA1_Update(&inner, pad, sizeof pad);
        for (int i = 0; i < SHA_CBLOCK; ++i) pad[i] = block[i] ^ 0x5c;
        SHA1_Init(&outer);
        SHA1_Update(&outer, pad, sizeof pad);
    }
    void Mac(const unsigned char* a, size_t an, const unsigned char* b, size_t bn,
             unsigned char out[SHA_DIGEST_LENGTH]) const {
        SHA_CTX c = inner;
        SHA1_Update(&c, a, an);
        if (bn) SHA1_Update(&c, b, bn);
        SHA1_Final(out, &c);
        c = outer;
        SHA1_Update(&c, out, SHA_DIGEST_LENGTH);
        SHA1_Final(out, &c);
    }
};
}  // namespace

// PBKDF2 (RFC 8018, section 5.2) with HMAC-SHA1.
Bytes Pbkdf2HmacSha1(const std::string& password, const Bytes& salt, int iterations, size_t length) {
    Bytes out(length);
    const HmacSha1 mac(password);
    unsigned char u[SHA_DIGEST_LENGTH], t[SHA_DIGEST_LENGTH];
    for (uint32_t block = 1, done = 0; done < length; ++block) {
        const unsigned char index[4] = {static_cast<unsigned char>(block >> 24),
                                        static_cast<unsigned char>(block >> 16), static_cast<unsigned char>(block >> 8),
                                        static_cast<unsigned char>(block)};
        mac.Mac(salt.data(), salt.size(), index, sizeof index, u);
        std::copy(u, u + sizeof u, t);
        for (int i = 1; i < iterations; ++i) {
            mac.Mac(u, sizeof u, nullptr, 0, u);
            for (size_t k = 0; k < sizeof t; ++k) t[k] ^= u[k];
        }
        const size_t n = std::min(sizeof t, static_cast<size_t>(length - done));
        std::copy(t, t + n, out.begin() + static_cast<ptrdiff_t>(done));
        done += static_cast<uint32_t>(n);
    }
    return out;
}

// AES-256 in CBC mode with PKCS #7 padding, as EVP's default.
Bytes AesCbcEncrypt(const Bytes& key, const Bytes& iv, const Bytes& plain) {
    if (key.size() != 32 || iv.size() != 16) return {};
    AES_KEY k;
    if (AES_set_encrypt_key(key.data(), 256, &k) != 0) return {};
    const size_t pad = AES_BLOCK_SIZE - plain.size() % AES_BLOCK_SIZE;
    Bytes in(plain);
    in.insert(in.end(), pad, static_cast<uint8_t>(pad));
    Bytes out(in.size());
    unsigned char chain[AES_BLOCK_SIZE];
    std::copy(iv.begin(), iv.end(), chain);
    AES_cbc_encrypt(in.data(), out.data(), in.size(), &k, chain, AES_ENCRYPT);
    return out;
}

std::optional<Bytes> AesCbcDecrypt(const Bytes& key, const Bytes& iv, const Bytes& cipher) {
    if (cipher.empty() || cipher.size() % AES_BLOCK_SIZE != 0 || key.size() != 32 || iv.size() != 16)
        return std::nullopt;
    AES_KEY k;
    if (AES_set_decrypt_key(key.data(), 256, &k) != 0) return std::nullopt;
    Bytes out(cipher.size());
    unsigned char chain[AES_BLOCK_SIZE];
    std::copy(iv.begin(), iv.end(), chain);
    AES_cbc_encrypt(cipher.data(), out.data(), cipher.size(), &k, chain, AES_DECRYPT);
    const size_t pad = out.back();
    if (pad == 0 || pad > AES_BLOCK_SIZE) return std::nullopt;
    for (size_t i = out.size() - pad; i < out.size(); ++i)
        if (out[i] != pad) return std::nullopt;
    out.resize(out.size() - pad);
    return out;
}

}  // namespace crypto
