#pragma once
#include <string>

// The game's own debug log. In builds without ENABLE_LOG the LOG_* macros vanish together
// with the evaluation of their arguments.
class Logger {
public:
    static void Log(const std::string& message);
    static void LogError(const std::string& message);
};

#ifdef ENABLE_LOG
#define LOG_INFO(...) ::Logger::Log(__VA_ARGS__)
#define LOG_ERROR(...) ::Logger::LogError(__VA_ARGS__)
#else
#define LOG_INFO(...) ((void)0)
#define LOG_ERROR(...) ((void)0)
#endif
