/*
 * Holds the process-wide platform pointer, which rests on an empty fallback until InstallPlatform
 * swaps it, so the helpers here test single fields, not the pointer.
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
    current = p ? p : &fallback;
    return old;
}

float TouchMinimum() {
    const ScreenInfo& s = current->screen;
    if (s.height <= 0 || current->viewHalfHeight <= 0 || s.dpi <= 0) return 0;
    const float pixelsPerUnit = static_cast<float>(s.height) / (2 * current->viewHalfHeight);
    // With the default screen, 1136 pixels over 2 * 568 units give 1 pixel per unit, so 48 * 326 /
    // 160 yields 97.8.
    return 48 * s.dpi / 160 / pixelsPerUnit;
}

DateTime UtcNow() { return current->clock ? current->clock->UtcNow() : DateTime{}; }
float DeltaTime() { return current->clock ? current->clock->DeltaTime() : 0; }
double GameTime() { return current->clock ? current->clock->GameTime() : 0; }
