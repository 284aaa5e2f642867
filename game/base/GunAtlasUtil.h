// The interface's sprite atlases, each loaded once by resource path and kept; an atlas that is
// missing stays empty and is tried again on the next call. Process-wide; main thread only.
#pragma once
#include <memory>
#include <string>

#include "engine/assets/SpriteAtlas.h"

class GunAtlasUtil {
public:
    using Atlas = std::shared_ptr<engine::SpriteAtlas>;

    static Atlas getAtlas_main();             // "Atlas/main"
    static Atlas getAtlas_common();           // "Atlas/common"
    static Atlas getAtlas_set();              // "Atlas/setLayer"
    static Atlas getAtlas_shop();             // "Atlas/shop"
    static Atlas getAtlas_songicon();         // "Atlas/songIcon"
    static Atlas getAtlas_character();        // "Atlas/character"
    static Atlas getAtlas_GameUILayer();      // "Atlas/gameUILayer"
    static Atlas getAtlas_DailyLoginLayer();  // "Atlas/dailyLogin"
    static Atlas getAtlas_gun();              // "Atlas/gun"
    static Atlas getAtlas_gunFire();          // "Atlas/gunFire"
    static Atlas getAtlas_charm();            // "Atlas/charm"
    static Atlas getAtlas_key();              // "Atlas/keyCollectLayer"

    static inline Atlas atlas_game;  // kept for the play's atlas; nothing reads it through here

private:
    static Atlas Get(Atlas& slot, const char* path);
    static inline Atlas atlas_main, atlas_common, atlas_set, atlas_shop, atlas_songicon, atlas_character,
        atlas_GameUILayer, atlas_DailyLoginLayer, atlas_gun, atlas_gunFire, atlas_charm, atlas_key;
};
