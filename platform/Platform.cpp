#include "platform/Platform.h"

namespace {
Platform fallback;
}  // namespace

namespace platform_detail {
Platform* current = &fallback;
}
using platform_detail::current;

Platform* InstallPlatform(Platform* p) {
    Platform* old = current;
    current = p ? p : &fallback;
    return old;
}
