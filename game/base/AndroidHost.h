// What the game asks of the Android side and what it sends back: the maker's native ad SDK
// ("com.zentro.VelaSdk", its instance asked again before every call), the host activity's Bluetooth
// query ("com.fernlark.MainActivity"), the activity's vibrator service, and the SDK's messages,
// "OnMsgCallback" to the object "SdkCallback" with one JSON text per event. On the desktop the
// host answers "not available": false and no objects. Static; main thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/platform/JavaBridge.h"

class AndroidHost {
public:
    static inline const std::string kSdkClass = "com.zentro.VelaSdk";
    static inline const std::string kMainActivityClass = "com.fernlark.MainActivity";
    // The engine's own activity holder on Android, with its static "currentActivity".
    static inline const std::string kPlayerClass = "com.shooter.engine.GamePlayer";
    static inline const std::string kSdkCallbackObject = "SdkCallback";
    static inline const std::string kOnMsgCallback = "OnMsgCallback";

    // The native ad SDK.
    static engine::platform::JavaObject SdkInstance();  // static "Inst"
    static void InitAd();
    static bool IsAvailableInters();
    static void ShowSmartInters();
    static bool IsAvailableInterstitial();
    static void ShowInterstitial();

    // A new instance of the host activity class asked "getBlueToothDeviceConnect".
    static bool IsBluetoothDeviceConnected();

    // The running activity's system service "vibrator" (null on the desktop).
    static engine::platform::JavaObject CurrentActivity();
    static engine::platform::JavaObject VibratorService();
};

// The component on the object "SdkCallback" that takes the SDK's messages; the native ad bridge
// derives from it. A malformed message is the receiver's to ignore.
class SdkCallbackReceiver : public engine::Component, public engine::platform::IHostMessageReceiver {
public:
    void OnHostMessage(const std::string& method, const std::string& message) final;

protected:
    virtual void OnMsgCallback(const std::string& json) = 0;
};
