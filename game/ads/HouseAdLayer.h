// One house ad on screen: a full-screen layer on "Canvas_High" ("Prefabs/Ads/HouseAdLayer") that
// counts down in real time (the game is paused under it), tells its owner when the countdown ends,
// when the ad is tapped and when it is closed. The owner (the house network or the native SDK
// stand-in) decides what each means. Main thread only.
#pragma once
#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "game/ui/IBackHandler.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

class HouseAdLayer : public engine::Component, public IBackHandler {
public:
    std::function<void()> onCountdownEnd, onClick;
    // `countdownDone` is whether the countdown had ended when the player closed the ad.
    std::function<void(bool countdownDone)> onClose;

    // A new layer on "Canvas_High", or null when there is no such canvas.
    static HouseAdLayer* Open(const std::string& title, float seconds);

    void Close();
    // The back key closes the ad once it may be closed, and is kept from the game before that.
    bool OnBack() override;
    float remaining() const { return remaining_; }
    bool countdownDone() const { return done_; }

protected:
    void Awake() override;
    void Update() override;

private:
    void ShowRemaining();
    engine::Text* txt_Title = nullptr;
    engine::Text* txt_Countdown = nullptr;
    engine::Button* btn_Close = nullptr;
    engine::Button* btn_Ad = nullptr;
    float remaining_ = 0;
    bool done_ = false;
    bool closed_ = false;
};
