/*
 * Digests, key derivation and AES-256-CBC over OpenSSL's EVP interface. Encryption and decryption
 * share Run, which reports failure as nullopt; AesCbcEncrypt turns that into empty bytes. The
 * algorithm objects are looked up at first use, or ahead of it by Prepare.
 */
#include "platform/Crypto.h"

#include <openssl/evp.h>

#include <memory>

namespace crypto {
namespace {
// Fetched once: naming the algorithm by its old getter looks it up again at every use, which
// was most of the cost of reading the save at start.
const EVP_MD* Md5() {
    // Kept for the life of the program, so it is not freed. A failed fetch is not repeated; the
    // old getter stands in.
    static EVP_MD* md = EVP_MD_fetch(nullptr, "MD5", nullptr);
    return md ? md : EVP_md5();
}
const EVP_CIPHER* Aes256Cbc() {
    static EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
    return cipher ? cipher : EVP_aes_256_cbc();
}
}  // namespace

void Prepare() {
    Md5();
    Aes256Cbc();
}

std::string Md5Hex(const std::string& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(data.data(), data.size(), digest, &len, Md5(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(len * 2);
    // High half first: byte 0x3f gives "3f".
    for (unsigned i = 0; i < len; ++i) {
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 15]);
    }
    return out;
}

Bytes Pbkdf2HmacSha1(const std::string& password, const Bytes& salt, int iterations, size_t length) {
    Bytes out(length);
    PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(), static_cast<int>(salt.size()),
                      iterations, EVP_sha1(), static_cast<int>(length), out.data());
    return out;
}

namespace {
using CtxPtr = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// The sizes are checked here because OpenSSL takes key and iv as bare pointers and reads 32 and 16
// bytes from them.
std::optional<Bytes> Run(bool encrypt, const Bytes& key, const Bytes& iv, const Bytes& in) {
    if (key.size() != 32 || iv.size() != 16) return std::nullopt;
    CtxPtr ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx || EVP_CipherInit_ex(ctx.get(), Aes256Cbc(), nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1)
        return std::nullopt;
    // Padding adds 1 to 16 bytes when encrypting: 5 bytes become 16, and 16 become 32.
    Bytes out(in.size() + 16);
    int n1 = 0, n2 = 0;
    if (EVP_CipherUpdate(ctx.get(), out.data(), &n1, in.data(), static_cast<int>(in.size())) != 1) return std::nullopt;
    // Writes the padded last block when encrypting; when decrypting it checks the padding and
    // fails if that is malformed.
    if (EVP_CipherFinal_ex(ctx.get(), out.data() + n1, &n2) != 1) return std::nullopt;
    out.resize(static_cast<size_t>(n1 + n2));
    return out;
}
}  // namespace

// An empty result means failure, since even an empty `plain` encrypts to 16 bytes.
Bytes AesCbcEncrypt(const Bytes& key, const Bytes& iv, const Bytes& plain) {
    auto r = Run(true, key, iv, plain);
    return r ? *r : Bytes{};
}

std::optional<Bytes> AesCbcDecrypt(const Bytes& key, const Bytes& iv, const Bytes& cipher) {
    if (cipher.empty() || cipher.size() % 16 != 0) return std::nullopt;
    return Run(false, key, iv, cipher);
}

}  // namespace crypto
