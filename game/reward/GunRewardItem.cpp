/*
 * Turns a reward code and value into an icon and a text and, unless isOnlyShow is set, pays it in
 * the same call. Init picks the case by eRewardType; songs, gun fires and charms ask
 * GunUnlockState what is still to be unlocked and turn into diamonds through GetDiamondIcon when
 * there is nothing. The payment rules mirror GunRewardUtil::GetReward, which the key chests use
 * after showing the widget with isOnlyShow, so a change to one has to be made in the other.
 */
#include "game/reward/GunRewardItem.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/text/Format.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/analytics/AnalyticDataHelper.h"
#include "game/base/GunGlobalFunc.h"
#include "game/data/GunGameData.h"
#include "game/data/GunUnlockState.h"
#include "game/language/GunLanguagesTable.h"
#include "game/reward/GunRewardUtil.h"
#include "game/reward/eRewardType.h"
#include "game/table/GunCharmTable.h"
#include "game/table/GunFireTable.h"
#include "game/table/GunSongTable.h"
#include "game/ui/GunCommonUtil.h"

ENGINE_COMPONENT(GunRewardItem);

// Atlas paths for sprites whose names are worked out at run time.
constexpr const char* kCharmAtlas = "Atlas/charm";
constexpr const char* kCommonAtlas = "Atlas/common";
constexpr const char* kGunFireAtlas = "Atlas/gunFire";
constexpr const char* kSongIconAtlas = "Atlas/songIcon";

void GunRewardItem::Awake() {
    Bind();
}

void GunRewardItem::Bind() {
    // A widget may be filled in while it is still hidden, before it ever woke.
    if (icon) return;
    icon = FindChild<engine::Image>("icon");
    // Optional, unlike the icon: a template without this child leaves the pointer null, and
    // SetText then does nothing.
    text_desc = TryFindChild<engine::Text>("text_desc");
}

void GunRewardItem::SetText(const std::string& text) {
    if (text_desc) text_desc->text = text;
}

// Serves both real diamond rewards and the substitutes for exhausted ones, so the number shown is
// also the number paid.
void GunRewardItem::GetDiamondIcon(int value, bool isOnlyShow) {
    Bind();
    icon->SetSprite(kCommonAtlas, GunGlobalFunc::GetDiamondSprite(value));
    SetText(std::to_string(value));
    if (!isOnlyShow) GunGameData::ChangeMyDiamond(value, "Reward");
}

void GunRewardItem::Init(int type, int value, bool isOnlyShow, int songFallbackDiamonds) {
    Bind();
    switch (static_cast<eRewardType>(type)) {
        case eRewardType::eSong: {
            const SongData* song = GunUnlockState::GetUnlockDataBySongId(value);
            // No song to unlock: the reward becomes the caller's diamond figure, and value, which
            // was a song id, is dropped.
            if (!song) {
                GetDiamondIcon(songFallbackDiamonds, isOnlyShow);
                return;
            }
            // Icon, name and grant all take the row the lookup returned rather than value, so they
            // agree with each other.
            icon->SetSprite(kSongIconAtlas, std::to_string(song->id));
            SetText(song->name);
            if (!isOnlyShow) GunGameData::SetLocalSongData(song->id, LocalSongData(song->id, 1, 0, 0));
            return;
        }
        case eRewardType::eDiamond:
            GetDiamondIcon(value, isOnlyShow);
            return;
        case eRewardType::eGold: {
            icon->SetSprite("Atlas/common", "js_icn_coin3");
            // value is a percentage of a gun's price, not an amount of gold. It is worked out
            // once, so the text, the payment and the tracked number match.
            const int64_t amount = GunRewardUtil::GetRewardGold(value);
            SetText(GunCommonUtil::NumberFormat(static_cast<double>(amount), 1));
            if (!isOnlyShow) {
                GunGameData::ChangeMyGold(amount);
                AnalyticDataHelper::Track("gain_coin", {{"way", std::string("keyReward")}, {"num", amount}});
            }
            return;
        }
        case eRewardType::eGunFireSkin: {
            // value is not used here: the unlock state decides which fire comes next. The lookup
            // has to come before UnlockGunFire, and the same row serves for both the picture and
            // the grant.
            const GunFireData* fire = GunUnlockState::GetUnlockFireData();
            if (!fire) {
                GetDiamondIcon(GunRewardUtil::ExhaustedSkinDiamonds, isOnlyShow);
                return;
            }
            icon->SetSprite(kGunFireAtlas, std::to_string(fire->id));
            SetText(GunLanguagesTable::Instance()->Name("gunfire"));
            if (!isOnlyShow) GunGameData::UnlockGunFire(fire->id);
            return;
        }
        case eRewardType::eCharmSkin: {
            const CharmData* charm = GunUnlockState::GetUnlockCharmData(0);
            if (!charm) {
                GetDiamondIcon(GunRewardUtil::ExhaustedSkinDiamonds, isOnlyShow);
                return;
            }
            icon->SetSprite(kCharmAtlas, std::to_string(charm->id));
            SetText(GunLanguagesTable::Instance()->Name(charm->des));
            if (!isOnlyShow) GunGameData::UnlockCharm(charm->id);
            return;
        }
        // Other codes, gun levels among them, leave the icon and text as they were and grant
        // nothing.
        default:
            return;
    }
}
