# The layers, each seeing only what lies under it: platform/ itself (and the build's generated
# settings), Scripts/ the platform too, app/ both. A layer's headers are reached through an
# include root of its own that holds that layer's folder alone (a link to it), so including a
# header of a layer above does not compile. Tests and benchmarks see the whole tree.
set(VELMORA_LAYER_ROOT ${CMAKE_BINARY_DIR}/layers)
foreach(layer platform Scripts app)
  file(MAKE_DIRECTORY ${VELMORA_LAYER_ROOT}/${layer})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${layer} ${VELMORA_LAYER_ROOT}/${layer}/${layer} SYMBOLIC)
endforeach()
set(VELMORA_PLATFORM_INCLUDE ${VELMORA_LAYER_ROOT}/platform ${CMAKE_BINARY_DIR}/generated)
set(VELMORA_GAME_INCLUDE ${VELMORA_LAYER_ROOT}/Scripts)
set(VELMORA_APP_INCLUDE ${VELMORA_LAYER_ROOT}/app)
