#include "app/game/HouseAdLook.h"

#include "Scripts/GameServiceIds.h"
#include "Scripts/RewardedAdsScript.h"

houseads::Look GameHouseAdLook() {
    houseads::Look l;
    l.font = "Fonts/Rambla-Bold";
    l.panel = "Images/popup_empty";
    l.icon = "Images/app_icon";
    l.primaryButton = "Images/bt_green";
    l.secondaryButton = "Images/bt_gray";
    l.serviceButton = "Images/bt_blue";
    l.closeButton = "Images/bt_close";
    l.tag = "Images/number_bg_s";
    l.name = "VELMORA";
    l.tagline = "PHARAOH'S FORTUNE";
    l.pitch = "Free credits every hour. Spin the reels and fill the pyramids with gold!";
    l.bannerPitch = "Free credits every hour";
    l.consentText =
        "Velmora is free because of ads. May our advertising partner use your device's "
        "identifier to choose ads that suit you and to measure them?\n\n"
        "If you decline you still see ads, only less personal ones.";
    l.serviceName = "VELMORA GAME SERVICE";
    return l;
}

SimGameService::Catalogue GameServiceCatalogue() {
    SimGameService::Catalogue c;
    c.leaderboardId = GameServiceIds::leaderboard_total_wins;
    c.leaderboardTitle = GameServiceIds::leaderboard_title;
    for (const auto& a : GameServiceIds::achievements) c.achievements.push_back({a.id, a.title});
    c.signInMessage = GameServiceIds::sign_in_message;
    c.scoreNote = GameServiceIds::score_note;
    c.noScoreNote = GameServiceIds::no_score_note;
    return c;
}

ads::Reward GameReward() { return {RewardedAdsScript::kRewardType, RewardedAdsScript::kRewardAmount}; }
