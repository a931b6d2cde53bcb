#pragma once
#include <string>

// What the game program tells on stderr: one line after its name ("velmora: ...").
void Say(const std::string& text);
