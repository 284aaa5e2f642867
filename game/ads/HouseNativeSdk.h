// The desktop stand-in for the maker's native ad SDK behind the Android bridge. Off by default
// (the bridge then answers "not available", as a desktop host should); switched on by the
// settings ("ads"."native"."enabled") it answers the SDK's calls itself and serves house ads,
// reporting back exactly as the phone SDK does: JSON texts sent as "OnMsgCallback" to
// "SdkCallback". Loads finish on a thread of its own; the calls come on the main thread.
#pragma once
#include <memory>
#include <string>

#include "engine/platform/JavaBridge.h"

namespace engine {
class Props;
}

struct HouseNativeConfig {
    bool enabled = false;
    float latency = 0.5f;
    float fillRate = 0.9f;
    double revenue = 0.003;
    float seconds = 3;  // countdown of a native ad
    std::string unitId = "house_native";
    static HouseNativeConfig FromProps(const engine::Props& props);
    static HouseNativeConfig FromSettings();
};

class HouseNativeSdkHost : public engine::platform::JavaHost {
public:
    explicit HouseNativeSdkHost(HouseNativeConfig config);
    ~HouseNativeSdkHost() override;

    engine::platform::JavaValue CallStatic(const std::string& className, const std::string& method,
                                           const std::vector<engine::platform::JavaValue>& args) override;
    engine::platform::JavaValue Call(engine::platform::JavaHandle object, const std::string& method,
                                     const std::vector<engine::platform::JavaValue>& args) override;
    engine::platform::JavaValue GetStatic(const std::string& className, const std::string& field) override;
    engine::platform::JavaHandle New(const std::string& className,
                                     const std::vector<engine::platform::JavaValue>& args) override;

    // Installs the stand-in when the settings switch it on; true when it is installed.
    static bool InstallFromSettings();

    struct State;

private:
    std::shared_ptr<State> state_;
    engine::platform::DesktopJavaHost desktop_;
};
