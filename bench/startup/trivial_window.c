/* velmora-trivial-window [--headless] [--verbose] [WIDTH HEIGHT]: the yardstick of the game's
 * start-up. It opens the kind of window the game opens (headless: SDL's offscreen driver, a
 * hidden window and a software renderer, as velmora --headless does; else a real window with an
 * accelerated renderer), clears it, presents one frame and exits. It links SDL2 alone. With
 * --verbose it writes "first frame drawn" to stderr once the frame is presented, as the game
 * does, so both can be timed to that line. */
#include <SDL.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
    int headless = 0, verbose = 0, w = 640, h = 1136, n = 0;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--headless") == 0) headless = 1;
        else if (strcmp(argv[i], "--verbose") == 0) verbose = 1;
        else if (n == 0) w = atoi(argv[i]), ++n;
        else h = atoi(argv[i]);
    }
    if (headless) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        fprintf(stderr, "velmora-trivial-window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* win = SDL_CreateWindow("trivial", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                       SDL_WINDOW_ALLOW_HIGHDPI | (headless ? SDL_WINDOW_HIDDEN : 0));
    SDL_Renderer* r = win && !headless ? SDL_CreateRenderer(win, -1, SDL_RENDERER_ACCELERATED) : NULL;
    if (win && !r) r = SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE);
    if (!r) {
        fprintf(stderr, "velmora-trivial-window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_SetRenderDrawColor(r, 20, 10, 30, 255);
    SDL_RenderClear(r);
    SDL_RenderPresent(r);
    if (verbose) {
        fprintf(stderr, "first frame drawn\n");
        fflush(stderr);
    }
    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(win);
    SDL_Quit();
    return 0;
}
