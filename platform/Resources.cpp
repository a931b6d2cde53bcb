#include "platform/Resources.h"

#include <SDL.h>

#include <atomic>

Sprite::~Sprite() {
    if (surface) SDL_FreeSurface(surface);
}

uint32_t NextResourceId() {
    static std::atomic<uint32_t> next{1};
    return next++;
}
