/*
 * Every getter pairs its own static slot with a fixed resource path and hands both to Get, the one
 * place that loads. Callers receive shared pointers, so an atlas stays alive while its slot or any
 * caller still holds it.
 */
#include "game/base/GunAtlasUtil.h"

GunAtlasUtil::Atlas GunAtlasUtil::Get(Atlas& slot, const char* path) {
    // The slot comes in by reference, so the load result lands in the class's static member. A
    // failed load leaves it null, and the caller gets that null back.
    if (!slot) slot = engine::SpriteAtlas::Load(path);
    return slot;
}

GunAtlasUtil::Atlas GunAtlasUtil::getAtlas_main() {
    return Get(atlas_main, "Atlas/main");
}
GunAtlasUtil::Atlas GunAtlasUtil::getAtlas_common() {
    return Get(atlas_common, "Atlas/common");
}
GunAtlasUtil::Atlas GunAtlasUtil::getAtlas_set() {
    return Get(atlas_set, "Atlas/setLayer");
}
GunAtlasUtil::Atlas GunAtlasUtil::getAtlas_shop() {
    return Get(atlas_shop, "Atlas/shop");
}
GunAtlasUtil::Atlas GunAtlasUtil::getAtlas_songicon() {
    return Get(atlas_songicon, "Atlas/songIcon");
}
GunAtlasUtil::Atlas GunAtlasUtil::getAtlas_character() {
    return Get(atlas_character, "Atlas/character");
}
GunAtlasUtil::Atlas GunAtlasUtil::getAtlas_GameUILayer() {
    return Get(atlas_GameUILayer, "Atlas/gameUILayer");
}
GunAtlasUtil::Atlas GunAtlasUtil::getAtlas_DailyLoginLayer() {
    return Get(atlas_DailyLoginLayer, "Atlas/dailyLogin");
}
GunAtlasUtil::Atlas GunAtlasUtil::getAtlas_gun() {
    return Get(atlas_gun, "Atlas/gun");
}
GunAtlasUtil::Atlas GunAtlasUtil::getAtlas_gunFire() {
    return Get(atlas_gunFire, "Atlas/gunFire");
}
GunAtlasUtil::Atlas GunAtlasUtil::getAtlas_charm() {
    return Get(atlas_charm, "Atlas/charm");
}
GunAtlasUtil::Atlas GunAtlasUtil::getAtlas_key() {
    return Get(atlas_key, "Atlas/keyCollectLayer");
}
