// The native ad SDK's messages, as the Android side (or a broken SDK build) may send them. Any
// text is either ignored or raises at most one of the six events, and never throws out.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/GameObject.h"
#include "game/ads/SdkCallback.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SdkCallback* receiver = [] {
        auto* r = engine::GameObject::Create("SdkCallback")->AddComponent<SdkCallback>();
        for (SdkEvent* e : {&SdkCallback::OnAdLoadFaildEvent, &SdkCallback::OnAdLoadSuccessEvent,
                            &SdkCallback::OnAdRevenuePaidEvent, &SdkCallback::OnAdHideEvent,
                            &SdkCallback::OnAdClickEvent, &SdkCallback::OnAdShowEvent})
            e->Add([](const std::string&, double, const std::string&, const std::string&, const std::string&,
                      const std::string&) {});
        return r;
    }();
    receiver->OnMsgCallback(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
