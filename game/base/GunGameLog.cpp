/*
 * Writes a plain message with its level's prefix once it passes the threshold; the header's
 * formatting overloads finish here too.
 */
#include "game/base/GunGameLog.h"

#include "engine/core/Log.h"

void GunGameLog::Debug(std::string_view m) {
    if (Passes(EDebugLevel::Debug)) engine::Log::Debug("[DEBUG]--" + std::string(m));
}
void GunGameLog::Info(std::string_view m) {
    // Shares the engine's Debug channel, so only the prefix marks it as Info.
    if (Passes(EDebugLevel::Info)) engine::Log::Debug("[INFO]--" + std::string(m));
}
void GunGameLog::Warn(std::string_view m) {
    if (Passes(EDebugLevel::Warn)) engine::Log::Warning("[WARN]--" + std::string(m));
}
void GunGameLog::Error(std::string_view m) {
    if (Passes(EDebugLevel::Error)) engine::Log::Error("[ERROR]--" + std::string(m));
}
