#include "platform/System.h"

#include <cstdio>

void System::DebugLog(Level level, const std::string& message) {
    const char* tag = level == Level::Error ? "E" : level == Level::Warning ? "W" : "I";
    std::string line = std::string(tag) + " " + message;
    if (log.size() < 1000) log.push_back(line);
    if (echo) std::fprintf(stderr, "%s\n", line.c_str());
}
