// A weak stand-in for the reward screens' entry: grants diamonds (type 2) and gold (type 3) at
// once and tells the listeners the pop-up is done, so a milestone claimed in a build without the
// reward screens still pays and the card redraws. Other kinds are logged and not granted. The
// reward screens' own definition replaces this one at link time.
#include "engine/core/Log.h"
#include "engine/messages/Messages.h"
#include "engine/text/Culture.h"
#include "game/data/GunGameData.h"
#include "game/song/GunRewardEntry.h"

__attribute__((weak)) void GunRewardUtil::ShowRewardLayer(const std::string& types, const std::string& values,
                                                         bool isOnlyShow) {
    int32_t type = 0;
    int64_t value = 0;
    if (!engine::text::TryParseInt(types, type) || !engine::text::TryParseInt64(values, value)) {
        engine::Log::Warning("reward " + types + "_" + values + " not understood");
        return;
    }
    if (!isOnlyShow) {
        if (type == 2)
            GunGameData::ChangeMyDiamond(value, "reward");
        else if (type == 3)
            GunGameData::ChangeMyGold(value);
        else
            engine::Log::Warning("reward kind " + types + " needs the reward screens");
    }
    engine::Messages::Post("RewardLayerClose");
}
