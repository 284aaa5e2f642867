/*
 * Carries the game's requests over the Java bridge and hands the host's messages to the receiver.
 * Classes and methods are named by strings, so a misspelled one still compiles. No Java object is
 * kept between calls.
 */
#include "game/base/AndroidHost.h"

using engine::platform::JavaClass;
using engine::platform::JavaObject;

JavaObject AndroidHost::SdkInstance() {
    return JavaClass(kSdkClass).CallStaticObject("Inst");
}
void AndroidHost::InitAd() {
    SdkInstance().Call("initAd");
}
bool AndroidHost::IsAvailableInters() {
    return SdkInstance().CallBool("isAvailableInters");
}
void AndroidHost::ShowSmartInters() {
    SdkInstance().Call("showSmartInters");
}
bool AndroidHost::IsAvailableInterstitial() {
    return SdkInstance().CallBool("isAvailableInterstitial");
}
void AndroidHost::ShowInterstitial() {
    SdkInstance().Call("showInterstitial");
}

bool AndroidHost::IsBluetoothDeviceConnected() {
    JavaObject activity = JavaObject::New(kMainActivityClass);
    if (activity.IsNull()) return false;
    return activity.CallBool("getBlueToothDeviceConnect");
}

JavaObject AndroidHost::CurrentActivity() {
    return JavaClass(kPlayerClass).GetStaticObject("currentActivity");
}

JavaObject AndroidHost::VibratorService() {
    JavaObject activity = CurrentActivity();
    // Without an activity the result is an empty object, so callers have to test it with IsNull.
    if (activity.IsNull()) return {};
    return activity.CallObject("getSystemService", std::string("vibrator"));
}

void SdkCallbackReceiver::OnHostMessage(const std::string& method, const std::string& message) {
    // Messages with another method name are dropped; the text is passed on unparsed.
    if (method == AndroidHost::kOnMsgCallback) OnMsgCallback(message);
}
