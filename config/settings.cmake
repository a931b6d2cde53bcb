# Settings of the build. Override any of them with -D on the cmake command line; a deployment
# keeps its store passwords and salt for as long as its players' saves must stay readable.
set(VELMORA_KEY_PASSWORD "pu7rnaq4ovx1mbyc8gleh5zit0wkv6sjc" CACHE STRING "Password for the store's key names")
set(VELMORA_VALUE_PASSWORD "xo2mqhe9zvbut4kyl1cnra8gwp6dij3fs" CACHE STRING "Password for the store's values")
set(VELMORA_SALT_HEX "A361F00C9E57D2B8" CACHE STRING "Salt of both store derivations, 8 bytes in hex")
set(VELMORA_APP_ID "com.velmora.slots" CACHE STRING "Store package id")
set(VELMORA_CROSS_HOST "promo.velmora.example" CACHE STRING "Host of the cross-promotion service")
set(VELMORA_STORE_WEB_URL "https://store.velmora.example/apps/details?id=" CACHE STRING
    "Web page of an app in the store; the package id is appended (desktops open market:// links here)")
# Ids the game service issued for the game's leaderboard and achievements (16 characters each).
set(VELMORA_GS_LEADERBOARD_TOTAL_WINS "VLB7TW2K9QX4A0E1" CACHE STRING "Leaderboard of total wins")
set(VELMORA_GS_ACHIEVEMENT_TRIPLE_2BAR "VAC2B8N3R5T7W1M4" CACHE STRING "Achievement: three two-bars")
set(VELMORA_GS_ACHIEVEMENT_TRIPLE_7 "VAC7S6J4P2L9H3D5" CACHE STRING "Achievement: three sevens")
set(VELMORA_GS_ACHIEVEMENT_TRIPLE_1BAR "VAC1B5G8K2Q6Z9F3" CACHE STRING "Achievement: three one-bars")
set(VELMORA_GS_ACHIEVEMENT_SUPER_TRIPLE "VACSU3Y7C1V5X8N2" CACHE STRING "Achievement: three super symbols")
set(VELMORA_GS_ACHIEVEMENT_TRIPLE_3BAR "VAC3B9M2W6E4R8T1" CACHE STRING "Achievement: three three-bars")
foreach(id VELMORA_GS_LEADERBOARD_TOTAL_WINS VELMORA_GS_ACHIEVEMENT_TRIPLE_2BAR VELMORA_GS_ACHIEVEMENT_TRIPLE_7
        VELMORA_GS_ACHIEVEMENT_TRIPLE_1BAR VELMORA_GS_ACHIEVEMENT_SUPER_TRIPLE VELMORA_GS_ACHIEVEMENT_TRIPLE_3BAR)
  string(LENGTH "${${id}}" len)
  if(NOT len EQUAL 16 OR NOT "${${id}}" MATCHES "^[A-Za-z0-9_-]+$")
    message(FATAL_ERROR "${id} must be a 16-character id, got '${${id}}'")
  endif()
endforeach()
# Advertising: ad unit ids of the advertising network, game ids of the video-ad network, and the
# devices both treat as test devices (lists separated by ';').
set(VELMORA_AD_BANNER_ID "velmora-house/banner-bottom" CACHE STRING "Banner ad unit id")
set(VELMORA_AD_INTERSTITIAL_ID "velmora-house/interstitial" CACHE STRING "Interstitial ad unit id")
set(VELMORA_AD_REWARDED_ID "velmora-house/rewarded" CACHE STRING "Rewarded ad unit id")
set(VELMORA_VIDEO_GAME_ID_ANDROID "5174031" CACHE STRING "Video-ad network game id (Android)")
set(VELMORA_VIDEO_GAME_ID_IOS "5174030" CACHE STRING "Video-ad network game id (iOS)")
set(VELMORA_AD_TEST_DEVICES "7A3C1E90B44F2D6815C0A9E3F7B2D401;2F8D6B1C0E9A47735D1B8C2E6F0A9D34;C41E7A02F9B63D58A0E2C7F1B5D8E963;9B0D3F6A1C8E45E27F3A0C9D6B1E8F52;E6A2C9F0B3D74185C2F9E0A6D3B8C717" CACHE STRING "Test-device ids of the ad request configuration")
set(VELMORA_CONSENT_TEST_DEVICES "8C5E2A7F1B3D9064E7A1C5F3B9D2E086" CACHE STRING "Hashed test-device ids of the consent debug settings")
