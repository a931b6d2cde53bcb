#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/Crypto.h"

// Every persisted entry goes through here: hashed key, value followed by its digest, AES-encrypted.
// A read that finds nothing, or anything that fails decryption or the digest, yields the default.
class SecurityPrefs {
public:
    static std::string MakeHash(const std::string& original);
    static Bytes Encrypt(const Bytes& bytesToBeEncrypted);
    static Bytes Decrypt(const Bytes& bytesToBeDecrypted);  // empty on failure
    static std::string Encrypt(const std::string& input);
    static std::string Decrypt(const std::string& input);  // "" on failure

    static void SetString(const std::string& key, const std::string& value);
    static void SetInt(const std::string& key, int32_t value);
    static void SetLong(const std::string& key, int64_t value);
    static void SetFloat(const std::string& key, float value);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    static int32_t GetInt(const std::string& key, int32_t defaultValue = 0);
    static int64_t GetLong(const std::string& key, int64_t defaultValue = 0);
    static float GetFloat(const std::string& key, float defaultValue = 0);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();

    // The store key of a logical key, and what a store value holds (nullopt: it fails to
    // decrypt or its digest).
    static std::string StoreKey(const std::string& key);
    static std::optional<std::string> DecodeStoreValue(const std::string& storeValue);
    // Number texts as the store writes and reads them.
    static bool ParseInt32(const std::string& text, int32_t& out);
    static bool ParseInt64(const std::string& text, int64_t& out);
    static bool ParseFloat(const std::string& text, float& out);
    // Runs the one-time key derivation now, on any thread, so the first read need not.
    static void DeriveKeys();
    // How many times the one-time derivation ran in this process (1 after first use).
    static int DerivationCount();

private:
    static void SetSecurityValue(const std::string& key, const std::string& value);
    static std::string GetSecurityValue(const std::string& key);
    struct Derived;
    static const Derived& Keys();
};
