/*
 * Builds the pages of the collection book from the gun, gun fire and charm tables. Each Init walks
 * its table and passes rows to AddEntry, which numbers them and has CreateItem place a copy of the
 * entry template in a three-column grid. Awake must have found the child objects before Init
 * writes to them, and Height is meaningful only after Init. Numbering and the item list carry on
 * between calls, so a second Init would append entries.
 */
#include "game/book/GunIllustratedGroup.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Props.h"
#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"
#include "engine/text/Format.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/book/GunIllustratedItem.h"
#include "game/composition/GunCompositionUtil.h"
#include "game/data/GunGameData.h"
#include "game/language/GunLanguagesTable.h"
#include "game/table/GunCharmTable.h"
#include "game/table/GunFireTable.h"
#include "game/table/GunTable.h"

ENGINE_COMPONENT(GunIllustratedGunGroup);
ENGINE_COMPONENT(GunIllustratedGunFireGroup);
ENGINE_COMPONENT(GunIllustratedCharmGroup);

namespace {
constexpr int kPerRow = 3;
constexpr float kCell = 300;    // UI units between entry centres
constexpr float kHeader = 100;  // title row above the grid
}  // namespace

void GunIllustratedGroup::Configure(const engine::Props& props) {
    illustratedItem = props.String("illustratedItem", illustratedItem);
}

void GunIllustratedGroup::Awake() {
    itemRoot = FindChild<engine::RectTransform>("itemRoot");
    title = FindChild<engine::Text>("title");
    cnt = FindChild<engine::Text>("cnt");
}

GunIllustratedItem* GunIllustratedGroup::CreateItem(const illustratedItemData& itemData) {
    auto tmpl = engine::Resources::LoadTemplate(illustratedItem);
    // Without a template the entry is skipped, yet its number stays used; a template lacking the
    // item component is a content error and throws.
    if (!tmpl) return nullptr;
    engine::GameObject* go = engine::Instantiate(tmpl, itemRoot);
    auto* item = go->GetComponent<GunIllustratedItem>();
    if (!item) throw engine::ContentError(illustratedItem + " has no GunIllustratedItem");
    go->SetName("item" + std::to_string(itemData.index));
    // `index` counts from 1. Entry 5 gives 4, so column 1 and row 1: x is 0, the middle column,
    // and y is -450, the centre of the second row.
    const int at = itemData.index - 1;
    const float x = (static_cast<float>(at % kPerRow) - (kPerRow - 1) / 2.0f) * kCell;
    const float y = -(static_cast<float>(at / kPerRow) + 0.5f) * kCell;
    go->GetComponent<engine::RectTransform>()->SetAnchoredPosition({x, y});
    item->ItemData = itemData;
    IllustratedItems.push_back(item);
    return item;
}

void GunIllustratedGroup::AddEntry(illustratedItemData data, int count) {
    ++Index;
    data.index = Index;
    // The flag is true for the last entry alone, which holds only if `count` is the full number of
    // rows added.
    if (GunIllustratedItem* item = CreateItem(data)) item->InitShow(data.index == count);
}

float GunIllustratedGroup::Height() const {
    // Rounds up to whole rows: 7 entries take 3 rows and give 100 + 900 = 1000, while an empty
    // group is just its header.
    const int rows = (static_cast<int>(IllustratedItems.size()) + kPerRow - 1) / kPerRow;
    return kHeader + static_cast<float>(rows) * kCell;
}

void GunIllustratedGunGroup::Init() {
    const auto& guns = GunTable::Instance()->GetGunDatas();
    const int count = guns.Count();
    for (const auto& [lv, row] : guns)
        AddEntry(
            {0, row->skinId, "frame_" + std::to_string(row->color), engine::text::Format("{0:D2}", row->lv)},
            count);
    title->text = GunLanguagesTable::Instance()->Name("weapon");
    // The left number is the level of the gun returned here, not a tally of rows as in the other
    // groups: level 7 among 40 guns shows 7/40, and no gun shows 0/40.
    const GunData* best = GunCompositionUtil::GetCurMaxGunData();
    cnt->text =
        best ? engine::text::Format("{0}/{1}", best->lv, count) : engine::text::Format("0/{0}", count);
}

void GunIllustratedGunFireGroup::Init() {
    const auto& fires = GunFireTable::Instance()->GetGunFireDatas();
    const int count = fires.Count();
    int owned = 0;
    for (const auto& [id, row] : fires) {
        AddEntry({0, std::to_string(id), "", ""}, count);
        // The default fire counts as owned whatever its stored state, and just once if that state
        // is 1 as well.
        if (GunGameData::GetGunFireState(id) == 1 || id == GunFireTable::DefaultGunFireId) ++owned;
    }
    title->text = GunLanguagesTable::Instance()->Name("gunfire");
    cnt->text = engine::text::Format("{0}/{1}", owned, count);
}

void GunIllustratedCharmGroup::Init() {
    const auto& charms = GunCharmTable::Instance()->GetCharmDatas();
    const int count = charms.Count();
    int owned = 0;
    for (const auto& [id, row] : charms) {
        AddEntry({0, std::to_string(id), "frame_" + std::to_string(row->color), ""}, count);
        // Charms have no default entry, so this counter can start at 0.
        if (GunGameData::GetCharmState(id) == 1) ++owned;
    }
    title->text = GunLanguagesTable::Instance()->Name("charm");
    cnt->text = engine::text::Format("{0}/{1}", owned, count);
}
