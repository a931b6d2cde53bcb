# The page's program over the game's session (the layers' targets: CMakeLists.txt, with the
# libraries of cmake/WebLibraries.cmake).

# The page puts the assets under /assets in its file system (web/shell.html).
set(VELMORA_INSTALL_ASSETS "/assets")
set(VELMORA_BIN_TO_ASSETS "../assets")
configure_file(${CMAKE_SOURCE_DIR}/config/InstallPaths.h.in ${CMAKE_BINARY_DIR}/generated/InstallPaths.h @ONLY)

target_compile_definitions(velmora_platform PUBLIC VELMORA_SOURCE_DIR="/")

add_executable(velmora ${CMAKE_SOURCE_DIR}/app/web/velmora_web.cpp)
velmora_layer(velmora app)
set_target_properties(velmora PROPERTIES OUTPUT_NAME index SUFFIX ".html")
target_link_libraries(velmora PRIVATE velmora_app)
# By full path: a bare -lSDL2_mixer turns the compiler's download ports back on.
set(D ${VELMORA_WEB_DEPS}/lib)
target_link_libraries(velmora PRIVATE ${D}/libSDL2_ttf.a ${D}/libfreetype.a ${D}/libSDL2_image.a
  ${D}/libSDL2_mixer.a ${D}/libSDL2.a ${D}/libcrypto.a)
