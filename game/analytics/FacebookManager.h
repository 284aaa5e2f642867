// Starts the social SDK for app-activation tracking when created and follows its covering of the
// game with the time scale. Lives on an object of the first scene. Main thread only (the SDK's
// callbacks are expected on the main thread).
#pragma once
#include "engine/core/Component.h"

class FacebookManager : public engine::Component {
protected:
    void Awake() override;
};
