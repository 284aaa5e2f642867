/*
 * Turns rewards given as type and value texts into a grant and an announcement. ShowRewardLayer
 * parses the type; if BuildSpecialInfo can describe it, a skin is unlocked here and the special
 * pop-up opens, otherwise the plain pop-up gets the raw texts and its widgets do the granting.
 * GetReward is the silent path for callers that show the reward themselves, and it follows the
 * same rules as GunRewardItem::Init. Both take gold amounts from GetRewardGold and the diamond
 * substitutes from the figures in this class, which keeps shown and paid amounts equal.
 */
#include "game/reward/GunRewardUtil.h"

#include <charconv>

#include "engine/core/StaticState.h"
#include "engine/text/Format.h"
#include "game/analytics/AnalyticDataHelper.h"
#include "game/data/GunGameData.h"
#include "game/data/GunUnlockState.h"
#include "game/language/GunLanguagesTable.h"
#include "game/reward/GunRewardLayer.h"
#include "game/reward/GunSpecialRewardLayer.h"
#include "game/reward/eRewardType.h"
#include "game/table/GunCharmTable.h"
#include "game/table/GunFireTable.h"
#include "game/table/GunSongTable.h"
#include "game/table/GunTable.h"
#include "game/ui/GunCommonUtil.h"
#include "game/ui/GunLayerManager.h"

namespace {

const std::string kWhiteOne = "<color=\"#FFFFFF\">1</color>";
const std::string kWhiteFull = "<color=\"#FFFFFF\">100%</color>";

std::string Title(const char* key) {
    return GunLanguagesTable::Instance()->Name(key);
}
// Buffs are factors, so 1.5 is scaled to 150 before it is formatted.
std::string Percent(float buff) {
    return GunCommonUtil::NumberFormat(static_cast<double>(buff) * 100.0, 1) + "%";
}
// Same scaling, but F1 always keeps one decimal: 1.25 gives "125.0%".
std::string PercentOneDecimal(float buff) {
    return engine::text::Format("{0:F1}", static_cast<double>(buff) * 100.0) + "%";
}

}  // namespace

std::optional<int> GunRewardUtil::ParseInt(std::string_view text) {
    int out = 0;
    const char* end = text.data() + text.size();
    // from_chars stops at the first character that doesn't fit, so "7_8" yields 7 with ptr on the
    // underscore. Checking ptr against end is what rejects it; a number too big for int is
    // rejected through ec.
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return out;
}

std::optional<typeSpecialRewardInfo> GunRewardUtil::BuildSpecialInfo(int type, const std::string& values) {
    typeSpecialRewardInfo info;
    info.type = type;
    switch (static_cast<eRewardType>(type)) {
        case eRewardType::eGunSkin: {
            const std::optional<int> lv = ParseInt(values);
            if (!lv) return std::nullopt;
            // For a gun level, values holds the level just reached: "4" compares row 4 with row 3.
            // Both rows must exist, so a level without a predecessor in the table gets no special
            // pop-up.
            const GunData* next = GunTable::Instance()->GetGunData(*lv);
            const GunData* now = GunTable::Instance()->GetGunData(*lv - 1);
            if (!next || !now) return std::nullopt;
            info.skinId = next->skinId;
            info.color = next->color;
            info.desInfos = {{Title("lv"), std::to_string(now->lv), std::to_string(next->lv)},
                             {Title("coin_buff"), Percent(now->coinBuff), Percent(next->coinBuff)},
                             {Title("crosshair_size"), PercentOneDecimal(now->sizeBuff),
                              PercentOneDecimal(next->sizeBuff)}};
            return info;
        }
        case eRewardType::eGunFireSkin: {
            const GunFireData* fire = GunUnlockState::GetUnlockFireData();
            // With no fire left there is nothing to present. The plain pop-up takes over, and its
            // widget turns the reward into ExhaustedSkinDiamonds.
            if (!fire) return std::nullopt;
            // Read before the new fire is unlocked, so the "now" column shows the state before
            // this reward. Without a best fire the factor falls back to 1, shown as "100.0%".
            const GunFireData* best = GunUnlockState::GetCurMaxGunFireData();
            info.skinId = std::to_string(fire->id);
            info.desInfos = {{Title("lv"), "1", kWhiteOne},
                             {Title("coin_buff"), "100%", kWhiteFull},
                             {Title("crosshair_size"), PercentOneDecimal(best ? best->sizeBuff : 1.0f),
                              PercentOneDecimal(fire->sizeBuff)}};
            return info;
        }
        case eRewardType::eCharmSkin: {
            const CharmData* charm = GunUnlockState::GetUnlockCharmData(0);
            if (!charm) return std::nullopt;
            info.skinId = std::to_string(charm->id);
            info.color = charm->color;
            // The equipped id is stored as text. If it isn't a number or has no table row, the
            // comparison starts from "100%".
            const std::optional<int> equippedId = ParseInt(GunGameData::CharmSkinId());
            const CharmData* equipped =
                equippedId ? GunCharmTable::Instance()->GetCharmData(*equippedId) : nullptr;
            info.desInfos = {{Title("lv"), "1", kWhiteOne},
                             {Title("coin_buff"), equipped ? Percent(equipped->coinBuff) : "100%",
                              Percent(charm->coinBuff)},
                             {Title("crosshair_size"), "100%", kWhiteFull}};
            return info;
        }
        default:
            return std::nullopt;
    }
}

