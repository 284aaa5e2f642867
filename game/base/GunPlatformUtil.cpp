/*
 * Chooses the platform variant at compile time, creates it on the first request and runs init
 * before returning it. An instance given to SetInstance is used as it is, without an init call.
 */
#include "game/base/GunPlatformUtil.h"

#include <exception>

#include "engine/core/Log.h"
#include "game/base/Vibration.h"

GunPlatformUtil* GunPlatformUtil::getInstance() {
    if (!s_instance) {
#ifdef __ANDROID__
        s_instance = std::make_unique<GunPlatform_Android>();
#else
        s_instance = std::make_unique<GunPlatform_PC>();
#endif
        s_instance->init();
    }
    return s_instance.get();
}

void GunPlatformUtil::SetInstance(std::unique_ptr<GunPlatformUtil> instance) {
    s_instance = std::move(instance);
}

void GunPlatform_Android::vibrate(int time) {
    try {
        Vibration::Vibrate(static_cast<int64_t>(time == 0 ? 40 : time));
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("GunPlatform_Android.vibrate异常----") + e.what());
    }
}

void GunPlatform_PC::init() {
    engine::Log::Debug("GunPlatform_PC.init");
}

int64_t GunPlatform_PC::getTotalRam() {
    // Zero means not filled in yet; a value already set is kept.
    if (totalRam == 0) totalRam = 8000000000LL;
    return totalRam;
}
