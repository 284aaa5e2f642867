#include "game/login/GunDailyLoginRewardItem.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Clock.h"
#include "engine/text/Culture.h"
#include "engine/text/Format.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/base/GunGlobalFunc.h"
#include "game/data/GunGameData.h"
#include "game/data/GunUnlockState.h"
#include "game/language/GunLanguagesTable.h"
#include "game/login/UIDailyLoginLayer.h"
#include "game/reward/GunRewardUtil.h"
#include "game/table/DailyLoginRewardData.h"
#include "game/table/GunCharmTable.h"
#include "game/ui/GunCommonUtil.h"

ENGINE_COMPONENT(GunDailyLoginRewardItem);

// Atlas paths for sprites whose names are worked out at run time.
constexpr const char* kCharmAtlas = "Atlas/charm";
constexpr const char* kDailyLoginAtlas = "Atlas/dailyLogin";

namespace {
constexpr int kCycle = 7;
constexpr int kCharmFallbackDiamonds = 1000;

std::string Tinted(const std::string& hex, const std::string& text) {
    return "<color=\"" + hex + "\">" + text + "</color>";
}
}  // namespace

void GunDailyLoginRewardItem::Awake() {
    descTxt = FindChild<engine::Text>("descTxt");
    titleTxt = FindChild<engine::Text>("titleTxt");
    iconImg = FindChild<engine::Image>("iconImg");
    rewardBtn = GetComponent<engine::Button>();
    stateRoot = FindChild<engine::Transform>("stateRoot")->gameObject();
    effectRoot = FindChild<engine::Transform>("effectRoot")->gameObject();
    commonBg = FindChild<engine::Transform>("commonBg")->gameObject();
    specialBg = FindChild<engine::Transform>("specialBg")->gameObject();
    rewardBtn->onClick.AddListener([this] { OnRewardBtnClick(); });
    // Claimed today means the stored claim date is today (or, with the clock set back, later).
    engine::DateTime claimed;
    _isGetReward = engine::text::TryParseShortDate(GunGameData::dailyLoginDate(), claimed) &&
                   engine::Clock::Now().Date() <= claimed.Date();
}

void GunDailyLoginRewardItem::OnDestroy() {
    if (rewardBtn) rewardBtn->onClick.RemoveAllListeners();
}

bool GunDailyLoginRewardItem::IsToday() const {
    return _id == GunGameData::DailyLoginDay() % kCycle + 1;
}

void GunDailyLoginRewardItem::SetAmountDesc(int amount) {
    descTxt->text = amount != 0 ? engine::text::Format("x{0}", amount) : "";
}

void GunDailyLoginRewardItem::Init(const DailyLoginRewardData& data) {
    _id = data.id;
    _type = data.type;
    _value = data.value;
    titleTxt->text = engine::text::Format("0{0}", _id);
    const int position = GunGameData::DailyLoginDay() % kCycle;
    const bool plain = _type == "1" || _type == "2" || _type == "3";
    if (_type == "1") {
        _cnt = 1;
        SetAmountDesc(_cnt);
        iconImg->SetSprite("Atlas/dailyLogin", "dlr__icn_song");
    } else if (_type == "2") {
        _cnt = GunRewardUtil::ParseInt(_value).value_or(0);
        SetAmountDesc(_cnt);
        iconImg->SetSprite(kDailyLoginAtlas, GunGlobalFunc::GetDiamondSprite(_cnt));
    } else if (_type == "3") {
        // A gold card's value is a share of the best gun's worth, as the reward pop-up grants it;
        // the card promises the coins the player will get, not the share.
        _cnt = GunRewardUtil::ParseInt(_value).value_or(0);
        const int64_t gold = GunRewardUtil::GetRewardGold(_cnt);
        descTxt->text = gold != 0 ? "x" + GunCommonUtil::NumberFormat(static_cast<double>(gold), 1) : "";
        iconImg->SetSprite("Atlas/common", "js_icn_coin3");
    } else if (_type == "8") {
        titleTxt->text = Tinted("#FFEF1A", titleTxt->text);
        commonBg->SetActive(false);
        specialBg->SetActive(true);
        const CharmData* charm = nullptr;
        if (position < _id) {
            // Two charm cards ahead in the cycle promise two different charms.
            charm = GunUnlockState::GetUnlockCharmData(UIDailyLoginLayer::DailyCharmRewardShowCnt);
            UIDailyLoginLayer::DailyCharmRewardShowCnt += 1;
        } else {
            charm = GunCharmTable::Instance()->GetCharmData(GunGameData::GetDailyLoginId(_id));
        }
        if (charm) {
            _rewardId = charm->id;
            iconImg->SetSprite(kCharmAtlas, std::to_string(charm->id));
            descTxt->text = Tinted("#542302", GunLanguagesTable::Instance()->Name(charm->des));
        } else {
            _cnt = kCharmFallbackDiamonds;
            descTxt->text = Tinted("#542302", engine::text::Format("x{0}", _cnt));
            iconImg->SetSprite(kDailyLoginAtlas, GunGlobalFunc::GetDiamondSprite(_cnt));
        }
    }
    if (plain) {
        commonBg->SetActive(true);
        specialBg->SetActive(false);
    }
    stateRoot->SetActive(position >= _id);
    const bool highlight = !_isGetReward && IsToday();
    effectRoot->SetActive(highlight);
    if (highlight) {
        engine::Color tint = engine::Color::White();
        engine::Color::TryParseHex("#FFF300", tint);
        descTxt->color = tint;
    }
}

void GunDailyLoginRewardItem::OnRewardBtnClick() {
    if (_isGetReward || !IsToday()) return;
    _isGetReward = true;
    // The day's reward and the day counted as claimed are one commit, so a crash can neither pay a
    // day twice nor count a day that paid nothing.
    GunGameData::Transaction claim;
    if (_type == "8") GunGameData::SetDailyLoginId(_id, _rewardId);
    GunGameData::DailyLoginDay(GunGameData::DailyLoginDay() + 1);
    GunGameData::dailyLoginDate(engine::text::ToShortDateString(engine::Clock::Now()));
    GunRewardUtil::ShowRewardLayer(_type, _value, false);
}