void GunRewardUtil::ShowRewardLayer(const std::string& types, const std::string& values, bool isOnlyShow) {
    // Every reward of one announcement is granted in one commit (the caller's, when it has one).
    GunGameData::Transaction grant;
    std::optional<typeSpecialRewardInfo> special;
    // Only a single code can be special. Joined codes such as "2_3" fail to parse, leave special
    // empty and go to the plain pop-up as they are.
    if (const std::optional<int> type = ParseInt(types)) {
        _rewardType = *type;
        // Runs before any unlock below: the info fixes which skin is announced, and a lookup made
        // after the grant could give a different one.
        special = BuildSpecialInfo(*type, values);
    }
    if (special) {
        // A gun level was reached before it is announced; only skins are granted here.
        if (!isOnlyShow && special->type == static_cast<int>(eRewardType::eGunFireSkin))
            GunGameData::UnlockGunFire(std::stoi(special->skinId));
        if (!isOnlyShow && special->type == static_cast<int>(eRewardType::eCharmSkin))
            GunGameData::UnlockCharm(std::stoi(special->skinId));
        auto* layer = dynamic_cast<GunSpecialRewardLayer*>(
            GunLayerManager::ShowLayer(GunConsts::Layer::GunSpecialRewardLayer));
        if (layer) layer->Init(*special);
        return;
    }
    // The transaction above is still open while Init runs, so what the widgets grant there falls
    // into the same commit.
    auto* layer = dynamic_cast<GunRewardLayer*>(GunLayerManager::ShowLayer(GunConsts::Layer::GunRewardLayer));
    if (layer) layer->Init(types, values, isOnlyShow);
}

namespace {
// The constant itself is never read; initialising it registers the reset, which puts _rewardType
// back to 0 together with the engine's other static state.
[[maybe_unused]] const bool kRewardTypeReset = engine::OnStaticReset([] { GunRewardUtil::_rewardType = 0; });
}  // namespace

int64_t GunRewardUtil::GetRewardGold(int value) {
    const GunData* gun = GunTable::Instance()->GetGunData(GunGameData::CurMaxGunLv());
    if (!gun) return 0;
    int64_t cost = 0;
    try {
        // The price is stored as text. stoll throws when it doesn't start with a number or doesn't
        // fit, and the reward is then 0 gold instead of an error.
        cost = std::stoll(gun->cost);
    } catch (const std::exception&) {
        return 0;
    }
    // Multiplying before dividing keeps the precision: a price of 250 and a value of 30 give 7500
    // / 100 = 75, while 250 / 100 first would give 60.
    return cost * value / 100;
}

void GunRewardUtil::GetReward(int type, int value, int layer) {
    // The codes are eRewardType's, the same ones GunRewardItem shows, so a chest pays what it
    // revealed.
    switch (static_cast<eRewardType>(type)) {
        case eRewardType::eSong:
            if (const SongData* song = GunUnlockState::GetUnlockDataBySongId(value)) {
                GunGameData::SetLocalSongData(song->id, LocalSongData(song->id, 1, 0, 0));
            } else {
                // The layer decides the substitute: 1000 diamonds for 22, otherwise 200. The chest
                // passes the same layer when it fills its widget, so both figures match.
                GunGameData::ChangeMyDiamond(SongFallbackDiamonds(layer), "Reward");
            }
            break;
        case eRewardType::eDiamond:
            GunGameData::ChangeMyDiamond(value, "Reward");
            break;
        case eRewardType::eGold: {
            const int64_t amount = GetRewardGold(value);
            GunGameData::ChangeMyGold(amount);
            AnalyticDataHelper::Track("gain_coin", {{"way", std::string("keyReward")}, {"num", amount}});
            break;
        }
        case eRewardType::eGunFireSkin:
            // Does its own lookup, so a caller that shows the reward has to do so before calling
            // this.
            if (const GunFireData* fire = GunUnlockState::GetUnlockFireData()) {
                GunGameData::UnlockGunFire(fire->id);
            } else {
                GunGameData::ChangeMyDiamond(ExhaustedSkinDiamonds, "Reward");
            }
            break;
        case eRewardType::eCharmSkin:
            if (const CharmData* charm = GunUnlockState::GetUnlockCharmData(0)) {
                GunGameData::UnlockCharm(charm->id);
            } else {
                GunGameData::ChangeMyDiamond(ExhaustedSkinDiamonds, "Reward");
            }
            break;
        default:
            break;
    }
}
