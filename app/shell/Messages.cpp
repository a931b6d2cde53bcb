/*
 * Writes one prefixed stderr line; percent signs in the text print literally.
 */
#include "app/shell/Messages.h"

#include <cstdio>

void Say(const std::string& text) { std::fprintf(stderr, "velmora: %s\n", text.c_str()); }
