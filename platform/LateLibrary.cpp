/*
 * Opens a shared library and looks up its functions, keeping a text for failures. The handle is
 * not closed when the object goes, so pointers already resolved stay valid.
 */
#include "platform/LateLibrary.h"

#if !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#endif

bool LateLibrary::Open(const char* soname) {
    name_ = soname;
#if defined(__EMSCRIPTEN__)
    return true;
#else
    // Lazy binding: the library's own calls are resolved as they are first made.
    handle_ = dlopen(soname, RTLD_LAZY | RTLD_LOCAL);
    if (!handle_) {
        const char* e = dlerror();
        error_ = std::string("cannot load ") + soname + (e ? std::string(": ") + e : std::string());
        return false;
    }
    return true;
#endif
}

void* LateLibrary::Symbol(const char* name) {
#if defined(__EMSCRIPTEN__)
    (void)name;
    return nullptr;
#else
    void* p = handle_ ? dlsym(handle_, name) : nullptr;
    // Keeps the first failure: a missing function does not overwrite the reason the library did
    // not open.
    if (!p && error_.empty()) error_ = name_ + " has no " + name;
    return p;
#endif
}
