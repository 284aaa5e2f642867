// One entry of the collection book: its 1-based place in its group, sprite names and caption.
// A plain value owned by the entry's view. Main thread only.
#pragma once
#include <string>

struct illustratedItemData {
    int index = 0;
    std::string icon;
    std::string frame;
    std::string context;
};
