# Compiles each probe with the include path of a layer's target (FLAGS/<target>.flags, written by
# the build from the target's own and inherited include directories): a probe that includes a
# layer above must fail for want of that header, one that includes what the layer may see must
# compile.
set(cases
  "velmora_platform platform_own.cpp -"
  "velmora_sdl platform_own.cpp -"
  "velmora_platform platform_includes_game.cpp Scripts/Game.h"
  "velmora_sdl platform_includes_game.cpp Scripts/Game.h"
  "velmora_platform platform_includes_app.cpp app/shell/Session.h"
  "velmora_game game_own.cpp -"
  "velmora_game game_includes_app.cpp app/game/GameClient.h"
  "velmora_app app_own.cpp -")
set(failed 0)
foreach(case IN LISTS cases)
  separate_arguments(parts UNIX_COMMAND "${case}")
  list(GET parts 0 target)
  list(GET parts 1 probe)
  list(GET parts 2 missing)
  execute_process(COMMAND ${CXX} -std=c++20 -fsyntax-only @${FLAGS}/${target}.flags ${PROBES}/${probe}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(missing STREQUAL "-")
    if(rc EQUAL 0)
      message(STATUS "ok: ${probe} compiles with ${target}'s include path")
    else()
      message(SEND_ERROR "${probe} should compile with ${target}'s include path:\n${out}")
      set(failed 1)
    endif()
  else()
    string(REGEX MATCH "${missing}(: No such file|' file not found)" found "${out}")
    if(NOT rc EQUAL 0 AND found)
      message(STATUS "ok: ${target} cannot include ${missing}")
    else()
      message(SEND_ERROR "${target} reaches ${missing} (exit ${rc}):\n${out}")
      set(failed 1)
    endif()
  endif()
endforeach()
