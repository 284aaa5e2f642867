/*
 * Drives one recyclable row of a song list. Awake finds the child views once, InitData binds the
 * row to a song and may run again for another, and SetUnlockState picks the buttons that fit the
 * song's saved state. Clicks lead to the game directly, or through a diamond payment or an ad to
 * UnlockAndEnter. Rows keep their preview toggles in step through the "UpdateTryPlaySong" message.
 * Since a row can change songs while a question or a download is pending, delayed callbacks carry
 * the song id instead of relying on songData.
 */
#include "game/song/UISongItem.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/text/Format.h"
#include "engine/ui/Button.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/analytics/AnalyticDataHelper.h"
#include "game/audio/GunAudioScript.h"
#include "game/base/GunGlobalFunc.h"
#include "game/data/GunGameData.h"
#include "game/language/GunLanguagesTable.h"
#include "game/song/GunMySongs.h"
#include "game/song/UISongLayer.h"
#include "game/table/SongData.h"
#include "game/ui/GunConfirmLayer.h"
#include "game/ui/GunTipWindow.h"

ENGINE_COMPONENT(UISongItem);

namespace {

constexpr const char* kMainAtlas = "Atlas/main";
constexpr const char* kSongIconAtlas = "Atlas/songIcon";

GunAudioScript* Audio() {
    return GunAudioScript::getAudioScript();
}

void ButtonSound() {
    if (auto* a = Audio()) a->playSound_btn();
}

}  // namespace

// The paths must match the row's object tree. Button listeners are added here once and act on
// whatever song is bound at the time; the toggle's listener belongs to InitData.
void UISongItem::Awake() {
    songNameTxt = FindChild<engine::Text>("nameBox/songNameTxt");
    songSingerTxt = FindChild<engine::Text>("songSingerTxt");
    iconImg = FindChild<engine::Image>("iconImg");
    difficlutImg = FindChild<engine::Image>("difficlutImg");
    difficlutTxt = FindChild<engine::Text>("difficlutImg/difficlutTxt");
    hotObj = FindChild<engine::GameObject>("hotObj");
    effectObj = FindChild<engine::GameObject>("effectObj");
    tryPlayToggle = FindChild<engine::Toggle>("tryPlayToggle");
    playIcon = FindChild<engine::Image>("tryPlayToggle/playIcon");
    playProcess = FindChild<engine::Image>("tryPlayToggle/playProcess");
    btnRoot = FindChild<engine::Transform>("btnRoot");
    playBtn = FindChild<engine::Button>("btnRoot/playBtn");
    diamondBtn = FindChild<engine::Button>("btnRoot/diamondBtn");
    diamondBtnTxt = FindChild<engine::Text>("btnRoot/diamondBtn/diamondBtnTxt");
    adBtn = FindChild<engine::Button>("btnRoot/adBtn");
    removeBtn = FindChild<engine::Button>("removeBtn");
    zsText = FindChild<engine::Text>("zs/zsText");
    starRoot = FindChild<engine::GameObject>("starRoot");
    group = FindChild<engine::HorizontalLayoutGroup>("starRoot");
    // Collected in child order, so DrawStars can treat the index as the star's number.
    for (int i = 0; i < starRoot->transform()->childCount(); ++i)
        if (auto* img = starRoot->transform()->GetChild(i)->gameObject()->GetComponent<engine::Image>())
            starImgLst.push_back(img);
    playBtn->onClick.AddListener([this] { OnClickPlay(); });
    diamondBtn->onClick.AddListener([this] { OnClickDiamond(); });
    adBtn->onClick.AddListener([this] { OnClickAd(); });
    removeBtn->onClick.AddListener([this] { OnClickRemove(); });
}

// The subscriptions last only while the row is enabled, so a hidden row misses these messages.
void UISongItem::OnEnable() {
    // The message carries the id of the song being previewed: the row showing it switches on, the
    // others switch off.
    tryPlaySub_ = engine::Messages::Subscribe("UpdateTryPlaySong", [this](const engine::Message& m) {
        if (songData) tryPlayToggle->SetIsOn(m.Int() == songData->id);
    });
    audioLoadedSub_ = engine::Messages::Subscribe("AudioLoadSuccess", [this](const engine::Message&) {
        GunAudioScript* a = Audio();
        const bool mine = a && songData && a->mCurTryPlaySongId == songData->id;
        playIcon->SetSprite(kMainAtlas, mine ? "zjm_btn_stop" : "zjm_btn_play");
        // Loading is over, so the cover goes and its fill returns to full for the next load.
        playProcess->gameObject()->SetActive(false);
        playProcess->SetFillAmount(1);
    });
    // A reward may have changed what is unlocked, so the buttons are chosen again.
    rewardCloseSub_ =
        engine::Messages::Subscribe("RewardLayerClose", [this](const engine::Message&) { SetUnlockState(); });
}

