// A snapping horizontal list (the skin picker): cells side by side, one of them selected at the
// centre. Dragging moves it, letting go snaps to the nearest cell; ScrollToCell glides to a cell
// over a time with an ease; a notch of the mouse wheel moves one cell. Every cell component
// implementing ICarouselCell is told its normalised position whenever it moves (0 at the centre, -1
// one cell to the left, +1 one to the right), so cells can scale or fade themselves. Owned by its
// GameObject; the data source is not owned. Main thread only.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Tween.h"
#include "engine/core/Component.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UIEvent.h"

namespace engine {

class Carousel;
class Template;

class ICarouselDataSource {
public:
    virtual ~ICarouselDataSource() = default;
    virtual int GetNumberOfCells(Carousel& carousel) = 0;
    virtual void SetCellView(Carousel& carousel, GameObject* cell, int dataIndex) = 0;
};

class ICarouselCell {
public:
    virtual ~ICarouselCell() = default;
    virtual void OnCarouselPosition(float normalizedPosition) = 0;
};

class Carousel : public Component,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler,
                 public IScrollHandler {
public:
    float cellWidth = 300;
    float spacing = 0;
    float snapDuration = 0.25f;
    UIEvent<int> onSelectedIndexChanged;

    void SetDataSource(ICarouselDataSource* source) { source_ = source; }
    void ReloadData(int selectIndex = 0);
    int selectedIndex() const { return selected_; }
    int cellCount() const { return static_cast<int>(cells_.size()); }
    GameObject* GetCell(int index) const;
    // The list's position in cells: 2.5 is half-way between cell 2 and cell 3.
    float position() const { return position_; }
    void SetPosition(float position);
    void ScrollToCell(int index, float duration, Ease ease = Ease::OutCubic);
    bool isScrolling() const { return tween_ && tween_->IsPlaying(); }

    void OnBeginDrag(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnEndDrag(PointerEventData& data) override;
    void OnScroll(PointerEventData& data) override;

protected:
    void Configure(const Props& props) override;
    void Awake() override;
    void OnDestroy() override;

private:
    void Layout();
    void Select(int index);
    ICarouselDataSource* source_ = nullptr;
    std::string cellPath_, cellTemplatePath_;
    Ref<GameObject> prototype_;
    std::shared_ptr<const Template> cellTemplate_;
    std::vector<Ref<GameObject>> cells_;
    float position_ = 0;
    int selected_ = 0;
    int selectedTarget_ = 0;  // where a wheel-started glide is heading
    TweenPtr tween_;
};

}  // namespace engine
