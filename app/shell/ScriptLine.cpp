/*
 * Splits a script line into command and argument, and reads the seconds some commands take.
 */
#include "app/shell/ScriptLine.h"

#include <cmath>
#include <cstdlib>

bool SplitScriptLine(const std::string& raw, ScriptLine& out) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    size_t b = 0, e = raw.size();
    while (b < e && space(raw[b])) ++b;
    while (e > b && space(raw[e - 1])) --e;
    if (b == e || raw[b] == '#') return false;
    size_t cmdEnd = b;
    while (cmdEnd < e && !space(raw[cmdEnd])) ++cmdEnd;
    size_t argBegin = cmdEnd;
    while (argBegin < e && space(raw[argBegin])) ++argBegin;
    out.command = raw.substr(b, cmdEnd - b);
    // Inner spaces survive: "click  Spin Button " gives "click" and "Spin Button".
    out.argument = raw.substr(argBegin, e - argBegin);
    return true;
}

bool ReadScriptSeconds(const std::string& text, double& out) {
    // Refuses signs, leading spaces, "inf" and "nan", which strtod would accept.
    if (text.empty() || !(text[0] == '.' || (text[0] >= '0' && text[0] <= '9'))) return false;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // Trailing text such as "5s" fails, leaving `out` untouched.
    if (*end != '\0' || !std::isfinite(v) || v < 0 || v >= 1e7) return false;
    out = v;
    return true;
}
