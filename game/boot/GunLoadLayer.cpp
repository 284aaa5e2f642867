#include "game/boot/GunLoadLayer.h"

#include <algorithm>

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/text/Format.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/ads/AdsManager.h"
#include "game/base/GunGlobalFunc.h"
#include "game/composition/GunCompositionUtil.h"
#include "game/data/GunGameData.h"
#include "game/guide/GunGuideUtil.h"
#include "game/language/GunLanguagesTable.h"
#include "game/resource/GunResourceManager.h"
#include "game/table/GunSongTable.h"
#include "game/ui/GunLayerManager.h"

ENGINE_COMPONENT(GunLoadLayer);

void GunLoadLayer::Awake() {
    LayerBase::Awake();
    s_instance = engine::Ref<GunLoadLayer>(this);
    progress_front = FindChild<engine::RectTransform>("progress/progress_front");
    text_progress = FindChild<engine::Text>("progress/text_progress");
    // An app-open ad that loads now only completes the bar; it is shown once the main screen is.
    AdsManager::canShowOpenAdOnStart = false;
    engine::Ref<GunLoadLayer> self(this);
    AdsManager::onOpenLoadSucceed = [self] {
        if (self) self->OnOpenLoadSucceed();
    };
    StartRoutine(Initialize());
}

void GunLoadLayer::OnDestroy() {
    if (s_instance.get() == this) s_instance = nullptr;
    AdsManager::onOpenLoadSucceed = nullptr;
}

void GunLoadLayer::OnOpenLoadSucceed() {
    curProgress = 100;
}

engine::Routine GunLoadLayer::Initialize() {
    _stepDone = false;
    GunGameData::SetIsNewUserTag();

    // The content answers later; a screen destroyed meanwhile must not be written to.
    engine::Ref<GunLoadLayer> self(this);
    GunResourceManager::Instance()->BeginInit([self] {
        if (self) self->_stepDone = true;
    });
    co_await engine::Until([this] { return _stepDone; });

    _stepDone = false;
    GunResourceManager::Instance()->LoadAllConfig([self] {
        if (self) self->_stepDone = true;
    });
    co_await engine::Until([this] { return _stepDone; });

    if (auto* ads = AdsManager::Instance()) ads->ShowBanner();
    GunLanguagesTable::Instance()->InitLanguage();
    GunGuideUtil::Instance()->InitGuideArrayDatas();
    GunCompositionUtil::SeedDefaultGuns();

    if (GunGameData::IsGuide() == 1) {
        GunGlobalFunc::EnterGame(GunSongTable::GuideSongId, "homepage");
        engine::Destroy(gameObject());
        co_return;
    }
    // Set only when the main screen is the way on: a pending tutorial must never see it open,
    // even for the frame before this screen's destruction takes effect.
    _startUpReady = true;
}

void GunLoadLayer::Update() {
    if (!isUpdate) return;
    // The bar is there to cover the wait for an app-open ad; with none to come it fills at once.
    if (!AdsManager::OpenAdMayCome()) curProgress = 100;
    if (curProgress >= 100) {
        curProgress = 100;
        isUpdate = false;
    } else {
        // Never shown past full: the frame that crosses 100 reads 100.00%, not 100.14%.
        curProgress = std::min(100.f, curProgress + engine::Time::deltaTime() * (100 / _totalTime));
    }
    DrawBar();
    if (curProgress >= 100 && !_enterMainStarted) {
        _enterMainStarted = true;
        StartRoutine(EnterMain());
    }
}

void GunLoadLayer::DrawBar() {
    text_progress->SetText("loading.." + engine::text::Format("{0:N2}", curProgress) + "%");
    progress_front->SetSizeDelta({curProgress / 100 * kBarWidth, kBarHeight});
}

engine::Routine GunLoadLayer::EnterMain() {
    co_await engine::Seconds(0.1f);
    // The bar is cosmetic and may finish first (an app-open ad loading within a second); the
    // main screen reads every table, the languages and the board, so it waits for them.
    if (!_startUpReady) co_await engine::Until([this] { return _startUpReady; });
    AdsManager* ads = AdsManager::Instance();
    if (ads) ads->HideBanner();
    GunLayerManager::ShowLayer(GunConsts::Layer::GunMainLayer);
    if (ads) ads->ShowOpenAd();
    engine::Destroy(gameObject());
    if (ads) ads->HideBanner();
}