void UISongItem::OnDisable() {
    tryPlaySub_.Reset();
    audioLoadedSub_.Reset();
    rewardCloseSub_.Reset();
    // A routine of a hidden row stops with it; the next set-up starts a fresh one.
    layoutRunning_ = false;
}

// The listeners hold a bare `this`, so they must not outlast the row.
void UISongItem::OnDestroy() {
    playBtn->onClick.RemoveAllListeners();
    diamondBtn->onClick.RemoveAllListeners();
    adBtn->onClick.RemoveAllListeners();
    removeBtn->onClick.RemoveAllListeners();
    tryPlayToggle->onValueChanged.RemoveAllListeners();
}

// 0 means no song; the delayed callbacks compare this with the id they captured.
int UISongItem::songId() const {
    return songData ? songData->id : 0;
}

std::string UISongItem::From() const {
    return parent ? parent->curFrom : std::string();
}

// Has to reset what the previous song left on a recycled row. With null data it only clears the
// binding: the views stay as they were, and the click handlers find no song to act on.
void UISongItem::InitData(const SongData* data, UISongLayer* parentLayer, bool isShowEffect) {
    songData = data;
    parent = parentLayer;
    if (!data) return;
    gameObject()->SetName(std::to_string(data->id));
    songNameTxt->SetText(data->name);
    songSingerTxt->SetText(data->singer);
    const bool own = GunMySongs::IsMySong(data->id);
    iconImg->SetSprite(kSongIconAtlas, GunMySongs::IconSprite(data->id));
    removeBtn->gameObject()->SetActive(own && From() != "settlement_play");

    static const char* const kDiffSprites[] = {"zjm_img_easy", "zjm_img_normal", "zjm_img_hard",
                                               "zjm_img_crazy"};
    // The level's names are language keys, shown in the player's language.
    static constexpr std::string_view kDiffTexts[] = {LangKey("Easy"), LangKey("Normal"), LangKey("Hard"),
                                                      LangKey("Crary")};
    const bool known = data->difficluty >= 1 && data->difficluty <= 4;
    if (known) difficlutImg->SetSprite(kMainAtlas, kDiffSprites[data->difficluty - 1]);
    difficlutTxt->SetText(known ? GunLanguagesTable::Instance()->Name(kDiffTexts[data->difficluty - 1]) : "");

    hotObj->SetActive(data->tag != 0);
    DrawStars();

    const bool isLast = data->id == GunGameData::LastSongPlayId();
    // Taken off before the toggle is set, so that binding a row cannot start or stop a preview,
    // and so that repeated binding does not stack listeners.
    tryPlayToggle->onValueChanged.RemoveAllListeners();
    tryPlayToggle->SetIsOn(isLast);
    tryPlayToggle->onValueChanged.AddListener([this](bool on) { OnTryPlay(on); });

    effectObj->SetActive(isShowEffect);
    playIcon->SetSprite(kMainAtlas, isLast ? "zjm_btn_stop" : "zjm_btn_play");
    playProcess->gameObject()->SetActive(false);
    playProcess->SetFillAmount(1);
    SetUnlockState();
}

// For the same song with new results: redraws stars and buttons and leaves the preview controls
// alone.
void UISongItem::RefreshCellView() {
    DrawStars();
    SetUnlockState();
}

void UISongItem::DrawStars() {
    const int stars = songData ? GunGameData::GetLocalSongData(songData->id).starNum : 0;
    // The first starNum images are lit: 2 stars light images 0 and 1. Without a song none are.
    for (size_t i = 0; i < starImgLst.size(); ++i)
        starImgLst[i]->SetSprite(kMainAtlas, static_cast<int>(i) < stars ? "zjm_icn_star2" : "zjm_icn_star5");
}

