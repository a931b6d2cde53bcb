#include "Scripts/RewardedAdsScript.h"

// No ad network yet: nothing is ever loaded.
void RewardedAdsScript::LoadAd() {}
void RewardedAdsScript::ShowAd(std::function<void(bool)> callback) {
    if (callback) callback(false);
}
bool RewardedAdsScript::IsLoaded() const { return false; }
