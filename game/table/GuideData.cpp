/*
 * Binds the columns of a hint step to its fields by name. A field that no cell is written to keeps
 * its member default, which is -1 for LastArrayIndex and 0 or empty text for the others.
 */
#include "game/table/GuideData.h"

const TableFields<GuideData>& GuideData::Fields() {
    static const TableFields<GuideData> fields = {
        {"Id", &GuideData::Id},
        {"GuideArrayIndex", &GuideData::GuideArrayIndex},
        {"GuideIndex", &GuideData::GuideIndex},
        {"NextArrayIndex", &GuideData::NextArrayIndex},
        {"LastArrayIndex", &GuideData::LastArrayIndex},
        {"IsRealEnd", &GuideData::IsRealEnd},
        {"ResetGuideData", &GuideData::ResetGuideData},
        {"SetGuideData", &GuideData::SetGuideData},
        {"GuideCondition", &GuideData::GuideCondition},
        {"TriggerSid", &GuideData::TriggerSid},
    };
    return fields;
}
