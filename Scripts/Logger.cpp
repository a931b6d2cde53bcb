#include "Scripts/Logger.h"

#include "platform/Platform.h"
#include "platform/System.h"

void Logger::Log(const std::string& message) {
    if (Ctx().system) Ctx().system->DebugLog(System::Level::Info, message);
}
void Logger::LogError(const std::string& message) {
    if (Ctx().system) Ctx().system->DebugLog(System::Level::Error, message);
}
