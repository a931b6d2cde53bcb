/*
 * Loads libcurl on the first call only; the static result keeps success or failure, so later calls
 * never retry.
 */
#include "platform/curl/CurlApi.h"

const CurlApi* CurlLibrary(std::string* why) {
    static const auto loaded = [] {
        auto l = LoadLate<CurlApi>("libcurl.so.4", VELMORA_LATE_FILLER(VELMORA_CURL_API));
        if (l.ok && l.api.curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            l.ok = false;
            l.error = "libcurl could not start";
        }
        return l;
    }();
    return loaded.Get(why);
}
