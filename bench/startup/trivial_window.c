/* velmora-trivial-window [--headless] [--accelerated] [--verbose] [WIDTH HEIGHT]: the yardstick of
 * the game's start-up. It opens the kind of window the game opens, clears it, presents one frame
 * and exits; it links SDL2 alone. Headless: SDL's offscreen driver, a hidden window and a software
 * renderer, as velmora --headless does. In a window: the software renderer on the window's own
 * pixels (no OpenGL at all), or with --accelerated SDL's first accelerated renderer. The size is
 * the device's (640 x 1136 without one); a window is fitted to 90 % of the display's usable area,
 * as the game's is (1080 x 1920 on a 2000-pixel-tall display: 1012 x 1800).
 * With --verbose it writes "first frame drawn" to stderr once the frame is presented, as the game
 * does, so both can be timed to that line. */
#include <SDL.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
    int headless = 0, accelerated = 0, verbose = 0, w = 640, h = 1136, n = 0;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--headless") == 0) headless = 1;
        else if (strcmp(argv[i], "--accelerated") == 0) accelerated = 1;
        else if (strcmp(argv[i], "--verbose") == 0) verbose = 1;
        else if (n == 0) w = atoi(argv[i]), ++n;
        else h = atoi(argv[i]), ++n;
    }
    if (headless) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (!accelerated) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        fprintf(stderr, "velmora-trivial-window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Rect usable;
    if (!headless && SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        double f = 1.0;
        if (0.9 * usable.h / h < f) f = 0.9 * usable.h / h;
        if (0.9 * usable.w / w < f) f = 0.9 * usable.w / w;
        w = (int)(w * f);
        h = (int)(h * f);
    }
    SDL_Window* win = SDL_CreateWindow("trivial", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                       SDL_WINDOW_ALLOW_HIGHDPI | (headless ? SDL_WINDOW_HIDDEN : 0));
    SDL_Renderer* r = win && accelerated && !headless ? SDL_CreateRenderer(win, -1, SDL_RENDERER_ACCELERATED) : NULL;
    if (win && !r) r = SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE);
    if (!r) {
        fprintf(stderr, "velmora-trivial-window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_SetRenderDrawColor(r, 20, 10, 30, 255);
    SDL_RenderClear(r);
    SDL_RenderPresent(r);
    if (verbose) {
        fprintf(stderr, "window %d x %d\nfirst frame drawn\n", w, h);
        fflush(stderr);
    }
    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(win);
    SDL_Quit();
    return 0;
}
