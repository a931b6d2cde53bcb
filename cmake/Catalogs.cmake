# The game's texts in the other languages: one gettext catalog per language under po/, checked
# and compiled at build into the build tree's locale/ (where a program run from the build tree
# reads them) and installed to the standard place.
include(GNUInstallDirs)
find_program(VELMORA_MSGFMT msgfmt REQUIRED)
find_program(VELMORA_PSEUDO_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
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
# The pseudo-languages for testing fit and direction (tools/pseudo-po.py), made from the English:
# chosen with --lang only, never the system's language; the build tree's, not installed.
foreach(lang en-XA ar-XB)
  set(po ${CMAKE_BINARY_DIR}/po/${lang}.po)
  set(mo ${CMAKE_BINARY_DIR}/locale/${lang}/LC_MESSAGES/velmora.mo)
  add_custom_command(OUTPUT ${mo}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/po ${CMAKE_BINARY_DIR}/locale/${lang}/LC_MESSAGES
    COMMAND ${VELMORA_PSEUDO_PYTHON} ${CMAKE_SOURCE_DIR}/tools/pseudo-po.py ${lang} ${CMAKE_SOURCE_DIR}/po/en.po ${po}
    COMMAND ${VELMORA_MSGFMT} --check -o ${mo} ${po}
    DEPENDS ${CMAKE_SOURCE_DIR}/po/en.po ${CMAKE_SOURCE_DIR}/tools/pseudo-po.py VERBATIM)
  list(APPEND VELMORA_CATALOGS ${mo})
endforeach()
add_custom_target(velmora_catalogs ALL DEPENDS ${VELMORA_CATALOGS})
add_dependencies(velmora velmora_catalogs)
