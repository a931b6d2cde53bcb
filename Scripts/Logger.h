#pragma once
#include <string>

class SceneObject;

// The game's own debug log. In builds without ENABLE_LOG the LOG_* macros vanish together
// with the evaluation of their arguments.
class Logger {
public:
    static constexpr const char* ENABLE_LOGS = "ENABLE_LOG";  // the build symbol that keeps the calls
    static void Log(const std::string& message);
    // The same, naming the scene object the message is about.
    static void Log(const std::string& message, const SceneObject* context);
    static void LogError(const std::string& message);
    // A build made for debugging (assertions on).
    static bool isDebugBuild();
};

#ifdef ENABLE_LOG
#define LOG_INFO(...) ::Logger::Log(__VA_ARGS__)
#define LOG_ERROR(...) ::Logger::LogError(__VA_ARGS__)
#else
#define LOG_INFO(...) ((void)0)
#define LOG_ERROR(...) ((void)0)
#endif
