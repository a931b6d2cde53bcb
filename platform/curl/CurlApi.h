#pragma once
// The functions, not the checking macros: they are called through the table below.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <string>

#include "platform/LateLibrary.h"

#define VELMORA_CURL_API(X)     \
    X(curl_global_init)         \
    X(curl_version_info)        \
    X(curl_easy_init)           \
    X(curl_easy_setopt)         \
    X(curl_easy_getinfo)        \
    X(curl_easy_cleanup)        \
    X(curl_easy_strerror)       \
    X(curl_multi_init)          \
    X(curl_multi_add_handle)    \
    X(curl_multi_remove_handle) \
    X(curl_multi_perform)       \
    X(curl_multi_info_read)     \
    X(curl_multi_cleanup)

// libcurl, loaded when the first request is made rather than with the program: it and what it
// depends on are a third of the libraries the game would otherwise map before its first frame.
struct CurlApi {
    VELMORA_CURL_API(VELMORA_LATE_MEMBER)
};

// The library, opened and initialised once (safe from any thread); null when it cannot be
// loaded, with the reason in `why`.
const CurlApi* CurlLibrary(std::string* why = nullptr);
