# The faces of the scripts the text font lacks, each subset at build to the characters its
# language's catalog draws: Chinese, Japanese and Korean from Noto Sans CJK, Thai from Noto Sans
# Thai, Arabic from Noto Sans Arabic (shaped right to left). A language whose face is missing on
# the build machine draws with the text font alone (a box for a character it lacks).
find_program(VELMORA_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
set(VELMORA_NOTO_CJK /usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc)
set(VELMORA_NOTO /usr/share/fonts/truetype/noto)
set(VELMORA_TEXT_FONT ${CMAKE_SOURCE_DIR}/assets/Fonts/Rambla-Bold.ttf)
set(VELMORA_FACES
  "ja|${VELMORA_NOTO_CJK}|0|"
  "ko|${VELMORA_NOTO_CJK}|1|"
  "zh|${VELMORA_NOTO_CJK}|2|"
  "tw|${VELMORA_NOTO_CJK}|3|"
  "th|${VELMORA_NOTO}/NotoSansThai-Bold.ttf|0|"
  "ar|${VELMORA_NOTO}/NotoSansArabic-Bold.ttf|0|--script-range,0600-06FF,--script-range,FB50-FEFF")
set(VELMORA_FACE_FILES)
foreach(row IN LISTS VELMORA_FACES)
  string(REPLACE "|" ";" row "${row}")
  string(REPLACE "," ";" row "${row}")
  list(GET row 0 lang)
  list(GET row 1 source)
  list(GET row 2 index)
  list(SUBLIST row 3 -1 extra)
  if(NOT EXISTS ${source})
    message(STATUS "no ${source}: ${lang} draws with the text font alone")
    continue()
  endif()
  set(out ${CMAKE_BINARY_DIR}/fonts/velmora-${lang}.otf)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/fonts
    COMMAND ${VELMORA_PYTHON3} ${CMAKE_SOURCE_DIR}/tools/subset-font.py ${out} "${source}#${index}" ${VELMORA_TEXT_FONT}
            ${CMAKE_SOURCE_DIR}/po/${lang}.po ${extra}
    DEPENDS ${CMAKE_SOURCE_DIR}/po/${lang}.po ${CMAKE_SOURCE_DIR}/tools/subset-font.py VERBATIM)
  list(APPEND VELMORA_FACE_FILES ${out})
  install(FILES ${out} DESTINATION ${CMAKE_INSTALL_DATADIR}/velmora/Fonts)
endforeach()
add_custom_target(velmora_faces ALL DEPENDS ${VELMORA_FACE_FILES})
add_dependencies(velmora velmora_faces)
