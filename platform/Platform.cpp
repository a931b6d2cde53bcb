/*
 * Holds the pointer to the installed platform, and answers clock readings with zeros while that
 * platform has no clock.
 */
#include "platform/Platform.h"

#include "platform/Clock.h"

namespace {
Platform fallback;
}  // namespace

namespace platform_detail {
Platform* current = &fallback;
}
using platform_detail::current;

Platform* InstallPlatform(Platform* p) {
    Platform* old = current;
    // Null selects the empty fallback, so CurrentPlatform() has an object to refer to.
    current = p ? p : &fallback;
    return old;
}

DateTime UtcNow() { return current->clock ? current->clock->UtcNow() : DateTime{}; }
float DeltaTime() { return current->clock ? current->clock->DeltaTime() : 0; }
double GameTime() { return current->clock ? current->clock->GameTime() : 0; }
