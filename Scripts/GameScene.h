#pragma once

class Scene;
class Resources;
class Game;

// Sets up the one scene: the "GameView" and "BannerView" containers, the win-title template
// with its pop animation, and the controller with its sound clips. The controller wakes here;
// its first-frame routine runs on the first frame.
Game* BuildGameScene(Scene& scene, Resources* resources);
