#include "platform/Platform.h"

namespace {
Platform fallback;
Platform* current = &fallback;
}  // namespace

Platform& Ctx() { return *current; }

Platform* InstallPlatform(Platform* p) {
    Platform* old = current;
    current = p ? p : &fallback;
    return old;
}
