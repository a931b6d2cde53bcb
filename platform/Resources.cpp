#include "platform/Resources.h"

#include <SDL.h>

Sprite::~Sprite() {
    if (surface) SDL_FreeSurface(surface);
}
