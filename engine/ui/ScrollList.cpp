/*
 * Shows a long run of data through a few cell objects. ReloadData asks the source for every size
 * and stores each cell's start offset; from then on the scroll position alone decides which
 * indices are visible. Relayout hides cells that left that range and pools them, then places the
 * visible ones, taking new views from the pool before copying the prototype or template. Drag,
 * wheel and jumps all go through SetScrollPosition, which clamps. Changed data stays unseen until
 * ReloadData, since the offsets are read from the source nowhere else.
 */
#include "engine/ui/ScrollList.h"

#include <algorithm>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Props.h"
#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

ENGINE_COMPONENT_AS(engine::ScrollList, ScrollList);

namespace engine {

void ScrollList::Configure(const Props& p) {
    vertical = p.Bool("vertical", vertical);
    spacing = p.Float("spacing", spacing);
    wheelStep = p.Float("wheelStep", wheelStep);
    cellPath_ = p.String("cell");
    cellTemplatePath_ = p.String("cellTemplate");
    contentPath_ = p.String("content");
}

void ScrollList::Awake() {
    // With no content path the cells become direct children of the list, and Place can skip its
    // change of space.
    content_ = contentPath_.empty() ? transform() : FindChild<Transform>(contentPath_);
    if (!cellPath_.empty()) {
        prototype_ = Ref<GameObject>(FindChild<GameObject>(cellPath_));
        prototype_->SetActive(false);
    }
    if (!cellTemplatePath_.empty()) {
        cellTemplate_ = Resources::LoadTemplate(cellTemplatePath_);
        if (!cellTemplate_) throw ContentError(Describe() + ": no cell template '" + cellTemplatePath_ + "'");
    }
}

float ScrollList::ViewSize() const {
    auto* rt = dynamic_cast<RectTransform*>(transform());
    if (!rt) return 0;
    Rect r = rt->rect();
    return vertical ? r.height : r.width;
}

float ScrollList::scrollSize() const {
    // Content shorter than the view gives 0, so every clamp then holds the list at its start.
    return std::max(0.f, total_ - ViewSize());
}

void ScrollList::ReloadData(float factor) {
    offsets_.clear();
    sizes_.clear();
    total_ = 0;
    int n = source_ ? source_->GetNumberOfCells(*this) : 0;
    for (int i = 0; i < n; ++i) {
        float s = source_->GetCellViewSize(*this, i);
        offsets_.push_back(total_);
        sizes_.push_back(s);
        // Spacing goes between cells, not after the last: three cells of 100 with spacing 10 start
        // at 0, 110 and 220, and the total is 320.
        total_ += s + (i + 1 < n ? spacing : 0);
    }
    // Views go back to the pool hidden, since the indices they showed may no longer exist. Ones
    // destroyed elsewhere are dropped.
    for (auto& c : active_) {
        if (GameObject* v = c.view.get()) {
            v->SetActive(false);
            pool_.push_back(c.view);
        }
    }
    active_.clear();
    // Needs the new total: 320 of content in a view of 200 can scroll 120, so a factor of 0.5
    // starts at 60.
    scroll_ = Clamp01(factor) * scrollSize();
    Relayout(true);
}

void ScrollList::SetScrollPosition(float position) {
    float clamped = Clamp(position, 0, scrollSize());
    // Pushing on against either end changes nothing, so no layout is done.
    if (clamped == scroll_) return;
    scroll_ = clamped;
    Relayout(false);
}

void ScrollList::JumpToDataIndex(int i) {
    if (i < 0 || i >= numberOfCells()) return;
    SetScrollPosition(offsets_[static_cast<size_t>(i)]);
}

int ScrollList::StartDataIndex() const {
    if (offsets_.empty()) return -1;
    // The first cell whose far edge lies below the top of the view.
    auto it = std::upper_bound(offsets_.begin(), offsets_.end(), scroll_);
    // The search finds the first cell starting past scroll_, and the one before it is the
    // candidate. With cells of 100 at 0, 110 and 220 and scroll_ at 105, that is cell 0, which
    // ends at 100, inside the gap; the loop below moves on to cell 1.
    int i = static_cast<int>(it - offsets_.begin()) - 1;
    i = std::max(i, 0);
    while (i < numberOfCells() && offsets_[static_cast<size_t>(i)] + sizes_[static_cast<size_t>(i)] < scroll_)
        ++i;
    return std::min(i, numberOfCells() - 1);
}

int ScrollList::EndDataIndex() const {
    if (offsets_.empty()) return -1;
    float end = scroll_ + ViewSize();
    auto it = std::lower_bound(offsets_.begin(), offsets_.end(), end);
    // A cell starting exactly at the view's end is left out: with starts 0, 110 and 220, an end of
    // 220 gives 1 and an end of 221 gives 2.
    return std::max(0, static_cast<int>(it - offsets_.begin()) - 1);
}

GameObject* ScrollList::TakeCell() {
    // Pooled views may have been destroyed in the meantime; those are discarded until a live one
    // turns up.
    while (!pool_.empty()) {
        Ref<GameObject> r = pool_.back();
        pool_.pop_back();
        if (GameObject* g = r.get()) {
            g->SetActive(true);
            return g;
        }
    }
    GameObject* g = nullptr;
    if (cellTemplate_) {
        g = Instantiate(*cellTemplate_, content_);
    } else if (GameObject* proto = prototype_.get()) {
        g = Instantiate(*proto, content_);
        // The prototype was hidden in Awake, so its copy has to be switched on.
        if (g) g->SetActive(true);
    }
    if (!g) throw ContentError(Describe() + ": the list has no cell view to copy");
    return g;
}

// Centres the cell's rectangle on its slot whatever the cell's pivot is, by subtracting the
// rectangle's own centre. In a vertical view from -100 to 100, a cell of size 50 starting at the
// top has its centre at 75. The cell's size is not changed to match the one the source reported.
void ScrollList::Place(GameObject* cell, int index) {
    auto* rt = dynamic_cast<RectTransform*>(cell->transform());
    auto* self = dynamic_cast<RectTransform*>(transform());
    if (!rt || !self) return;
    Rect view = self->rect();
    Rect r = rt->rect();
    float start = offsets_[static_cast<size_t>(index)] - scroll_;
    float size = sizes_[static_cast<size_t>(index)];
    Vec3 lp = rt->localPosition();
    if (vertical) {
        float centre = view.y + view.height - start - size / 2;
        lp.y = centre - (r.y + r.height / 2);
        lp.x = view.x + view.width / 2 - (r.x + r.width / 2);
    } else {
        float centre = view.x + start + size / 2;
        lp.x = centre - (r.x + r.width / 2);
        lp.y = view.y + view.height / 2 - (r.y + r.height / 2);
    }
    // Cells live under the content object; convert from the list's space if it is not the list.
    if (content_ != transform()) lp = content_->InverseTransformPoint(transform()->TransformPoint(lp));
    rt->SetLocalPosition(lp);
}

void ScrollList::LateUpdate() {
    auto* rt = dynamic_cast<RectTransform*>(transform());
    if (!rt || rt->size() == laidOutFor_ || offsets_.empty()) return;
    // A larger view leaves less to scroll: with 320 of content, growing from 200 to 300 lowers the
    // limit from 120 to 20, so an old position of 60 must come back to 20 before the layout.
    scroll_ = Clamp(scroll_, 0, scrollSize());
    Relayout(false);
}

void ScrollList::Relayout(bool refill) {
    if (auto* rt = dynamic_cast<RectTransform*>(transform())) laidOutFor_ = rt->size();
    int first = StartDataIndex(), last = EndDataIndex();
    std::vector<Cell> keep;
    for (auto& c : active_) {
        GameObject* v = c.view.get();
        if (!v) continue;
        // Cells still in range keep their view and index, so scrolling does not fill them again.
        if (c.index >= first && c.index <= last && first >= 0) {
            keep.push_back(c);
        } else {
            v->SetActive(false);
            pool_.push_back(c.view);
        }
    }
    active_ = std::move(keep);
    if (first < 0) return;
    for (int i = first; i <= last; ++i) {
        auto it = std::find_if(active_.begin(), active_.end(), [i](const Cell& c) { return c.index == i; });
        if (it != active_.end()) {
            Place(it->view.get(), i);
            if (refill && source_) source_->SetCellView(*this, it->view.get(), i);
            continue;
        }
        GameObject* g = TakeCell();
        // Recorded before it is filled, so the source can already find this view with
        // GetCellViewAtDataIndex. New cells go at the end, so active_ is not sorted by index.
        active_.push_back({Ref<GameObject>(g), i});
        Place(g, i);
        if (source_) source_->SetCellView(*this, g, i);
    }
}

void ScrollList::RefreshActiveCellViews() {
    if (!source_) return;
    // The source may scroll or reload the list while filling a cell, which would change active_
    // under the loop.
    auto copy = active_;
    for (auto& c : copy) {
        if (GameObject* v = c.view.get()) source_->SetCellView(*this, v, c.index);
    }
}

GameObject* ScrollList::GetCellViewAtDataIndex(int i) const {
    for (auto& c : active_) {
        if (c.index == i) return c.view.get();
    }
    return nullptr;
}

void ScrollList::OnBeginDrag(PointerEventData&) {}

void ScrollList::OnDrag(PointerEventData& data) {
    auto* canvas = gameObject()->GetComponentInParent<Canvas>();
    // Pointer movement is divided by the canvas scale to get UI units: at a scale of 2, a drag of
    // 30 scrolls by 15.
    float k = canvas ? canvas->scaleFactor() : 1;
    // Dragging up shows what is further down the list.
    SetScrollPosition(scroll_ + (vertical ? data.delta.y : -data.delta.x) / k);
}

void ScrollList::OnEndDrag(PointerEventData&) {}

// A notch away from the player shows what is further up, as a drag down would.
void ScrollList::OnScroll(PointerEventData& data) {
    const float notches = vertical ? data.scrollDelta.y : -data.scrollDelta.x;
    SetScrollPosition(scroll_ - notches * wheelStep);
}

}  // namespace engine
