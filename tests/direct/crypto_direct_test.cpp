// The page's ciphers and digests (platform/openssl/CryptoDirect.cpp, libcrypto's block functions)
// give the bytes the desktop's give through EVP: published vectors, then random inputs of every
// length around the block size checked against EVP itself.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>

#include "platform/Crypto.h"

namespace {
// Runs one whole message through EVP as the reference. The output gets 16 spare bytes because
// padding adds 1 to 16, so 32 bytes in give 48 out. A failed step short-circuits the rest and
// leaves an empty result, so callers need `ok` to tell that from an empty plaintext.
Bytes Evp(bool encrypt, const Bytes& key, const Bytes& iv, const Bytes& in, bool& ok) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    Bytes out(in.size() + 16);
    int n1 = 0, n2 = 0;
    ok = EVP_CipherInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key.data(), iv.data(), encrypt ? 1 : 0) == 1 &&
         EVP_CipherUpdate(ctx, out.data(), &n1, in.data(), static_cast<int>(in.size())) == 1 &&
         EVP_CipherFinal_ex(ctx, out.data() + n1, &n2) == 1;
    EVP_CIPHER_CTX_free(ctx);
    out.resize(ok ? static_cast<size_t>(n1 + n2) : 0);
    return out;
}

Bytes Random(std::mt19937& rng, size_t n) {
    Bytes b(n);
    for (auto& x : b) x = static_cast<uint8_t>(rng());
    return b;
}
}  // namespace

TEST(CryptoDirect, PublishedVectors) {
    EXPECT_EQ(crypto::Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(crypto::Md5Hex("The quick brown fox jumps over the lazy dog"), "9e107d9d372bb6826bd81d3542a419d6");
    // RFC 6070.
    struct {
        const char* password;
        const char* salt;
        int iterations;
        size_t length;
        const char* hex;
    } pbkdf2[] = {
        {"password", "salt", 1, 20, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
        {"password", "salt", 4096, 20, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 25,
         "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
    };
    for (const auto& v : pbkdf2) {
        const std::string salt = v.salt;
        EXPECT_EQ(crypto::Pbkdf2HmacSha1(v.password, Bytes(salt.begin(), salt.end()), v.iterations, v.length),
                  crypto::FromHex(v.hex))
            << v.password << " " << v.iterations;
    }
    // NIST SP 800-38A F.2.5, first block (then a whole block of padding).
    const Bytes key = crypto::FromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    const Bytes iv = crypto::FromHex("000102030405060708090a0b0c0d0e0f");
    const Bytes cipher = crypto::AesCbcEncrypt(key, iv, crypto::FromHex("6bc1bee22e409f96e93d7e117393172a"));
    // Stops the test here on a short result, since the next line takes iterators 16 bytes in.
    ASSERT_EQ(cipher.size(), 32u);
    EXPECT_EQ(Bytes(cipher.begin(), cipher.begin() + 16), crypto::FromHex("f58c4c04d6e5f1ba779eabfb5f7bfbd6"));
}

TEST(CryptoDirect, SameBytesAsEvp) {
    // The fixed seed makes a failing length repeat with the same bytes on the next run.
    std::mt19937 rng(7);
    // 0 to 70 crosses the cipher's block edges at 16, 32, 48 and 64, and MD5's step from 55 to 56
    // bytes, where the padding spills into a second block.
    for (size_t n = 0; n <= 70; ++n) {
        const Bytes key = Random(rng, 32), iv = Random(rng, 16), plain = Random(rng, n);
        bool ok = false;
        const Bytes cipher = crypto::AesCbcEncrypt(key, iv, plain);
        EXPECT_EQ(cipher, Evp(true, key, iv, plain, ok)) << n;
        EXPECT_EQ(crypto::AesCbcDecrypt(key, iv, cipher), std::optional<Bytes>(plain)) << n;
        // A wrong key or a damaged last block: refused where EVP refuses, else the same bytes.
        for (Bytes bad : {crypto::AesCbcEncrypt(Random(rng, 32), iv, plain), cipher}) {
            // The mask is 1 to 255, so the last byte really changes. That scrambles the whole last
            // block on decryption, yet its padding can still come out valid by chance, so either
            // outcome is accepted as long as EVP agrees.
            bad.back() ^= static_cast<uint8_t>(1 + rng() % 255);
            const Bytes evp = Evp(false, key, iv, bad, ok);
            // Relies on `ok` from the call just above. An empty optional means refused, which
            // differs from a valid empty plaintext.
            EXPECT_EQ(crypto::AesCbcDecrypt(key, iv, bad), ok ? std::optional<Bytes>(evp) : std::nullopt) << n;
        }
        const std::string text(plain.begin(), plain.end());
        unsigned char md[EVP_MAX_MD_SIZE];
        unsigned len = 0;
        EVP_Digest(text.data(), text.size(), md, &len, EVP_md5(), nullptr);
        EXPECT_EQ(crypto::FromHex(crypto::Md5Hex(text)), Bytes(md, md + len)) << n;
        // One more than `n`, so the derived length runs from 1 to 71 and crosses SHA-1's 20-byte
        // output blocks; the password itself is empty on the first pass.
        Bytes derived(n + 1);
        PKCS5_PBKDF2_HMAC(text.data(), static_cast<int>(text.size()), iv.data(), static_cast<int>(iv.size()), 3,
                          EVP_sha1(), static_cast<int>(derived.size()), derived.data());
        EXPECT_EQ(crypto::Pbkdf2HmacSha1(text, iv, 3, n + 1), derived) << n;
    }
    // Keys and vectors of another length are refused.
    EXPECT_TRUE(crypto::AesCbcEncrypt(Bytes(16), Bytes(16), Bytes(3)).empty());
    EXPECT_FALSE(crypto::AesCbcDecrypt(Bytes(32), Bytes(8), Bytes(16)).has_value());
}
