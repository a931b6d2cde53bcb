#pragma once
#include <string>

class Scene;
class SceneObject;

// Full-screen screens the simulated services put over the game (consent form, ads, the game
// service's screens). They live under one root object that is kept above everything else; each
// overlay is a child of it whose name is its kind ("consent", "interstitial", "rewarded", "video",
// "signin", "leaderboard", "achievements").
namespace overlay {
// The overlay root, created on first use and moved above every other root.
SceneObject* Layer(Scene& scene);
// A new full-screen overlay of `kind`, on top of the others, sized to the camera's view.
SceneObject* Open(Scene& scene, const std::string& kind);
// The kind of the topmost overlay still open, or "".
std::string Top(const Scene& scene);
}  // namespace overlay
