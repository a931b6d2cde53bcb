#include "Scripts/GameScene.h"

#include "Scripts/AdNetworkScript.h"
#include "Scripts/Game.h"
#include "Scripts/GameDialogs.h"
#include "Scripts/PopAnimation.h"
#include "Scripts/VideoAdsScript.h"
#include "platform/Resources.h"
#include "platform/scene/Graphics.h"

Game* BuildGameScene(Scene& scene, Resources* res) {
    auto sprite = [res](const char* p) { return res ? res->LoadSprite(p) : nullptr; };
    auto clip = [res](const char* p) { return res ? res->LoadClip(p) : nullptr; };

    scene.Create("GameView");
    scene.Create("BannerView");

    // The win title: a picture that pops in, holds, and fades out, then removes itself.
    SceneObject* title = scene.Create("ResultTitle");
    title->SetShown(false);
    Image* img = title->Add<Image>();
    img->hitTarget = false;
    img->SetSprite(sprite(WordlessArt("Images/title_awesome").c_str()));
    img->SetNaturalSize();
    Animation* anim = title->Add<Animation>();
    anim->keys = {{0.0f, {0.2f, 0.2f, 1}, 0.0f},  {0.22f, {1.15f, 1.15f, 1}, 1.0f}, {0.36f, {0.95f, 0.95f, 1}, 1.0f},
                  {0.46f, {1.0f, 1.0f, 1}, 1.0f}, {1.7f, {1.0f, 1.0f, 1}, 1.0f},    {2.0f, {1.1f, 1.1f, 1}, 0.0f}};
    PopAnimation* pop = title->Add<PopAnimation>();
    pop->awesome = sprite(WordlessArt("Images/title_awesome").c_str());
    pop->triple = sprite(WordlessArt("Images/title_triple").c_str());
    pop->super = sprite(WordlessArt("Images/title_super").c_str());
    // The banner's words, written by the pop as it shows (art/gen_svg.py's banner: 400 wide, its
    // middle 11 below the picture's).
    if (!PicturesSpeak())
        pop->words = PictureWords(title, "Title Words", "", 56, Vec2(370, 48), Vec2(0, -11))->Get<Text>();

    GameSetup setup;
    setup.buttonSound = clip("Sounds/button");
    setup.stopSound = clip("Sounds/stop");
    setup.winSound = clip("Sounds/win");
    setup.adjustSound = clip("Sounds/adjust");
    setup.creditSound = clip("Sounds/credit");
    for (const char* r : {"Sounds/reel_0", "Sounds/reel_1", "Sounds/reel_2", "Sounds/reel_3"})
        setup.reelSound.push_back(clip(r));
    setup.resultTitle = title;

    // The advertising components sit beside the controller, which holds them from the start.
    setup.adNetwork = scene.Create("AdNetwork")->Add<AdNetworkScript>();
    setup.videoAds = scene.Create("VideoAds")->Add<VideoAdsScript>();

    SceneObject* host = scene.Create("Game");
    return host->Add<Game>(setup);
}
