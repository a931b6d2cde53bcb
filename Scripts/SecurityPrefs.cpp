/*
 * Stores small values as encrypted text that can be checked on reading. A write appends the
 * value's MD5 digest, encrypts both and files them under a hashed name; a read reverses this and
 * falls back to the caller's default if a step fails. Both directions share the keys that Keys()
 * derives once, on first use. The typed getters and setters are text conversions around
 * GetSecurityValue and SetSecurityValue.
 */
#include "Scripts/SecurityPrefs.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "BuildSettings.h"
#include "platform/Platform.h"
#include "platform/PreferenceStore.h"

// keySize and blockSize are in bits, hence the divisions by 8; _hashLen counts the hex characters
// of an MD5 digest.
struct SecurityPrefs::Derived {
    std::string _saltForKey;
    Bytes _keys;
    Bytes _iv;
    int32_t keySize = 256;
    int32_t blockSize = 128;
    int32_t _hashLen = 32;
};

namespace {
int g_derivations = 0;
constexpr int kIterations = 1000;

PreferenceStore* Store() { return CurrentPlatform().prefs; }

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string Trim(const std::string& t) {
    size_t b = 0, e = t.size();
    while (b < e && IsSpace(t[b])) ++b;
    while (e > b && IsSpace(t[e - 1])) --e;
    return t.substr(b, e - b);
}

// Accepts spaces around the number, one sign and decimal digits, nothing else. `out` is written
// only on success.
template <class T>
bool ParseInteger(const std::string& text, T& out, long long lo, long long hi) {
    std::string t = Trim(text);
    if (t.empty()) return false;
    size_t i = 0;
    bool neg = false;
    if (t[0] == '+' || t[0] == '-') {
        neg = t[0] == '-';
        i = 1;
    }
    if (i >= t.size()) return false;
    unsigned long long v = 0;
    // The size of the lowest value, found without negating it, which would overflow for INT64_MIN:
    // for INT32_MIN it is 2147483647 + 1.
    const unsigned long long limit = neg ? static_cast<unsigned long long>(-(lo + 1)) + 1
                                         : static_cast<unsigned long long>(hi);
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9') return false;
        unsigned d = static_cast<unsigned>(t[i] - '0');
        // Tested before multiplying, so v cannot wrap. With limit 2147483647 and v = 214748364, a
        // 7 passes (2147483640 / 10 = 214748364) and an 8 fails.
        if (v > (limit - d) / 10) return false;  // overflow
        v = v * 10 + d;
    }
    // Subtracting 1 first lets the magnitude of INT64_MIN fit a signed number.
    out = neg ? static_cast<T>(-static_cast<long long>(v - 1) - 1) : static_cast<T>(v);
    return true;
}
}  // namespace

const SecurityPrefs::Derived& SecurityPrefs::Keys() {
    // Function-local static: the derivation runs exactly once, whichever thread comes first.
    static const Derived d = [] {
        ++g_derivations;
        Derived r;
        Bytes salt = crypto::FromHex(build_settings::kSaltHex);
        Bytes keySalt = crypto::Pbkdf2HmacSha1(build_settings::kKeyPassword, salt, kIterations, r.blockSize / 8);
        r._saltForKey = crypto::Base64Encode(keySalt);
        // One 48-byte stream is cut in two: the first 32 bytes are the key, the last 16 the IV.
        // Changing a password, the salt, the iteration count or the order makes existing entries
        // unreadable.
        Bytes stream = crypto::Pbkdf2HmacSha1(build_settings::kValuePassword, salt, kIterations,
                                              static_cast<size_t>(r.keySize / 8 + r.blockSize / 8));
        r._keys.assign(stream.begin(), stream.begin() + r.keySize / 8);
        r._iv.assign(stream.begin() + r.keySize / 8, stream.end());
        return r;
    }();
    return d;
}

void SecurityPrefs::DeriveKeys() { Keys(); }

int SecurityPrefs::DerivationCount() { return g_derivations; }

std::string SecurityPrefs::MakeHash(const std::string& original) { return crypto::Md5Hex(original); }

Bytes SecurityPrefs::Encrypt(const Bytes& in) { return crypto::AesCbcEncrypt(Keys()._keys, Keys()._iv, in); }

Bytes SecurityPrefs::Decrypt(const Bytes& in) {
    auto r = crypto::AesCbcDecrypt(Keys()._keys, Keys()._iv, in);
    // Empty also stands for an empty plaintext, so the caller cannot tell the two apart.
    return r ? *r : Bytes{};
}

std::string SecurityPrefs::Encrypt(const std::string& input) {
    return crypto::Base64Encode(Encrypt(Bytes(input.begin(), input.end())));
}

