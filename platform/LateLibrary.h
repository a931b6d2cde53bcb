#pragma once
#include <string>

// A shared library the game needs only after its first frame (sound, network) or off the main
// thread (pictures): opened when first wanted, so start-up does not wait for the loader to map it
// and everything it depends on. Each user lists the functions it calls in a table of pointers of
// the functions' own types (VELMORA_LATE_MEMBER) and fills it once (VELMORA_LATE_FILL).
//
// The browser build links every library into the page: the table takes the functions' addresses.
class LateLibrary {
public:
    // Opens `soname` (sharing it if the process already has it); false with the reason in error().
    bool Open(const char* soname);
    template <class F>
    bool Resolve(const char* name, F& f) {
        f = reinterpret_cast<F>(Symbol(name));
        return f != nullptr;
    }
    const std::string& error() const { return error_; }

private:
    void* Symbol(const char* name);
#if !defined(__EMSCRIPTEN__)
    void* handle_ = nullptr;  // the page links every library: nothing is opened there
#endif
    std::string name_;
    std::string error_;
};

// A library's table, filled once: `fill(lib, api)` resolves the names (VELMORA_LATE_FILL each)
// and says whether all were found.
template <class Api>
struct LateApi {
    Api api;
    bool ok = false;
    std::string error;
    // The table, or null with the reason in `why`.
    const Api* Get(std::string* why) const {
        if (!ok && why) *why = error;
        return ok ? &api : nullptr;
    }
};
template <class Api, class Fill>
LateApi<Api> LoadLate(const char* soname, Fill fill) {
    LateApi<Api> l;
    LateLibrary lib;
    l.ok = lib.Open(soname) && fill(lib, l.api);
    if (!l.ok) l.error = lib.error();
    return l;
}

#define VELMORA_LATE_MEMBER(f) decltype(&::f) f = nullptr;
#if defined(__EMSCRIPTEN__)
#define VELMORA_LATE_FILL(f) (api.f = &::f, (void)lib, true)&&
#else
#define VELMORA_LATE_FILL(f) lib.Resolve(#f, api.f)&&
#endif
// The lambda for LoadLate from a list of names X(name) ...
#define VELMORA_LATE_FILLER(LIST) [](LateLibrary& lib, auto& api) { return LIST(VELMORA_LATE_FILL) true; }
