#pragma once
#include <functional>
#include <string>

#include "platform/scene/SceneObject.h"

// The video bonus's ad: offers the advertising network's rewarded format first, the video-ad
// network's rewarded placement second, and tells the caller whether the reward was earned.
// Added to the free-credits popup's video button; goes with the popup.
class RewardedAdsScript : public Component {
public:
    void LoadAd();
    // `callback(true)` when the reward was earned; false when nothing could be shown or it failed.
    void ShowAd(std::function<void(bool)> callback);
    bool IsLoaded() const;
};
