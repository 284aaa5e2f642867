// A screen the play opens over itself (the relive offer, the pause screen). The play hands it
// itself and its session right after showing it, so the screen never looks the play up; a test
// may open one with no play at all. Implemented by screens above the play; main thread only.
#pragma once
#include "engine/core/Object.h"

class GunGameScene;
struct GunPlaySession;

class IPlayScreen {
public:
    // `play` reads null when there is none (or once it is gone); `session` is copied as it stands.
    virtual void OpenFor(engine::Ref<GunGameScene> play, const GunPlaySession& session) = 0;

protected:
    ~IPlayScreen() = default;
};
