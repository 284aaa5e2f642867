// The merge board on the first scene with the shipped tables: a profile laid out by the test
// before anything reads it, captured analytics, recorded reward pop-ups and tutorial targets, and
// helpers to read sounds and tips. Main thread of the test.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"
#include "game/analytics/AnalyticDataHelper.h"
#include "game/audio/GunAudioScript.h"
#include "game/composition/GunCompositionItem.h"
#include "game/composition/GunCompositionLayer.h"
#include "game/composition/GunCompositionUtil.h"
#include "game/composition/GunProgressSeams.h"
#include "game/data/GunGameData.h"
#include "game/language/GunLanguagesTable.h"
#include "game/table/GunTable.h"
#include "game/ui/GunLayerManager.h"
#include "tests/support/AnalyticsCapture.h"
#include "tests/support/Harness.h"
#include "tests/support/Pointer.h"
#include "tests/support/Tables.h"

namespace testing_support {

struct RewardShown {
    std::string types, values;
    bool isOnlyShow = false;
};
struct GuideTarget {
    std::string object;
    int tableId = 0;
};

class BoardTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        LoadShippedTables();
        ASSERT_TRUE(LoadMainScene());
        GunLanguagesTable::Instance()->InitLanguage();
        analytics.emplace();
        AnalyticDataHelper::initialised = true;  // events go straight to the capture
        GunProgressSeams::showRewardLayer = [this](const std::string& t, const std::string& v, bool only) {
            rewards.push_back({t, v, only});
        };
        GunProgressSeams::attachGuideTarget = [this](engine::GameObject* go, int sid, int tableId,
                                                     LayerBase*) {
            targets[sid] = {go->name(), tableId};
        };
        GunProgressSeams::refreshAllGuide = [this] { ++guideRefreshes; };
        GunProgressSeams::showRewardAd = [this](AdType type, IAdRewarded* source) {
            adsAsked.push_back(type);
            if (adAnswer) source->OnAdRewarded(*adAnswer, type);
        };
    }

    // Slot levels (-1 empty) and stored lock states (-1 never evaluated) before the board loads.
    void Board(const std::vector<int>& levels, int maxLv, const std::map<int, int>& locks = {}) {
        GunGameData::DefaultGunSet(1);
        for (int slot = 0; slot < GunCompositionUtil::SlotCount; ++slot) {
            const int lv = slot < int(levels.size()) ? levels[size_t(slot)] : -1;
            GunCompositionUtil::SetGun(slot, GunTable::Instance()->GetGunData(lv));
            GunGameData::SetGunItemUnlockType(slot, -1);
        }
        for (auto [slot, type] : locks) GunGameData::SetGunItemUnlockType(slot, type);
        GunGameData::CurMaxGunLv(maxLv);
    }

    GunCompositionLayer* Open() {
        engine::Transform* page = engine::GameObject::Find("Canvas/SafeArea")->transform();
        auto* layer = static_cast<GunCompositionLayer*>(
            GunLayerManager::ShowLayer(GunConsts::Layer::GunCompositionLayer, page));
        StepFrames(2);
        return layer;
    }

    static std::string SlotPath(int slot) {
        return "Canvas/SafeArea/GunCompositionLayer/gunItemRoot/item" + std::to_string(slot);
    }
    static int LevelAt(int slot) {
        const GunData* gun = GunCompositionUtil::GetGun(slot);
        return gun ? gun->lv : -1;
    }
    // Drags the gun of one slot onto another through the event system.
    static void DragSlot(int from, int to) {
        Drag(ScreenPointOf(SlotPath(from)), ScreenPointOf(SlotPath(to)), 6);
    }

    // Effect sounds that are playing now, by name ("merge_5").
    static std::vector<std::string> PlayingSounds() {
        std::vector<std::string> names;
        for (auto* p : GunAudioScript::getAudioScript()->m_soundPlayer) {
            if (!p->isPlaying() || !p->clip()) continue;
            const std::string& path = p->clip()->name();
            names.push_back(path.substr(path.rfind('/') + 1));
        }
        return names;
    }
    static bool Playing(const std::string& name) {
        for (auto& s : PlayingSounds())
            if (s == name) return true;
        return false;
    }
    static std::string Localized(const std::string& key) { return GunLanguagesTable::Instance()->Name(key); }
    // Texts of the tips on screen, oldest first.
    static std::vector<std::string> Tips() {
        std::vector<std::string> out;
        engine::Transform* high = engine::GameObject::Find("Canvas_High")->transform();
        for (int i = 0; i < high->childCount(); ++i) {
            if (engine::Transform* t = high->GetChild(i)->Find("Text"))
                out.push_back(t->gameObject()->GetComponent<engine::Text>()->text);
        }
        return out;
    }

    std::optional<AnalyticsCapture> analytics;
    std::vector<RewardShown> rewards;
    std::map<int, GuideTarget> targets;
    int guideRefreshes = 0;
    std::vector<AdType> adsAsked;
    std::optional<bool> adAnswer = true;
};

}  // namespace testing_support
