cmake_minimum_required(VERSION 3.20)
# The fence of a layer that include roots cannot close: a relative include climbing out of the
# layer's folder. The compiler looks up a quoted "../x.h" beside the including file first, then
# below every include root, so `..` reaches any folder whatever the roots hold. Hence:
#  - a quoted include holding `..` must name, from the including file's own folder, a file that
#    lies inside the same layer;
#  - an include in <> holding `..`, and any absolute include, is refused outright.
# Everything else is named from a layer's root ("platform/Frame.h") and the roots fence it.
#
#   cmake -DROOT=<source tree> -DLAYER=<folder under ROOT> [-DSTAMP=<file>] -P CheckIncludes.cmake
# Each offence is printed as "<file>:<line>: <include>: <why>"; any offence fails. STAMP is
# touched when there is none.
if(NOT ROOT OR NOT LAYER)
  message(FATAL_ERROR "usage: cmake -DROOT=<tree> -DLAYER=<folder> [-DSTAMP=<file>] -P CheckIncludes.cmake")
endif()
cmake_path(ABSOLUTE_PATH ROOT NORMALIZE)
set(layer_dir "${ROOT}/${LAYER}")
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${ROOT}"
     "${layer_dir}/*.h" "${layer_dir}/*.hpp" "${layer_dir}/*.inl" "${layer_dir}/*.c" "${layer_dir}/*.cc"
     "${layer_dir}/*.cpp" "${layer_dir}/*.mm")
list(SORT files)
set(offences 0)
set(directive "^[ \t]*#[ \t]*(include|include_next|import)[ \t]*([<\"])([^>\"]*)[>\"]")
foreach(file IN LISTS files)
  # Only a file with an include that could climb is read line by line (for the line numbers).
  file(STRINGS "${ROOT}/${file}" suspects REGEX "${directive}")
  if(NOT suspects MATCHES "[<\"](/|[^>\"]*\\.\\.)")
    continue()
  endif()
  file(READ "${ROOT}/${file}" text)
  # One list item a line: the list's own separators and brackets taken out first.
  string(REGEX REPLACE "[][;\\\\]" "_" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(n 0)
  foreach(line IN LISTS lines)
    math(EXPR n "${n} + 1")
    if(NOT line MATCHES "${directive}")
      continue()
    endif()
    set(open "${CMAKE_MATCH_2}")
    set(name "${CMAKE_MATCH_3}")
    set(why "")
    if(IS_ABSOLUTE "${name}")
      set(why "an absolute path; name the header from its layer's root")
    elseif(name MATCHES "(^|/)\\.\\.(/|$)")
      if(open STREQUAL "<")
        set(why "`..` in <>: it climbs from an include root; name the header from its layer's root")
      else()
        get_filename_component(here "${ROOT}/${file}" DIRECTORY)
        cmake_path(ABSOLUTE_PATH name BASE_DIRECTORY "${here}" NORMALIZE OUTPUT_VARIABLE target)
        cmake_path(IS_PREFIX layer_dir "${target}" NORMALIZE inside)
        if(NOT inside)
          set(why "climbs out of ${LAYER}/; name the header from its layer's root")
        elseif(NOT EXISTS "${target}" OR IS_DIRECTORY "${target}")
          set(why "no such file beside ${file}: the compiler would go on climbing from an include root")
        endif()
      endif()
    endif()
    if(why)
      math(EXPR offences "${offences} + 1")
      if(open STREQUAL "<")
        set(name "<${name}>")
      else()
        set(name "\"${name}\"")
      endif()
      message("${file}:${n}: ${name}: ${why}")
    endif()
  endforeach()
endforeach()
if(offences GREATER 0)
  message(FATAL_ERROR "${offences} include(s) in ${LAYER}/ reach past the layer's fence")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
