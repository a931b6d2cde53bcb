#pragma once
#include <memory>
#include <string>

#include "platform/scene/Graphics.h"

// The win title: shows one of three pictures, plays its animation, then removes itself.
class PopAnimation : public Component {
public:
    std::shared_ptr<Sprite> awesome, triple, super;
    // The words over a wordless banner (none where the pictures carry them), found again in a copy.
    Text* words = nullptr;
    void OnAdded() override;
    void SetSprite(const std::string& name);
    void ShowUp(const std::string& name);
    void OnAnimationEnded();
    std::unique_ptr<Component> Clone() const override;
    bool WantsUpdate() const override { return false; }

private:
    void Bind();
    bool hasWords = false;
    Image* image = nullptr;
    Animation* anim = nullptr;
};
