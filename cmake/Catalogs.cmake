# The game's texts in the other languages: one gettext catalog per language under po/, checked
# and compiled at build into the build tree's locale/ (where a program run from the build tree
# reads them) and installed to the standard place.
include(GNUInstallDirs)
find_program(VELMORA_MSGFMT msgfmt REQUIRED)
file(STRINGS ${CMAKE_SOURCE_DIR}/po/LINGUAS VELMORA_LANGUAGES REGEX "^[a-z]")
set(VELMORA_CATALOGS)
foreach(lang IN LISTS VELMORA_LANGUAGES)
  set(po ${CMAKE_SOURCE_DIR}/po/${lang}.po)
  set(mo ${CMAKE_BINARY_DIR}/locale/${lang}/LC_MESSAGES/velmora.mo)
  add_custom_command(OUTPUT ${mo}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/locale/${lang}/LC_MESSAGES
    COMMAND ${VELMORA_MSGFMT} --check -o ${mo} ${po}
    DEPENDS ${po} VERBATIM)
  list(APPEND VELMORA_CATALOGS ${mo})
  install(FILES ${mo} DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/${lang}/LC_MESSAGES)
endforeach()
add_custom_target(velmora_catalogs ALL DEPENDS ${VELMORA_CATALOGS})
add_dependencies(velmora velmora_catalogs)
