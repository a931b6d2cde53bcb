// The rich-text tags of labels (<size=N>, <color=...>, nested, broken) laid out with the game's font.
#include <SDL_ttf.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/sdl/SdlText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = TTF_Init() == 0;
    // Two bytes are spent on the style, so shorter inputs stop here; exactly two bytes lay out an
    // empty text.
    if (!ready || size < 2) return 0;
    static TextLayouter layouter;
    static const std::string font = std::string(VELMORA_SOURCE_DIR) + "/assets/Fonts/Rambla-Bold.ttf";
    TextLayouter::Style st;
    st.fontFile = font;
    // The first byte sets both fit and alignment: 13 gives best fit on and alignment 4.
    st.bestFit = data[0] & 1;
    st.alignment = static_cast<Align>(data[0] % 9);
    // Sizes stay within 8 to 47: a byte of 50 gives 18.
    st.fontSize = 8 + data[1] % 40;
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    st.text = text;
    TextLayout out;
    layouter.Layout(st, CanvasRect{-150, -40, 300, 80}, 1.0f, Vec2(1, 1), out);
    return 0;
}