// Starts from a clean slate each time: it ends a layout routine still under way, hides all the
// buttons, then shows those that apply. That makes it fit to call after any change.
void UISongItem::SetUnlockState() {
    if (layoutRunning_) StopRoutine(layoutRoutine_);
    layoutRunning_ = false;
    for (int i = 0; i < btnRoot->childCount(); ++i) btnRoot->GetChild(i)->gameObject()->SetActive(false);
    if (!songData) return;

    if (GunGameData::GetLocalSongData(songData->id).isUnlock == 1) {
        playBtn->gameObject()->SetActive(true);
        zsText->SetText(
            engine::text::Format("{0}/{1}", GunGameData::GetSongZSCnt(songData->id), songData->diamond));
        starRoot->SetActive(true);
        // A routine needs an active row. A hidden one skips this and gets its layout at the next
        // call made while it is visible.
        if (gameObject()->activeInHierarchy()) {
            layoutRunning_ = true;
            layoutRoutine_ = StartRoutine(FreezeStarLayout());
        }
        return;
    }
    zsText->SetText(engine::text::Format("{0}", songData->diamond));
    starRoot->SetActive(false);
    // Type 1 unlocks by ad, 2 by diamonds, 3 by either; another value shows no button. The price
    // is unlockNum for 2 and 3, else 0.
    const int type = songData->unlockType;
    needDamondCount = type == 2 || type == 3 ? songData->unlockNum : 0;
    // The settlement page offers no diamond button, so a song of type 3 shows only the ad there.
    if (From() != "settlement_play" && needDamondCount > 0) {
        diamondBtn->gameObject()->SetActive(true);
        diamondBtnTxt->SetText(std::to_string(needDamondCount));
    }
    if (type == 1 || type == 3) adBtn->gameObject()->SetActive(true);
    // Judged by the buttons really shown, not by the type: type 3 with a price of 0 has just the
    // ad button and keeps the wide layout.
    PairUnlockButtons(diamondBtn->gameObject()->activeSelf() && adBtn->gameObject()->activeSelf());
}

// A song that unlocks either way offers both side by side: the diamond price, and the ad as its
// picture alone.
void UISongItem::PairUnlockButtons(bool pair) {
    // Changes only width and x; height and y stay as laid out.
    auto place = [](engine::Component* c, float w, float x) {
        auto* rt = static_cast<engine::RectTransform*>(c->transform());
        rt->SetSizeDelta({w, rt->sizeDelta().y});
        rt->SetAnchoredPosition({x, rt->anchoredPosition().y});
    };
    // With centred pivots the pair covers -150..40 and 50..150, leaving a gap of 10. A single
    // button is 260 wide and centred. Both cases are written out because a recycled row may come
    // from either.
    place(diamondBtn, pair ? 190.f : 260.f, pair ? -55.f : 0.f);
    place(diamondBtnTxt, pair ? 110.f : 150.f, pair ? 20.f : 30.f);
    place(adBtn, pair ? 100.f : 260.f, pair ? 100.f : 0.f);
    if (auto* text = adBtn->transform()->Find("text")) text->gameObject()->SetActive(!pair);
    if (auto* icon = adBtn->transform()->Find("icon")) {
        auto* rt = static_cast<engine::RectTransform*>(icon);
        rt->SetAnchoredPosition({pair ? 0.f : -70.f, rt->anchoredPosition().y});
    }
}

// Lays the stars out once, then freezes the row so scrolling never pays for a relayout.
engine::Routine UISongItem::FreezeStarLayout() {
    // Off for a frame and on for the next, so the group gets one fresh layout pass before it is
    // frozen again.
    group->SetEnabled(false);
    co_await engine::NextFrame();
    group->SetEnabled(true);
    co_await engine::NextFrame();
    group->SetEnabled(false);
    // Tells SetUnlockState that there is no routine left to stop.
    layoutRunning_ = false;
}

// Counts clicks from the home page and the settlement page only; rows opened from elsewhere send
// nothing.
void UISongItem::Report(const char* type) const {
    const std::string from = From();
    const char* name = from == "homepage"          ? "click_main_songstart"
                       : from == "settlement_play" ? "click_overpage_songstart"
                                                   : nullptr;
    if (!name || !songData) return;
    AnalyticDataHelper::Track(name, AnalyticProps{{"songname", songData->id}, {"type", std::string(type)}});
}

void UISongItem::OnClickPlay() {
    ButtonSound();
    Report("free");
    if (songData) GunGlobalFunc::EnterGame(songData->id, From());
}

