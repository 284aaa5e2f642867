// Song list tests: a song table and chapter table of the test's own, the list opened as the main
// screen or the result screen would, and a music loader the test answers by hand. Main thread only.
#pragma once
#include <map>

#include "engine/anim/Animator.h"
#include "engine/ui/ScrollList.h"
#include "engine/ui/Toggle.h"
#include "game/song/UISongItem.h"
#include "game/song/UISongLayer.h"
#include "game/table/SongData.h"
#include "game/ui/GunLayerManager.h"
#include "tests/game/mainui/ScreensFixture.h"

namespace song_test {

// Holds every load until the test answers it; reports progress on request.
class HeldLoader : public GunSongLoader {
public:
    struct Load {
        std::string file;
        ClipCallback onload;
        ProgressCallback onProgress;
    };
    void LoadAudio(const std::string& file, ClipCallback onload, ProgressCallback onProgress) override {
        held.push_back({file, std::move(onload), std::move(onProgress)});
    }
    bool IsLoaded(const std::string& file) override { return loaded.count(file) != 0; }
    void ClearAudioAsset() override {}
    std::vector<Load> held;
    std::map<std::string, bool> loaded;
};

// Columns as the shipped table has them; every song previews 20..35 s.
inline std::string SongRow(int id, int unlockType, int unlockNum, int tag = 0, int diamond = 3,
                           int difficulty = 1) {
    return std::to_string(id) + "\tSong " + std::to_string(id) + "\tSinger\t" + std::to_string(difficulty) +
           "\t" + std::to_string(unlockType) + "\t" + std::to_string(unlockNum) + "\t0\t" +
           std::to_string(tag) + "\t" + std::to_string(id) + "\t6.0\t5\t20\t35\t" + std::to_string(diamond) +
           "\t120\n";
}
inline const char* kSongHeader =
    "id\tname\tsinger\tdifficluty\tunlockType\tunlockNum\tisLocal\ttag\tconfigNote\tspeed\thp\tmp3_"
    "start\tmp3_end\t"
    "diamond\tbpm\n";

class SongListTest : public screens_test::ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        auto held = std::make_unique<HeldLoader>();
        loader_ = held.get();
        GunAudioScript::SetSongLoader(std::move(held));
    }
    void TearDown() override {
        GunAudioScript::SetSongLoader(nullptr);
        ScreensTest::TearDown();
    }
    // Opens the list as a page under the main canvas and loads it for `from`.
    UISongLayer* Open(const std::string& from) {
        engine::Transform* page = engine::GameObject::Find("Canvas/SafeArea")->transform();
        auto* list =
            dynamic_cast<UISongLayer*>(GunLayerManager::ShowLayer(GunConsts::Layer::UISongLayer, page));
        EXPECT_NE(list, nullptr);
        list->loadSongList(from);
        testing_support::StepFrames(2);
        return list;
    }
    // The row showing song `id`, scrolled into view.
    static UISongItem* Row(UISongLayer* list, int id) {
        for (size_t i = 0; i < list->_data.size(); ++i) {
            const auto* song = std::get_if<const SongData*>(&list->_data[i]);
            if (!song || (*song)->id != id) continue;
            list->scroller->JumpToDataIndex(static_cast<int>(i));
            testing_support::StepFrames(1);
            engine::GameObject* cell = list->scroller->GetCellViewAtDataIndex(static_cast<int>(i));
            for (int c = 0; cell && c < cell->transform()->childCount(); ++c)
                if (auto* item = cell->transform()->GetChild(c)->gameObject()->GetComponent<UISongItem>())
                    return item;
        }
        ADD_FAILURE() << "no row for song " << id;
        return nullptr;
    }
    static bool Visible(engine::Component* c) { return c->gameObject()->activeInHierarchy(); }

    HeldLoader* loader_ = nullptr;
};

}  // namespace song_test
