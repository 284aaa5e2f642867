// One entry of the collection book: the owned picture or the locked cover, and for guns the arrow
// to the next level. The three kinds differ in what "owned" means and which atlas draws them.
// Created by its group under the group's grid; main thread only.
#pragma once
#include "engine/core/Component.h"
#include "game/book/illustratedItemData.h"

namespace engine {
class GameObject;
class Image;
class Text;
}  // namespace engine

class GunIllustratedItem : public engine::Component {
public:
    // `end` is true for the group's last entry.
    virtual void InitShow(bool end) = 0;

    engine::Image* icon = nullptr;
    engine::Image* frame = nullptr;
    engine::GameObject* mask = nullptr;
    engine::Text* context = nullptr;
    engine::GameObject* root = nullptr;
    engine::GameObject* contextRoot = nullptr;
    engine::GameObject* upObj = nullptr;
    illustratedItemData ItemData;

protected:
    void Awake() override;
    // Shows the picture (true) or the cover (false).
    void ShowOwned(bool owned);
};

class GunIllustratedGunItem : public GunIllustratedItem {
public:
    void InitShow(bool end) override;
};

class GunIllustratedGunFireItem : public GunIllustratedItem {
public:
    void InitShow(bool end) override;
};

class GunIllustratedCharmItem : public GunIllustratedItem {
public:
    void InitShow(bool end) override;
};
