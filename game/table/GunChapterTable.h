// The chapter star milestones ("chapter"), grouped by chapter in file order.
// A process-wide singleton created on first use; main thread only.
#pragma once
#include <map>
#include <vector>

#include "game/table/ChapterData.h"
#include "game/table/GunTableManager.h"

class GunChapterTable : public GunTableManager<ChapterData, GunChapterTable> {
public:
    static constexpr const char* kTableName = "chapter";

    GunChapterTable();
    // The milestones of `chapter` in file order; throws engine::ContentError for a chapter the
    // table does not hold (callers only ask for chapters present).
    const std::vector<const ChapterData*>& GetChapterData(int chapter) const;
    bool HasChapter(int chapter) const { return _chapters.count(chapter) != 0; }

protected:
    void OnItemsLoaded() override;

private:
    std::vector<const ChapterData*> _chapterDatas;
    std::map<int, std::vector<const ChapterData*>> _chapters;
};
