/*
 * Binds a milestone's columns to its fields by name; every caller gets the same static list.
 */
#include "game/table/ChapterData.h"

const TableFields<ChapterData>& ChapterData::Fields() {
    static const TableFields<ChapterData> fields = {
        {"index", &ChapterData::index},
        {"chapter", &ChapterData::chapter},
        {"star", &ChapterData::star},
        {"reward", &ChapterData::reward},
    };
    return fields;
}
