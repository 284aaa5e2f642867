// The play's skin picker: a snapping carousel of gun, gun-fire or charm skins shown before a song
// starts. Choosing previews a gun or charm on the gun; owned skins can be equipped for good, others
// unlocked for this song by a rewarded ad; closing puts back the skin in use. Lives inside the HUD
// for one song; the HUD supplies `host`. Main thread only.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/Carousel.h"
#include "game/base/IAdRewarded.h"
#include "game/skin/ISkinPanelHost.h"
#include "game/table/SkinData.h"

namespace engine {
class Button;
class GameObject;
class Transform;
}  // namespace engine

class GameUISkinPanel : public engine::Component, public engine::ICarouselDataSource, public IAdRewarded {
public:
    void ShowSkinLst(eSkinType skinType);
    void OnSkinCancelBtnClick();
    void SetChoice(const SkinData& skinData);
    void SelectCell(int index);
    void OnAdRewarded(bool rewarded, AdType type) override;

    int GetNumberOfCells(engine::Carousel& carousel) override;
    void SetCellView(engine::Carousel& carousel, engine::GameObject* cell, int dataIndex) override;

    const std::vector<SkinData>& skinLst() const { return *_skinLst; }
    const std::optional<SkinData>& curChoiceSkinData() const { return _curChoiceSkinData; }
    int selectedIndex() const { return _selectedIndex; }

    ISkinPanelHost* host = nullptr;
    engine::Carousel* scrollView = nullptr;
    engine::Button* btn_ad = nullptr;
    engine::Button* btn_equip = nullptr;
    engine::Button* btn_cancelSkin = nullptr;
    engine::Button* btn_skinCancel = nullptr;
    engine::GameObject* obj_equiping = nullptr;
    engine::Transform* tr_equipMask = nullptr;
    std::string curGameSkinID;

protected:
    void Awake() override;

private:
    std::vector<SkinData>& ListOf(eSkinType type);
    std::string& InUseOf(eSkinType type);
    std::string EquippedOf(eSkinType type) const;
    void Reload(int position);
    void RedrawCells();
    void RefreshButtons();
    void Equip();
    void Preview(const std::string& skinId);
    engine::Routine SelectLater(int index);

    std::vector<SkinData> _gunSkinLst, _gunFireSkinLst, _charmSkinLst;
    std::vector<SkinData>* _skinLst = &_gunSkinLst;
    std::optional<SkinData> _curChoiceSkinData;
    bool _firstInit = true;
    std::string _curGameGunSkinID, _curGameGunFireSkinID, _curGameCharmSkinID;
    eSkinType _skinType = eSkinType::eGun;
    int _selectedIndex = -1;
    bool _reloading = false;
    engine::RoutineId _pendingSelect{};
};
