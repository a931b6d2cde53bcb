#pragma once
#include <memory>
#include <string>

#include "platform/scene/Graphics.h"

// The win title: shows one of three pictures, plays its animation, then removes itself.
class PopAnimation : public Component {
public:
    std::shared_ptr<Sprite> awesome, triple, super;
    void OnAdded() override;
    void SetSprite(const std::string& name);
    void ShowUp(const std::string& name);
    void OnAnimationEnded();
    std::unique_ptr<Component> Clone() const override;
    bool WantsUpdate() const override { return false; }

private:
    void Bind();
    Image* image = nullptr;
    Animation* anim = nullptr;
};
