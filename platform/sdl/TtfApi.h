#pragma once
#include <SDL_ttf.h>

#include <string>

#include "platform/LateLibrary.h"

#define VELMORA_TTF_API(X)    \
    X(TTF_Init)               \
    X(TTF_OpenFont)           \
    X(TTF_OpenFontRW)         \
    X(TTF_CloseFont)          \
    X(TTF_SizeUTF8)           \
    X(TTF_FontAscent)         \
    X(TTF_FontLineSkip)       \
    X(TTF_RenderUTF8_Blended) \
    X(TTF_GlyphIsProvided32)  \
    X(TTF_SetFontDirection)   \
    X(TTF_SetFontScriptName)

// SDL_ttf (and FreeType and HarfBuzz under it), loaded on a thread of its own while the save and
// the window open (StartLoadingTtf) rather than with the program, and started.
struct TtfApi {
    VELMORA_TTF_API(VELMORA_LATE_MEMBER)
};

// Null when the library cannot be loaded or started, with the reason in `why`. Waits for a load
// under way.
const TtfApi* TtfLibrary(std::string* why = nullptr);
