# Install layout, desktop integration and the Debian package (`make package`).
# The programs find their assets relative to their own folder, so an install tree still plays
# after it is moved elsewhere; the desktop entry and icon use names, not paths.
include(GNUInstallDirs)

set(VELMORA_INSTALL_ASSETS "${CMAKE_INSTALL_FULL_DATADIR}/velmora")
file(RELATIVE_PATH VELMORA_BIN_TO_ASSETS "${CMAKE_INSTALL_FULL_BINDIR}" "${VELMORA_INSTALL_ASSETS}")
configure_file(${CMAKE_SOURCE_DIR}/config/InstallPaths.h.in ${CMAKE_BINARY_DIR}/generated/InstallPaths.h @ONLY)

foreach(program velmora velmora-prefs velmora-math)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
# velmora-math loads its MPI module from lib/velmora beside its own bin/ (MathMpiLoader.cpp).
if(TARGET velmora-math-mpi)
  install(TARGETS velmora-math-mpi LIBRARY DESTINATION lib/velmora)
endif()
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/velmora)
install(FILES ${CMAKE_SOURCE_DIR}/assets/LICENSES.md DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
install(FILES ${CMAKE_SOURCE_DIR}/dist/velmora.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# What software centres list: the AppStream metainfo, named by the store package id, its
# screenshots under the home page.
set(VELMORA_HOMEPAGE "https://velmora.example/" CACHE STRING "The game's home page (ends in /); screenshots/ below it")
set(VELMORA_METAINFO ${CMAKE_BINARY_DIR}/dist/${VELMORA_APP_ID}.metainfo.xml)
configure_file(${CMAKE_SOURCE_DIR}/dist/velmora.metainfo.xml.in ${VELMORA_METAINFO} @ONLY)
install(FILES ${VELMORA_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/art/app_icon.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME velmora.svg)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/dist/icons/velmora-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME velmora.png)
endforeach()

# Man pages, compressed as Debian keeps them.
set(VELMORA_MAN_PAGES velmora.6 velmora-prefs.1 velmora-math.1)
set(VELMORA_MAN_OUTPUTS)
foreach(page ${VELMORA_MAN_PAGES})
  get_filename_component(section ${page} LAST_EXT)
  string(SUBSTRING ${section} 1 -1 section)
  configure_file(${CMAKE_SOURCE_DIR}/dist/man/${page} ${CMAKE_BINARY_DIR}/man/${page} @ONLY)
  set(out ${CMAKE_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND gzip -9 -n -c ${CMAKE_BINARY_DIR}/man/${page} > ${out}
    DEPENDS ${CMAKE_BINARY_DIR}/man/${page} VERBATIM)
  list(APPEND VELMORA_MAN_OUTPUTS ${out})
  install(FILES ${out} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
add_custom_target(velmora_man ALL DEPENDS ${VELMORA_MAN_OUTPUTS})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Velmora developers <dev@velmora.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "three-reel slot machine played for virtual credits")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "three-reel slot machine played for virtual credits
A portrait slot machine: three reels, nine paylines and free credits every hour
and every day. Played for virtual credits only; nothing can be bought or won for
money.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The package's dependencies are the libraries the programs link, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Text, pictures, sound and the network are loaded when first wanted, not linked:
# dpkg-shlibdeps cannot see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-ttf-2.0-0, libsdl2-image-2.0-0, libsdl2-mixer-2.0-0, libcurl4")
# Tools the game calls when they are there: the desktop's opener for links, notify-send for
# reminders (whose emoji need a colour emoji font), and the certificate store for HTTPS.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, libnotify-bin, fonts-noto-color-emoji, ca-certificates")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
