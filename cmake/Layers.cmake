# The layers, each seeing only what lies under it: platform/ itself (and the build's generated
# settings), Scripts/ the platform too, app/ both. A layer's headers are reached through an
# include root of its own that holds that layer's folder alone (a link to it), so including a
# header of a layer above does not compile. Tests and benchmarks see the whole tree.
# The desktop and the browser builds both define their targets with velmora_layer() below.
set(VELMORA_LAYERS platform Scripts app)
set(VELMORA_LAYER_ROOT ${CMAKE_BINARY_DIR}/layers)
foreach(layer IN LISTS VELMORA_LAYERS)
  file(MAKE_DIRECTORY ${VELMORA_LAYER_ROOT}/${layer})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${layer} ${VELMORA_LAYER_ROOT}/${layer}/${layer} SYMBOLIC)
endforeach()
set(VELMORA_PLATFORM_INCLUDE ${VELMORA_LAYER_ROOT}/platform ${CMAKE_BINARY_DIR}/generated)
set(VELMORA_GAME_INCLUDE ${VELMORA_PLATFORM_INCLUDE} ${VELMORA_LAYER_ROOT}/Scripts)
set(VELMORA_APP_INCLUDE ${VELMORA_GAME_INCLUDE} ${VELMORA_LAYER_ROOT}/app)

# `..` climbs past any include root, so a relative include out of a layer's folder is caught by
# reading the layer's sources (cmake/CheckIncludes.cmake) before its targets build.
foreach(layer IN LISTS VELMORA_LAYERS)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${layer}/*.h ${CMAKE_SOURCE_DIR}/${layer}/*.hpp
       ${CMAKE_SOURCE_DIR}/${layer}/*.inl ${CMAKE_SOURCE_DIR}/${layer}/*.c ${CMAKE_SOURCE_DIR}/${layer}/*.cc
       ${CMAKE_SOURCE_DIR}/${layer}/*.cpp ${CMAKE_SOURCE_DIR}/${layer}/*.mm)
  add_custom_command(OUTPUT ${VELMORA_LAYER_ROOT}/${layer}.fenced
    COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -DLAYER=${layer} -DSTAMP=${VELMORA_LAYER_ROOT}/${layer}.fenced
            -P ${CMAKE_SOURCE_DIR}/cmake/CheckIncludes.cmake
    DEPENDS ${sources} ${CMAKE_SOURCE_DIR}/cmake/CheckIncludes.cmake
    COMMENT "Checking that ${layer}/ includes nothing past its layer" VERBATIM)
  add_custom_target(velmora_fence_${layer} DEPENDS ${VELMORA_LAYER_ROOT}/${layer}.fenced)
endforeach()

# velmora_layer(<target> <layer>): the target builds sources of <layer> alone and sees that
# layer and those under it.
function(velmora_layer target layer)
  if(layer STREQUAL "platform")
    target_include_directories(${target} PUBLIC ${VELMORA_PLATFORM_INCLUDE})
  elseif(layer STREQUAL "Scripts")
    target_include_directories(${target} PUBLIC ${VELMORA_GAME_INCLUDE})
  elseif(layer STREQUAL "app")
    target_include_directories(${target} PUBLIC ${VELMORA_APP_INCLUDE})
  else()
    message(FATAL_ERROR "velmora_layer(${target} ${layer}): the layers are ${VELMORA_LAYERS}")
  endif()
  set_property(TARGET ${target} PROPERTY VELMORA_LAYER ${layer})
  set_property(GLOBAL APPEND PROPERTY VELMORA_LAYER_TARGETS ${target})
  add_dependencies(${target} velmora_fence_${layer})
endfunction()

# Every target in the build, below `dir`.
function(velmora_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    velmora_targets_below(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Once every target is defined: a layer's source built in a target of another layer (or of none)
# would see what its layer may not, so it stops the configuration. Then the `layers` test's
# inputs: each layer target's layer and its include path as the compiler gets it.
function(velmora_layers_done)
  velmora_targets_below(${CMAKE_SOURCE_DIR} targets)
  set(wrong "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "UTILITY" OR type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(own ${target} VELMORA_LAYER)
    if(NOT own)
      set(own "none")
    endif()
    foreach(source IN LISTS sources)
      if(source MATCHES "^\\$<")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} NORMALIZE)
      cmake_path(RELATIVE_PATH source BASE_DIRECTORY ${CMAKE_SOURCE_DIR})
      string(REGEX MATCH "^[^/]+" top "${source}")
      if(top IN_LIST VELMORA_LAYERS AND NOT top STREQUAL own)
        string(APPEND wrong "\n  ${source} in ${target} (layer: ${own})")
      endif()
    endforeach()
  endforeach()
  if(wrong)
    message(FATAL_ERROR "A source is built only in a target of its own layer, velmora_layer(<target> <layer>):${wrong}")
  endif()

  get_property(layered GLOBAL PROPERTY VELMORA_LAYER_TARGETS)
  set(list "")
  foreach(target IN LISTS layered)
    get_target_property(layer ${target} VELMORA_LAYER)
    string(APPEND list "${target} ${layer}\n")
    file(GENERATE OUTPUT ${VELMORA_LAYER_ROOT}/${target}.flags CONTENT
         "-I$<JOIN:$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>,\n-I>\n$<JOIN:$<TARGET_PROPERTY:${target},COMPILE_OPTIONS>,\n>\n")
  endforeach()
  file(WRITE ${VELMORA_LAYER_ROOT}/targets.txt "${list}")
  if(VELMORA_TESTS OR EMSCRIPTEN)
    add_test(NAME layers COMMAND ${CMAKE_COMMAND} -DCXX=${CMAKE_CXX_COMPILER} -DLAYERS=${VELMORA_LAYER_ROOT}
      -DROOT=${CMAKE_SOURCE_DIR} -DPROBES=${CMAKE_SOURCE_DIR}/tests/layers -P ${CMAKE_SOURCE_DIR}/tests/layers/check_layers.cmake)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL velmora_layers_done)
# The browser build runs the `layers` test too (its only one).
if(VELMORA_TESTS OR EMSCRIPTEN)
  enable_testing()
endif()
