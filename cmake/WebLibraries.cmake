# The browser build: the same game from the same sources, against SDL2, its libraries, FreeType
# and libcrypto built for WebAssembly into VELMORA_WEB_DEPS (tools/web/build-deps.sh), under the
# names the desktop build finds them by. The store and HTTP use the browser's own storage and
# fetch instead of SQLite and libcurl (platform/web/); the page's program is cmake/Web.cmake.
set(VELMORA_WEB_DEPS "" CACHE PATH "Prefix of the WebAssembly builds of SDL2 and friends")
if(NOT EXISTS "${VELMORA_WEB_DEPS}/.complete")
  message(FATAL_ERROR "no web libraries in '${VELMORA_WEB_DEPS}': run tools/web/build-deps.sh first")
endif()

# -Uunix: the compiler predefines `unix`, a word the sources use as a name. -Oz: the page's code a
# fifth smaller to download, its frame no slower (tests/web/bench.mjs frames).
add_compile_options(-Wno-deprecated-experimental-coroutine -fcoroutines-ts -Uunix -Oz)

# Headers only: the page's program links the libraries themselves, in their order (Web.cmake).
set(VELMORA_WEB_INCLUDE ${VELMORA_WEB_DEPS}/include ${VELMORA_WEB_DEPS}/include/SDL2)
foreach(name PkgConfig::SDL2 OpenSSL::Crypto)
  add_library(${name} INTERFACE IMPORTED)
  set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${VELMORA_WEB_INCLUDE}")
endforeach()
set(SDL2_TTF_INCLUDE_DIRS ${VELMORA_WEB_INCLUDE})
set(SDL2_IMAGE_INCLUDE_DIRS ${VELMORA_WEB_INCLUDE})
set(SDL2_MIXER_INCLUDE_DIRS ${VELMORA_WEB_INCLUDE})
# The page runs on one thread.
add_library(Threads::Threads INTERFACE IMPORTED)
