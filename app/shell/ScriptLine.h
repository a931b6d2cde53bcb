#pragma once
#include <string>

// One line of a scripted session: a command word and the rest of the line as its argument.
struct ScriptLine {
    std::string command, argument;
};

// False for a blank line or a comment ('#' first); otherwise the line without surrounding white space.
bool SplitScriptLine(const std::string& raw, ScriptLine& out);
// Seconds a step names: a plain number, 0 <= s < 10^7.
bool ReadScriptSeconds(const std::string& text, double& out);
