// Plugs the reward pop-ups and the tutorial hints into the hooks the merge board, the skin panel
// and the book call (GunProgressSeams). Called once at start-up by the app; static. Main thread
// only.
#pragma once

class GunProgressWiring {
public:
    static void Install();
};
