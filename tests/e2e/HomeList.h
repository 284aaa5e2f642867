// The main screen's song list as a player scrolls it: the chapter card at its top and a song's
// row, each scrolled into view (one frame) before it is looked up. Main thread only.
#pragma once
#include <variant>

#include "engine/core/GameObject.h"
#include "game/mainui/GunMainLayer.h"
#include "game/song/GunSongChapter.h"
#include "game/song/UISongItem.h"
#include "game/song/UISongLayer.h"
#include "game/table/SongData.h"
#include "tests/support/Harness.h"

namespace e2e_test {

inline UISongLayer* HomeList() {
    return GunMainLayer::s_instance ? GunMainLayer::s_instance->songLayer.get() : nullptr;
}

// The component T of the list's cell at `index`, once scrolled into view; null when absent.
template <class T>
T* CellAt(UISongLayer& list, int index) {
    list.scroller->JumpToDataIndex(index);
    testing_support::StepFrames(1);
    engine::GameObject* cell = list.scroller->GetCellViewAtDataIndex(index);
    for (int c = 0; cell && c < cell->transform()->childCount(); ++c)
        if (auto* found = cell->transform()->GetChild(c)->gameObject()->GetComponent<T>()) return found;
    return nullptr;
}

inline GunSongChapter* ChapterCard() {
    UISongLayer* list = HomeList();
    return list ? CellAt<GunSongChapter>(*list, 0) : nullptr;
}

inline UISongItem* SongRow(int id) {
    UISongLayer* list = HomeList();
    for (size_t i = 0; list && i < list->_data.size(); ++i) {
        const auto* s = std::get_if<const SongData*>(&list->_data[i]);
        if (s && (*s)->id == id) return CellAt<UISongItem>(*list, static_cast<int>(i));
    }
    return nullptr;
}

}  // namespace e2e_test
