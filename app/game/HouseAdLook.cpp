/*
 * Builds three plain values: the look and wording of the simulated ad screens, the catalogue of
 * the local game service, and the reward of the rewarded ad. Each call starts from a new object
 * and keeps nothing behind, so a text holds whatever Tr gives at the moment of the call. Ids,
 * titles and reward figures come from the script constants, which keeps them in one place.
 */
#include "app/game/HouseAdLook.h"

#include "Scripts/GameServiceIds.h"
#include "Scripts/RewardedAdsScript.h"
#include "Scripts/Translation.h"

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
    // The name stands as written in every language; the tagline and the texts after it go through
    // Tr.
    l.name = "VELMORA";
    l.tagline = Tr("PHARAOH'S FORTUNE");
    l.pitch = Tr("Free credits every hour. Spin the reels and fill the pyramids with gold!");
    l.bannerPitch = Tr("Free credits every hour");
    l.consentText = Tr(
        "Velmora is free because of ads. May our advertising partner use your device's "
        "identifier to choose ads that suit you and to measure them?\n\n"
        "If you decline you still see ads, only less personal ones.");
    l.serviceName = Tr("VELMORA GAME SERVICE");
    houseads::Look::Words& w = l.words;
    w.consentTitle = Tr("YOUR PRIVACY");
    w.decline = Tr("DECLINE");
    w.accept = Tr("ACCEPT");
    w.play = Tr("PLAY");
    w.playFree = Tr("PLAY FREE");
    w.ad = Tr("AD");
    w.rewardedAd = Tr("REWARDED AD");
    w.closeIn = Tr("Close in {0}");
    w.rewardIn = Tr("Reward in {0} s");
    w.rewardEarned = Tr("Reward earned");
    w.signInTitle = Tr("SIGN IN");
    w.signIn = Tr("Sign In");
    w.cancel = Tr("Cancel");
    w.close = Tr("Close");
    w.leaderboardTitle = Tr("LEADERBOARD");
    w.achievementsTitle = Tr("ACHIEVEMENTS");
    w.you = Tr("You");
    w.unlockedOn = Tr("Unlocked on {0}");
    w.locked = Tr("Locked");
    // {0} and {1} are filled in later, so a translation has to keep both but may change their
    // order.
    w.unlockedCount = Tr("{0} of {1} unlocked");
    w.videoAd = Tr("VIDEO AD");
    w.skip = Tr("SKIP");
    // TrC takes a context beside the text, which keeps this CLOSE apart from the other closing
    // words for translation.
    w.closeVideo = TrC("video ad", "CLOSE");
    w.videoEndsIn = Tr("Video ends in {0} s");
    return l;
}

SimGameService::Catalogue GameServiceCatalogue() {
    SimGameService::Catalogue c;
    c.leaderboardId = GameServiceIds::leaderboard_total_wins;
    c.leaderboardTitle = Tr(GameServiceIds::leaderboard_title);
    // Ids are copied unchanged because they are keys; only the titles are translated. The order of
    // the table is kept.
    for (const auto& a : GameServiceIds::achievements) c.achievements.push_back({a.id, Tr(a.title)});
    c.signInMessage = Tr(GameServiceIds::sign_in_message);
    c.scoreNote = Tr(GameServiceIds::score_note);
    c.noScoreNote = Tr(GameServiceIds::no_score_note);
    return c;
}

ads::Reward GameReward() { return {RewardedAdsScript::kRewardType, RewardedAdsScript::kRewardAmount}; }
