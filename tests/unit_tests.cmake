# Read by ctest after the discovered tests of velmora_tests are added: labelled `unit` (make
# test-tsan runs these), with no window or sound device of their own.
set_tests_properties(${velmora_tests_TESTS} PROPERTIES LABELS unit
                     ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy")