std::string SecurityPrefs::Decrypt(const std::string& input) {
    auto raw = crypto::Base64Decode(input);
    if (!raw) return {};
    auto plain = crypto::AesCbcDecrypt(Keys()._keys, Keys()._iv, *raw);
    if (!plain) return {};
    // If cleaning the text changes a byte, the digest check in DecodeStoreValue rejects the entry.
    return crypto::Utf8Sanitize(*plain);
}

// The hash does not lead back to the name, so an entry can be found only by someone who knows its
// key.
std::string SecurityPrefs::StoreKey(const std::string& key) { return MakeHash(key + Keys()._saltForKey); }

void SecurityPrefs::SetSecurityValue(const std::string& key, const std::string& value) {
    if (!Store()) return;
    // No separator is needed because the digest has a fixed length: "700" becomes 35 characters
    // before encryption.
    Store()->Set(StoreKey(key), Encrypt(value + MakeHash(value)));
}

std::optional<std::string> SecurityPrefs::DecodeStoreValue(const std::string& text) {
    if (text.empty()) return std::nullopt;
    std::string plain = Decrypt(text);
    const size_t hashLen = static_cast<size_t>(Keys()._hashLen);
    // Exactly 32 characters is allowed and means an empty value; anything shorter cannot hold a
    // digest.
    if (plain.size() < hashLen) return std::nullopt;
    std::string value = plain.substr(0, plain.size() - hashLen);
    std::string digest = plain.substr(plain.size() - hashLen);
    if (MakeHash(value) != digest) return std::nullopt;
    return value;
}

std::string SecurityPrefs::GetSecurityValue(const std::string& key) {
    if (!Store()) return {};
    return DecodeStoreValue(Store()->Get(StoreKey(key))).value_or(std::string());
}

bool SecurityPrefs::ParseInt32(const std::string& text, int32_t& out) {
    return ParseInteger<int32_t>(text, out, INT32_MIN, INT32_MAX);
}
bool SecurityPrefs::ParseInt64(const std::string& text, int64_t& out) {
    return ParseInteger<int64_t>(text, out, INT64_MIN, INT64_MAX);
}
bool SecurityPrefs::ParseFloat(const std::string& text, float& out) {
    // Invariant conventions: '.' decimal point, ',' group separators ignored, exponent allowed.
    std::string t;
    for (char c : Trim(text))
        if (c != ',') t.push_back(c);
    if (t.empty()) return false;
    errno = 0;
    char* end = nullptr;
    float v = std::strtof(t.c_str(), &end);
    // Refuses trailing text, out-of-range numbers, and the "inf" and "nan" that strtof itself
    // accepts. "1,234.5" arrives here as "1234.5".
    if (end != t.c_str() + t.size() || errno == ERANGE || !std::isfinite(v)) return false;
    out = v;
    return true;
}

void SecurityPrefs::SetString(const std::string& key, const std::string& value) { SetSecurityValue(key, value); }
void SecurityPrefs::SetInt(const std::string& key, int32_t value) { SetSecurityValue(key, std::to_string(value)); }
void SecurityPrefs::SetLong(const std::string& key, int64_t value) { SetSecurityValue(key, std::to_string(value)); }
void SecurityPrefs::SetFloat(const std::string& key, float value) {
    char buf[32];
    // Nine significant digits are enough for a float to read back as the same value.
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(value));
    SetSecurityValue(key, buf);
}

std::string SecurityPrefs::GetString(const std::string& key, const std::string& defaultValue) {
    std::string v = GetSecurityValue(key);
    // A stored empty string reads as the default too, because GetSecurityValue returns "" for a
    // missing or damaged entry.
    return v.empty() ? defaultValue : v;
}
int32_t SecurityPrefs::GetInt(const std::string& key, int32_t defaultValue) {
    int32_t v;
    // v has no value until the parse succeeds, so it may be used only in that branch.
    return ParseInt32(GetSecurityValue(key), v) ? v : defaultValue;
}
int64_t SecurityPrefs::GetLong(const std::string& key, int64_t defaultValue) {
    int64_t v;
    return ParseInt64(GetSecurityValue(key), v) ? v : defaultValue;
}
float SecurityPrefs::GetFloat(const std::string& key, float defaultValue) {
    float v;
    return ParseFloat(GetSecurityValue(key), v) ? v : defaultValue;
}

void SecurityPrefs::DeleteKey(const std::string& key) {
    if (Store()) Store()->Delete(StoreKey(key));
}
void SecurityPrefs::DeleteAll() {
    // Clears the whole store, not just entries written through this class.
    if (Store()) Store()->DeleteAll();
}
