#pragma once
#include <vector>

#include "platform/Math.h"

class Clock;
class Random;
class PreferenceStore;
class Resources;
class AudioBackend;
class System;
class Scene;
class Scheduler;
class Ads;
class VideoAds;
class GameService;
class Notifications;
class Http;
class FrameService;
class Input;
class AccessibleLayer;
class KeyFocus;
struct DateTime;

// Pixel size, safe area (origin bottom left) and density of the device's screen.
struct ScreenInfo {
    int width = 640, height = 1136;
    float safeX = 0, safeY = 0, safeWidth = 640, safeHeight = 1136;
    float dpi = 326;
};

// The process-wide services the game stands on, installed by main() or a test fixture.
struct Platform {
    Clock* clock = nullptr;
    Random* random = nullptr;
    PreferenceStore* prefs = nullptr;
    Resources* resources = nullptr;
    AudioBackend* audio = nullptr;
    System* system = nullptr;
    Scene* scene = nullptr;
    Scheduler* tasks = nullptr;
    Ads* ads = nullptr;                  // the advertising SDK
    VideoAds* videoAds = nullptr;        // the second video-ad SDK
    GameService* gameService = nullptr;  // sign-in, leaderboard, achievements
    Notifications* notifications = nullptr;
    Http* http = nullptr;
    Input* input = nullptr;                 // what the player did, delivered at the start of a frame
    AccessibleLayer* accessible = nullptr;  // the scene for a screen reader, kept at the frame's end
    KeyFocus* keyFocus = nullptr;           // the keyboard's way through it
    // Services whose results reach the game at the start of each frame, in this order.
    std::vector<FrameService*> services;
    ScreenInfo screen;
    // The player asked for less motion (the page's prefers-reduced-motion, a desktop option):
    // what pulses or pops holds still instead; nothing is slower or faster.
    bool reducedMotion = false;
    float viewHalfHeight = 568;
    // Downloaded pictures decode on a thread of their own; a test stepping frames by hand may
    // have them decode at once instead.
    bool pictureThreads = true;
    int targetFrameRate = -1;
    float fixedStep = 0.02f;
};

namespace platform_detail {
extern Platform* current;
}
// The installed platform (an empty one when none is).
inline Platform& CurrentPlatform() { return *platform_detail::current; }
// Installs `p` as the current platform and returns the one it replaced.
Platform* InstallPlatform(Platform* p);

// The installed clock's readings; without a clock, the zero moment and no time passing.
// 48 device-independent pixels (a finger's width) in canvas units, on the installed screen.
float TouchMinimum();
DateTime UtcNow();
float DeltaTime();
double GameTime();
