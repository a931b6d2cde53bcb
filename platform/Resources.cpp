/*
 * Frees sprite pixels, either for good in the destructor or through Release, which leaves the
 * sprite able to decode again, and measures in one pass over the alpha bytes what a picture holds.
 */
#include "platform/Resources.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstddef>

bool Sprite::Release() const {
    if (!surface || !reload) return false;
    SDL_FreeSurface(surface);
    surface = nullptr;
    // Surface() emptied decode when it ran; copying reload, not moving it, lets the pixels be
    // released again later.
    decode = reload;
    return true;
}

Sprite::~Sprite() {
    if (surface) SDL_FreeSurface(surface);
}

uint32_t NextResourceId() {
    static std::atomic<uint32_t> next{1};
    return next++;
}

PictureContent MeasureContent(const uint8_t* rgba, int width, int height, int pitch) {
    PictureContent c;
    c.known = true;
    c.opaque = width > 0 && height > 0;
    int minX = width, maxX = -1, minY = height, maxY = -1, runY = 0;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = rgba + static_cast<ptrdiff_t>(y) * pitch;
        int first = -1, last = -1;
        bool rowOpaque = true;
        for (int x = 0; x < width; ++x) {
            const uint8_t a = row[4 * x + 3];
            if (a != 255) rowOpaque = false;
            if (a != 0) {
                if (first < 0) first = x;
                last = x;
            }
        }
        if (!rowOpaque) {
            c.opaque = false;
            // The next run can start only below this row: with rows opaque, clear, opaque, opaque,
            // runY becomes 2 and the band ends as bandY 2, bandH 2.
            runY = y + 1;
        } else if (y + 1 - runY > c.bandH) {
            c.bandY = runY;
            c.bandH = y + 1 - runY;
        }
        if (first < 0) continue;
        minX = std::min(minX, first);
        maxX = std::max(maxX, last);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    if (maxX >= 0) {
        c.x = minX;
        c.y = minY;
        c.w = maxX - minX + 1;
        c.h = maxY - minY + 1;
    }
    return c;
}
