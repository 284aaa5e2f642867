// Takes the native ad SDK's messages ("OnMsgCallback" with one JSON text, sent by the Android side
// to the object "SdkCallback") and raises six typed events. Malformed messages are ignored. Hide
// and click messages carry no revenue of their own, so they report the last revenue message's
// values. A component on a persistent object created by `Instance()`; main thread only.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "game/base/AndroidHost.h"

// One of the SDK's events, with add and remove (remove takes the id that add returned).
class SdkEvent {
public:
    using Handler = std::function<void(const std::string& instType, double revenue,
                                       const std::string& network, const std::string& unitName,
                                       const std::string& format, const std::string& placement)>;
    int Add(Handler handler);
    void Remove(int id);
    bool HasSubscribers() const { return !handlers_.empty(); }
    void Raise(const std::string& instType, double revenue, const std::string& network,
               const std::string& unitName, const std::string& format, const std::string& placement) const;
    void Clear() { handlers_.clear(); }

private:
    std::vector<std::pair<int, Handler>> handlers_;
    int next_ = 1;
};

class SdkCallback : public SdkCallbackReceiver {
public:
    using Handler = SdkEvent::Handler;
    using Event = SdkEvent;

    static inline Event OnAdLoadFaildEvent, OnAdLoadSuccessEvent, OnAdRevenuePaidEvent, OnAdHideEvent,
        OnAdClickEvent, OnAdShowEvent;

    static SdkCallback* Instance();

    void OnMsgCallback(const std::string& jsonData) override;

    double _adrevenue = 0;
    std::string _adtype, _adNetwork, _adUnitId, _adFormat;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    static inline engine::Ref<SdkCallback> s_instance;
};
