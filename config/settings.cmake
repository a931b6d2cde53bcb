# Settings of the build. Override any of them with -D on the cmake command line; a deployment
# keeps its store passwords and salt for as long as its players' saves must stay readable.
set(VELMORA_KEY_PASSWORD "pu7rnaq4ovx1mbyc8gleh5zit0wkv6sjc" CACHE STRING "Password for the store's key names")
set(VELMORA_VALUE_PASSWORD "xo2mqhe9zvbut4kyl1cnra8gwp6dij3fs" CACHE STRING "Password for the store's values")
set(VELMORA_SALT_HEX "A361F00C9E57D2B8" CACHE STRING "Salt of both store derivations, 8 bytes in hex")
set(VELMORA_APP_ID "com.velmora.slots" CACHE STRING "Store package id")
set(VELMORA_CROSS_HOST "promo.velmora.example" CACHE STRING "Host of the cross-promotion service")
