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
