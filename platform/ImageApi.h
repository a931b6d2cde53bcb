#pragma once
#include <SDL_image.h>

#include <string>

#include "platform/LateLibrary.h"

#define VELMORA_IMAGE_API(X) \
    X(IMG_Init)              \
    X(IMG_Load)              \
    X(IMG_LoadTyped_RW)      \
    X(IMG_SavePNG)           \
    X(IMG_SavePNG_RW)        \
    X(IMG_SaveJPG)           \
    X(IMG_SaveJPG_RW)

// SDL_image, loaded by the first picture decoded (on a decoder thread, while the save and the
// window open) rather than with the program, with its PNG and JPEG decoders set up.
struct ImageApi {
    VELMORA_IMAGE_API(VELMORA_LATE_MEMBER)
};

// Null when the library cannot be loaded, with the reason in `why`.
const ImageApi* ImageLibrary(std::string* why = nullptr);
