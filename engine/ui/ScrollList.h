// A recycling list view: a data source says how many cells there are, how tall (or wide) each is
// and fills a cell view for a data index; the list keeps only the cells that are visible (plus none
// spare), handing a cell that scrolls out to the next index that scrolls in. Drag scrolls it, and
// so does the mouse wheel (`wheelStep` UI units a notch). ReloadData starts over (scrolled to the
// top by default); RefreshActiveCellViews re-fills the visible cells in place. Cell views are
// copies of the child named by "cell" (hidden as a prototype) or of the template at "cellTemplate".
// Owned by its GameObject; the data source is not owned and must outlive its use (screens pass
// themselves). Main thread only.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/EventSystem.h"

namespace engine {

class ScrollList;
class Template;

class IScrollListDataSource {
public:
    virtual ~IScrollListDataSource() = default;
    virtual int GetNumberOfCells(ScrollList& list) = 0;
    virtual float GetCellViewSize(ScrollList& list, int dataIndex) = 0;
    virtual void SetCellView(ScrollList& list, GameObject* cell, int dataIndex) = 0;
};

class ScrollList : public Component,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
public:
    bool vertical = true;
    float spacing = 0;
    float wheelStep = 120;

    void SetDataSource(IScrollListDataSource* source) { source_ = source; }
    // Rebuilds from the data source, scrolled to `scrollPositionFactor` (0 top, 1 bottom).
    void ReloadData(float scrollPositionFactor = 0);
    void RefreshActiveCellViews();
    void JumpToDataIndex(int dataIndex);

    float scrollPosition() const { return scroll_; }
    void SetScrollPosition(float position);
    float scrollSize() const;  // how far it can scroll
    int numberOfCells() const { return static_cast<int>(offsets_.size()); }
    int createdCellCount() const { return static_cast<int>(active_.size() + pool_.size()); }
    int activeCellCount() const { return static_cast<int>(active_.size()); }
    // The visible cell showing `dataIndex`, or null.
    GameObject* GetCellViewAtDataIndex(int dataIndex) const;
    int StartDataIndex() const;
    int EndDataIndex() const;

    void OnBeginDrag(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnEndDrag(PointerEventData& data) override;
    void OnScroll(PointerEventData& data) override;

protected:
    void Configure(const Props& props) override;
    void Awake() override;
    // A window resized under the list changes its view: the cells are placed again for it, and
    // as many more are shown as now fit.
    void LateUpdate() override;

private:
    struct Cell {
        Ref<GameObject> view;
        int index;
    };
    float ViewSize() const;
    void Relayout(bool refill);
    GameObject* TakeCell();
    void Place(GameObject* cell, int index);

    IScrollListDataSource* source_ = nullptr;
    std::string cellPath_, cellTemplatePath_, contentPath_;
    Ref<GameObject> prototype_;
    std::shared_ptr<const Template> cellTemplate_;
    Transform* content_ = nullptr;
    std::vector<float> offsets_, sizes_;
    float total_ = 0;
    float scroll_ = 0;
    Vec2 laidOutFor_{-1, -1};  // the view's size at the last layout
    std::vector<Cell> active_;
    std::vector<Ref<GameObject>> pool_;
};

}  // namespace engine
