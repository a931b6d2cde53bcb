// The store's entry decoding: any text found in a save, and any value a save could hold once
// encrypted, read back through every typed getter.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Scripts/SecurityPrefs.h"
#include "platform/Crypto.h"
#include "platform/Platform.h"
#include "platform/PreferenceStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MemoryPreferenceStore store;
    static Platform platform = [] {
        Platform p;
        p.prefs = &store;
        return p;
    }();
    static bool installed = (InstallPlatform(&platform), true);
    (void)installed;
    if (size == 0) return 0;
    const bool encrypt = data[0] & 1;
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    // Either the raw store text, or a well-formed entry holding the input as its value.
    const std::string stored = encrypt ? SecurityPrefs::Encrypt(input + SecurityPrefs::MakeHash(input)) : input;
    auto decoded = SecurityPrefs::DecodeStoreValue(stored);
    // What the game writes (UTF-8 text) always reads back; other bytes may read as absent.
    const bool text = crypto::Utf8Sanitize(Bytes(input.begin(), input.end())) == input;
    if (encrypt && text && !input.empty() && (!decoded || *decoded != input)) std::abort();
    store.Set(SecurityPrefs::StoreKey("Credit"), stored);
    (void)SecurityPrefs::GetString("Credit", "d");
    (void)SecurityPrefs::GetInt("Credit", 1);
    (void)SecurityPrefs::GetLong("Credit", 2);
    (void)SecurityPrefs::GetFloat("Credit", 3);
    return 0;
}
