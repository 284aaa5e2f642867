// One tutorial-hint sequence: its steps by position and the last one finished (-1 for none).
// Held by GunGuideUtil for the process. Main thread only.
#pragma once
#include <map>

class GuideData;

struct GuideArrayData {
    int endIndex = -1;
    std::map<int, const GuideData*> guideBtns;  // step index -> table row (rows live for the process)
};