# In a file: the build tools would each take a turn at the dollar signs.
file(WRITE ${CMAKE_BINARY_DIR}/library_funcs.json "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
# The fetches keep nothing in IndexedDB (FetchHttp loads to memory): without that support the
# runtime does not wait for a database of its own to open before main().
target_link_options(velmora PRIVATE -Oz -sFETCH_SUPPORT_INDEXEDDB=0
  -sMINIFY_HTML=0 -sGL_SUPPORT_AUTOMATIC_ENABLE_EXTENSIONS=0 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sMAX_WEBGL_VERSION=2 -sFETCH=1
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/library_funcs.json"
  "-sEXPORTED_FUNCTIONS=[\"_main\",\"_malloc\",\"_free\",\"_velmora_dump\",\"_velmora_click\",\"_velmora_locate\",\"_velmora_run\",\"_velmora_idle\",\"_velmora_flush\",\"_velmora_release\",\"_velmora_hold\"]"
  "-sEXPORTED_RUNTIME_METHODS=[\"ccall\",\"UTF8ToString\"]"
  -sFORCE_FILESYSTEM=1 -lidbfs.js
  --shell-file ${CMAKE_SOURCE_DIR}/web/shell.html)

# The packages hold the page's lighter copy of the assets (tools/web/pack-assets.sh), remade when
# an asset or a text changes: index.data what the first screen draws (web/first-screen.txt),
# later.data the rest, fetched once the first has arrived. The fonts keep the characters of the
# texts in these sources.
file(GLOB_RECURSE VELMORA_ASSET_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*)
file(GLOB VELMORA_TEXT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Scripts/*.cpp ${CMAKE_SOURCE_DIR}/Scripts/*.h
  ${CMAKE_SOURCE_DIR}/app/*/*.cpp ${CMAKE_SOURCE_DIR}/platform/sim/*.cpp)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/web-assets.stamp
  COMMAND ${CMAKE_SOURCE_DIR}/tools/web/pack-assets.sh ${CMAKE_SOURCE_DIR}/assets ${CMAKE_BINARY_DIR}/web-assets
          ${CMAKE_SOURCE_DIR}/web/first-screen.txt ${VELMORA_TEXT_SOURCES}
  COMMAND ${CMAKE_SOURCE_DIR}/tools/web/package.py ${CMAKE_BINARY_DIR}/web-assets/first
          ${CMAKE_BINARY_DIR}/index.data ${CMAKE_BINARY_DIR}/first.json
  COMMAND ${CMAKE_SOURCE_DIR}/tools/web/package.py ${CMAKE_BINARY_DIR}/web-assets/later
          ${CMAKE_BINARY_DIR}/later.data ${CMAKE_BINARY_DIR}/later.json
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/web-assets.stamp
  DEPENDS ${VELMORA_ASSET_FILES} ${VELMORA_TEXT_SOURCES} ${CMAKE_SOURCE_DIR}/tools/web/pack-assets.sh
          ${CMAKE_SOURCE_DIR}/tools/web/font-chars.py ${CMAKE_SOURCE_DIR}/tools/web/package.py
          ${CMAKE_SOURCE_DIR}/web/first-screen.txt
  COMMENT "Packing the page's assets" VERBATIM)
add_custom_target(velmora_web_assets DEPENDS ${CMAKE_BINARY_DIR}/web-assets.stamp)
add_dependencies(velmora velmora_web_assets)
set_property(TARGET velmora APPEND PROPERTY LINK_DEPENDS ${CMAKE_BINARY_DIR}/web-assets.stamp)

# Each language but English in a small package of its own (tools/web/language-package.py): its
# catalog, its script's face and the text font cut to its characters, fetched before the first
# frame of that language's players only.
include(${CMAKE_SOURCE_DIR}/cmake/Catalogs.cmake)
include(${CMAKE_SOURCE_DIR}/cmake/Fonts.cmake)
set(VELMORA_WEB_LANGUAGES)
foreach(lang IN LISTS VELMORA_LANGUAGES)
  if(lang STREQUAL "en")
    continue()
  endif()
  set(face ${CMAKE_BINARY_DIR}/fonts/velmora-${lang}.otf)
  if(NOT face IN_LIST VELMORA_FACE_FILES)
    set(face "")
  endif()
  set(mo ${CMAKE_BINARY_DIR}/locale/${lang}/LC_MESSAGES/velmora.mo)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/lang-${lang}.data ${CMAKE_BINARY_DIR}/lang-${lang}.json
    COMMAND ${VELMORA_PYTHON3} ${CMAKE_SOURCE_DIR}/tools/web/language-package.py ${CMAKE_BINARY_DIR}/lang-${lang}.data
            ${CMAKE_BINARY_DIR}/lang-${lang}.json ${lang} ${mo} ${CMAKE_SOURCE_DIR}/po/${lang}.po
            ${CMAKE_BINARY_DIR}/web-assets/chars.txt ${VELMORA_TEXT_FONT}
            ${CMAKE_SOURCE_DIR}/web/language-first-screen.txt ${CMAKE_BINARY_DIR}/web-assets/later ${face}
    DEPENDS ${mo} ${face} ${CMAKE_SOURCE_DIR}/po/${lang}.po ${CMAKE_BINARY_DIR}/web-assets.stamp
            ${CMAKE_SOURCE_DIR}/web/language-first-screen.txt
            ${CMAKE_SOURCE_DIR}/tools/web/language-package.py ${CMAKE_SOURCE_DIR}/tools/web/package.py
            ${CMAKE_SOURCE_DIR}/tools/subset-font.py
    COMMENT "Packing the page's ${lang} texts" VERBATIM)
  list(APPEND VELMORA_WEB_LANGUAGES ${lang})
  list(APPEND VELMORA_WEB_LANGUAGE_FILES ${CMAKE_BINARY_DIR}/lang-${lang}.data)
  list(APPEND VELMORA_PAGE_CATALOGS ${lang}=${mo})
  list(APPEND VELMORA_PAGE_CATALOG_FILES ${mo})
endforeach()
string(REPLACE ";" "," VELMORA_WEB_LANGUAGES "${VELMORA_WEB_LANGUAGES}")
# The page's own words (its loading screen and notices) in every language, in the page itself:
# they show before any package has come.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/page-words.json
  COMMAND ${VELMORA_PYTHON3} ${CMAKE_SOURCE_DIR}/tools/web/page-words.py ${CMAKE_BINARY_DIR}/page-words.json
          ${CMAKE_SOURCE_DIR}/web/shell.html ${VELMORA_PAGE_CATALOGS}
  DEPENDS ${VELMORA_PAGE_CATALOG_FILES} ${CMAKE_SOURCE_DIR}/web/shell.html ${CMAKE_SOURCE_DIR}/tools/web/page-words.py
  COMMENT "The page's own words" VERBATIM)
list(APPEND VELMORA_WEB_LANGUAGE_FILES ${CMAKE_BINARY_DIR}/page-words.json)
add_custom_target(velmora_web_languages DEPENDS ${VELMORA_WEB_LANGUAGE_FILES})
# Target-level order too: files made by another target's commands would otherwise be made again
# here, at the same time (two packers in one folder).
add_dependencies(velmora_web_languages velmora_web_assets velmora_catalogs velmora_faces)
add_dependencies(velmora velmora_web_languages)
set_property(TARGET velmora APPEND PROPERTY LINK_DEPENDS ${VELMORA_WEB_LANGUAGE_FILES})

# The page's other files: the manifest, the icons and the offline worker stamped with this build.
add_custom_command(TARGET velmora POST_BUILD
  COMMAND ${CMAKE_COMMAND} -DDIR=${CMAKE_BINARY_DIR} "-DLANGUAGES=${VELMORA_WEB_LANGUAGES}"
          -P ${CMAKE_SOURCE_DIR}/cmake/StampPage.cmake
  COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_SOURCE_DIR}/web/sw.js -DOUT=${CMAKE_BINARY_DIR}/sw.js -DDIR=${CMAKE_BINARY_DIR}
          "-DLANGUAGES=${VELMORA_WEB_LANGUAGES}" -P ${CMAKE_SOURCE_DIR}/cmake/StampWorker.cmake)
set_property(TARGET velmora APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/shell.html
  ${CMAKE_SOURCE_DIR}/cmake/StampPage.cmake)
foreach(f manifest.webmanifest icon-180.png icon-192.png icon-512.png)
  configure_file(${CMAKE_SOURCE_DIR}/web/${f} ${CMAKE_BINARY_DIR}/${f} COPYONLY)
endforeach()
# The notice of a page whose game is open in another tab wears the game's own frame, button and
# font; it is fetched only by such a page.
foreach(f Images/popup_empty.png Images/bt_green.png Images/pattern.png Fonts/Rambla-Bold.ttf)
  get_filename_component(n ${f} NAME)
  configure_file(${CMAKE_SOURCE_DIR}/assets/${f} ${CMAKE_BINARY_DIR}/notice/${n} COPYONLY)
endforeach()