void UISongItem::OnClickDiamond() {
    ButtonSound();
    Report("diamond");
    if (!songData) return;
    // Checked before asking, so the player is not asked to confirm a price they cannot pay.
    if (GunGameData::GetMyDiamond() < needDamondCount) {
        GunTipWindow::Show("Not Enough Diamonds");
        return;
    }
    // Diamonds are not given back: the player says yes to the price first. The row may be
    // recycled for another song while the question is up, so the answer names its song.
    const int id = songData->id;
    // Captured along with the id, so the amount taken is the one the question named.
    const int64_t price = needDamondCount;
    engine::Ref<UISongItem> self(this);
    GunLanguagesTable* lang = GunLanguagesTable::Instance();
    GunConfirmLayer::Ask(engine::text::Format(lang->Name("confirm_unlock_song"), songData->name, price),
                         lang->Name("unlock"), [self, id, price] {
                             if (!self || self->songId() != id) return;
                             // Checked again, because the balance may have changed while the
                             // question was open.
                             if (GunGameData::GetMyDiamond() < price) {
                                 GunTipWindow::Show("Not Enough Diamonds");
                                 return;
                             }
                             self->UnlockAndEnter(price);
                         });
}

void UISongItem::OnClickAd() {
    ButtonSound();
    Report("ad");
    GunGlobalFunc::ShowRewardAd(AdType::UnlockSong, this);
}

void UISongItem::OnAdRewarded(bool rewarded, AdType) {
    if (!rewarded) {
        GunTipWindow::Show("Ads not ready");
        return;
    }
    // A price of 0 makes UnlockAndEnter skip the charge.
    if (songData) UnlockAndEnter(0);
}

void UISongItem::OnClickRemove() {
    ButtonSound();
    if (!songData || !GunMySongs::IsMySong(songData->id)) return;
    // A removed song takes its files and its stars: the player says yes first.
    const int id = songData->id;
    GunLanguagesTable* lang = GunLanguagesTable::Instance();
    // Captures only the id, so the answer works even if this row has been recycled or destroyed by
    // then.
    GunConfirmLayer::Ask(engine::text::Format(lang->Name("confirm_remove_song"), songData->name),
                         lang->Name("Remove"), [id] { RemoveOwnSong(id); });
}

void UISongItem::RemoveOwnSong(int id) {
    // Tested again, as the song may already be gone when the answer comes.
    if (!GunMySongs::IsMySong(id)) return;
    // The preview is stopped before the song's files are removed from under it.
    if (GunAudioScript* audio = Audio(); audio && audio->mCurTryPlaySongId == id) audio->StopTryPlay();
    if (!GunMySongs::Remove(id)) return;
    GunMySongs::Publish();
    GunTipWindow::Show("Song removed");
    engine::Messages::Post("MySongsChanged");
}

// Callers make sure that a song is bound and that the balance covers the price; neither is checked
// here.
void UISongItem::UnlockAndEnter(int64_t price) {
    const int id = songData->id;
    {
        // Paid and unlocked in one commit: a crash in between must not take the diamonds and keep
        // the song locked, or the player pays twice.
        GunGameData::Transaction unlock;
        if (price > 0) GunGameData::ChangeMyDiamond(-price, "unlocksong");
        GunGameData::SetLocalSongData(id, LocalSongData(id, 1, 0, 0));
    }
    // Comes after the transaction's scope has closed, so the row is redrawn and the game entered
    // with the unlock already recorded.
    SetUnlockState();
    GunGlobalFunc::EnterGame(id, From());
}

void UISongItem::OnTryPlay(bool on) {
    playIcon->SetSprite(kMainAtlas, on ? "zjm_btn_stop" : "zjm_btn_play");
    GunAudioScript* audio = Audio();
    if (!songData || !audio) return;
    const int id = songData->id;
    if (on) {
        // Sent before TryPlay, so the other rows switch off while the audio still names the old
        // song as current.
        engine::Messages::Post("UpdateTryPlaySong", this, id);
        // The loading cover appears only if the song is neither the current preview nor already
        // loaded.
        if (audio->mCurTryPlaySongId != id && !audio->GetAudioIsLoad(std::to_string(id)))
            playProcess->gameObject()->SetActive(true);
        engine::Ref<UISongItem> self(this);
        audio->TryPlay(id, songData->mp3_start, songData->mp3_end, [self, id](float p) {
            // A recycled row may show another song by the time a byte arrives.
            if (self && self->songId() == id) self->playProcess->SetFillAmount(1 - p);
        });
    } else if (audio->mCurTryPlaySongId == id) {
        // Only the row whose song is playing may stop it; a row switched off because another song
        // started leaves that one alone.
        audio->StopTryPlay();
    }
}
