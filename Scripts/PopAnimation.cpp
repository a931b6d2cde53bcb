#include "Scripts/PopAnimation.h"

#include "Scripts/Translation.h"
#include "platform/Platform.h"

void PopAnimation::OnAdded() { Bind(); }

void PopAnimation::Bind() {
    image = object()->Get<Image>();
    anim = object()->Get<Animation>();
    if (anim) anim->onEnd = [this] { OnAnimationEnded(); };
}

void PopAnimation::SetSprite(const std::string& name) {
    if (!image) Bind();
    if (!image) return;
    if (name == "awesome") image->SetSprite(awesome);
    else if (name == "triple") image->SetSprite(triple);
    else if (name == "super") image->SetSprite(super);
    // A copy's own words (its children are copied after its components).
    if (hasWords && !words)
        if (SceneObject* w = object()->FindDeep("Title Words")) words = w->Get<Text>();
    if (words) words->SetText(name == "super" ? Tr("SUPER WIN!") : name == "triple" ? Tr("TRIPLE!") : Tr("AWESOME!"));
}

void PopAnimation::ShowUp(const std::string& name) {
    // The animation may have been copied after this component; bind late when needed.
    if (!anim) Bind();
    SetSprite(name);
    // Less motion: the title is there at its size at once and fades out on the same time line.
    if (anim && CurrentPlatform().reducedMotion)
        for (size_t i = 0; i < anim->keys.size(); ++i) {
            anim->keys[i].scale = Vec3(1, 1, 1);
            if (i + 1 < anim->keys.size()) anim->keys[i].alpha = 1;
        }
    if (anim) anim->Play();
}

void PopAnimation::OnAnimationEnded() { object()->Destroy(); }

std::unique_ptr<Component> PopAnimation::Clone() const {
    auto c = std::make_unique<PopAnimation>();
    c->awesome = awesome;
    c->triple = triple;
    c->super = super;
    c->hasWords = words != nullptr;
    return c;
}
