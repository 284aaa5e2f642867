// The hub between songs: a bottom bar of five tabs over the page area `childRoot` (shop, song
// list, gun board, settings, search), the top panel, and the daily login offer on the way back
// from a result. Pages are made on first selection, then only hidden and shown. Opened by the
// start-up screen and after a play; closed when a song is entered. Main thread only.
#pragma once
#include <array>

#include "engine/core/Math.h"
#include "game/ui/LayerBase.h"

namespace engine {
class Image;
class Transform;
}  // namespace engine
class GunTopPanel;
class UISongLayer;

class GunMainLayer : public LayerBase {
public:
    static inline engine::Ref<GunMainLayer> s_instance;

    engine::Transform* childRoot = nullptr;
    engine::Transform* bottomTrans = nullptr;
    engine::Image* img_song = nullptr;
    engine::Image* img_set = nullptr;
    engine::Image* img_gun = nullptr;
    GunTopPanel* top = nullptr;

    engine::Ref<LayerBase> shopLayer;
    engine::Ref<UISongLayer> songLayer;
    engine::Ref<LayerBase> gunLayer;
    engine::Ref<LayerBase> setLayer;
    engine::Ref<LayerBase> searchLayer;

    engine::Color showColor{1, 1, 1, 1};
    engine::Color hideColor{1, 1, 1, 0};

    // The tab buttons, left to right: 0 shop, 1 songs (home), 2 gun board, 3 settings, 4 search.
    void onClickTab(int index);
    void onClickSet();
    void RefreshUI();
    // The back key: from another tab back to the songs; on the songs nothing is taken, so the
    // player is asked before quitting.
    bool OnBack() override;
    int currentTab() const { return _curTab; }

    // The template names of the tab buttons under bottomTrans, by tab index.
    static constexpr std::array<const char*, 5> kTabButtons = {"btn_shop", "btn_song", "btn_gun", "btn_set",
                                                               "btn_search"};

protected:
    void Configure(const engine::Props& props) override;
    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    engine::Ref<LayerBase>* PageSlot(int index);
    static void SetIcon(engine::Image* tab, const char* sprite);
    static void SetIconAt(engine::Transform* root, const char* path, const char* sprite);
    void OfferDailyLogin();
    int _curTab = -1;
};
