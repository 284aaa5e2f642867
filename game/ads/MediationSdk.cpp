/*
 * Keeps the current SDK in a function-local static; Current fills an empty slot with a
 * HouseAdNetwork, while HasCurrent looks without creating one.
 */
#include "game/ads/MediationSdk.h"

#include "game/ads/HouseAdNetwork.h"

namespace {
std::unique_ptr<IMediationSdk>& Slot() {
    static std::unique_ptr<IMediationSdk> sdk;
    return sdk;
}
}  // namespace

IMediationSdk& IMediationSdk::Current() {
    auto& sdk = Slot();
    if (!sdk) sdk = std::make_unique<HouseAdNetwork>();
    return *sdk;
}

void IMediationSdk::Set(std::unique_ptr<IMediationSdk> sdk) {
    Slot() = std::move(sdk);
}

bool IMediationSdk::HasCurrent() {
    return Slot() != nullptr;
}
