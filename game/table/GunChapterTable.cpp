/*
 * Groups the milestone rows by chapter as pointers into the loaded row array. Both containers are
 * emptied before a rebuild, so none keeps a pointer from an earlier load.
 */
#include "game/table/GunChapterTable.h"

#include <string>

GunChapterTable::GunChapterTable() {
    OnItemsLoaded();
}

void GunChapterTable::OnItemsLoaded() {
    _chapterDatas.clear();
    _chapters.clear();
    for (const ChapterData& row : mItemArray) {
        _chapterDatas.push_back(&row);
        _chapters[row.chapter].push_back(&row);
    }
}

const std::vector<const ChapterData*>& GunChapterTable::GetChapterData(int chapter) const {
    auto it = _chapters.find(chapter);
    // HasChapter lets a caller test first and avoid the throw.
    if (it == _chapters.end())
        throw engine::ContentError("chapter table has no chapter " + std::to_string(chapter));
    return it->second;
}
