// One group of the collection book (guns, gun fires or charms): its title, its owned/total counter
// and a grid of entries built from its table. Created by GunIllustratedLayer under its group root;
// main thread only.
#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "game/book/illustratedItemData.h"

namespace engine {
class Text;
class Transform;
}  // namespace engine
class GunIllustratedItem;

class GunIllustratedGroup : public engine::Component {
public:
    virtual void Init() = 0;
    // Copies the entry template under the grid for `itemData` and keeps it.
    virtual GunIllustratedItem* CreateItem(const illustratedItemData& itemData);
    // The height the group takes on the page, for stacking the groups.
    float Height() const;

    engine::Transform* itemRoot = nullptr;
    engine::Text* title = nullptr;
    engine::Text* cnt = nullptr;
    std::vector<GunIllustratedItem*> IllustratedItems;
    int Index = 0;
    std::string illustratedItem;  // the entry template

protected:
    void Configure(const engine::Props& props) override;
    void Awake() override;
    // Adds the next entry and shows it; `count` is the table's record count.
    void AddEntry(illustratedItemData data, int count);
};

class GunIllustratedGunGroup : public GunIllustratedGroup {
public:
    void Init() override;
};

class GunIllustratedGunFireGroup : public GunIllustratedGroup {
public:
    void Init() override;
};

class GunIllustratedCharmGroup : public GunIllustratedGroup {
public:
    void Init() override;
};
