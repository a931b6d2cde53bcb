/*
 * Sends messages to the platform's system service at info or error level, dropping them when there
 * is no such service; a given scene object adds its path in brackets.
 */
#include "Scripts/Logger.h"

#include "platform/Platform.h"
#include "platform/System.h"
#include "platform/scene/SceneObject.h"

void Logger::Log(const std::string& message) {
    if (CurrentPlatform().system) CurrentPlatform().system->DebugLog(System::Level::Info, message);
}
void Logger::LogError(const std::string& message) {
    if (CurrentPlatform().system) CurrentPlatform().system->DebugLog(System::Level::Error, message);
}
void Logger::Log(const std::string& message, const SceneObject* context) {
    Log(context ? message + " (" + context->Path() + ")" : message);
}
bool Logger::isDebugBuild() {
#ifdef NDEBUG
    return false;
#else
    return true;
#endif
}
