/*
 * Lays out copies of a cell in a row around a fractional position and turns dragging, wheel
 * notches and calls into movement of that position. ReloadData builds the cells from the data
 * source; after that each movement passes through SetPosition, which clamps and calls Layout to
 * place the cells and tell them where they are. The selection is separate from the position: it
 * changes in Select, once a glide has arrived, a jump is made or the data is reloaded.
 */
#include "engine/ui/Carousel.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Props.h"
#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

ENGINE_COMPONENT_AS(engine::Carousel, Carousel);

namespace engine {

void Carousel::Configure(const Props& p) {
    cellWidth = p.Float("cellWidth", cellWidth);
    spacing = p.Float("spacing", spacing);
    snapDuration = p.Float("snapDuration", snapDuration);
    cellPath_ = p.String("cell");
    cellTemplatePath_ = p.String("cellTemplate");
}

void Carousel::Awake() {
    if (!cellPath_.empty()) {
        prototype_ = Ref<GameObject>(FindChild<GameObject>(cellPath_));
        // The prototype is a child of the carousel itself, so it is hidden to keep it from showing
        // among its copies.
        prototype_->SetActive(false);
    }
    if (!cellTemplatePath_.empty()) {
        cellTemplate_ = Resources::LoadTemplate(cellTemplatePath_);
        if (!cellTemplate_) throw ContentError(Describe() + ": no cell template '" + cellTemplatePath_ + "'");
    }
}

void Carousel::OnDestroy() {
    // The tween's callbacks hold a bare pointer to this carousel, so it must not run on after the
    // carousel is gone.
    if (tween_) tween_->Kill();
}

void Carousel::ReloadData(int selectIndex) {
    for (auto& c : cells_) {
        if (GameObject* g = c.get()) DestroyImmediate(g);
    }
    cells_.clear();
    int n = source_ ? source_->GetNumberOfCells(*this) : 0;
    for (int i = 0; i < n; ++i) {
        GameObject* g = nullptr;
        // A cell template wins over the prototype when both are configured.
        if (cellTemplate_) {
            g = Instantiate(*cellTemplate_, transform());
        } else if (GameObject* proto = prototype_.get()) {
            g = Instantiate(*proto, transform());
            // Copies are made from a hidden object and have to be switched on.
            if (g) g->SetActive(true);
        }
        if (!g) throw ContentError(Describe() + ": the carousel has no cell view to copy");
        cells_.emplace_back(g);
        source_->SetCellView(*this, g, i);
    }
    // No cell has index -1, so the Select below notifies listeners after every reload that has
    // cells, even when the index is the same as before. Without cells the selection stays at -1.
    selected_ = -1;
    position_ = n ? Clamp(static_cast<float>(selectIndex), 0, static_cast<float>(n - 1)) : 0;
    Layout();
    Select(static_cast<int>(std::lround(position_)));
}

GameObject* Carousel::GetCell(int i) const {
    return i >= 0 && i < cellCount() ? cells_[static_cast<size_t>(i)].get() : nullptr;
}

void Carousel::SetPosition(float p) {
    float maxPos = cells_.empty() ? 0 : static_cast<float>(cells_.size() - 1);
    position_ = Clamp(p, 0, maxPos);
    Layout();
}

void Carousel::Layout() {
    float step = cellWidth + spacing;
    for (size_t i = 0; i < cells_.size(); ++i) {
        GameObject* g = cells_[i].get();
        if (!g) continue;
        // At position 2.5, cell 2 is at -0.5 and cell 3 at 0.5; with a step of 300 they sit at x
        // -150 and 150.
        float normalized = static_cast<float>(i) - position_;
        Vec3 lp = g->transform()->localPosition();
        g->transform()->SetLocalPosition({normalized * step, lp.y, lp.z});
        for (auto& c : g->components()) {
            if (auto* cell = dynamic_cast<ICarouselCell*>(c.get())) cell->OnCarouselPosition(normalized);
        }
    }
}

void Carousel::Select(int index) {
    if (index == selected_ || index < 0 || index >= cellCount()) return;
    selected_ = index;
    onSelectedIndexChanged.Invoke(index);
}

void Carousel::ScrollToCell(int index, float duration, Ease ease) {
    if (cells_.empty()) return;
    index = std::clamp(index, 0, cellCount() - 1);
    // Remembered so that OnScroll can count on from the glide's goal instead of the cell being
    // passed.
    selectedTarget_ = index;
    if (tween_) tween_->Kill();
    if (duration <= 0) {
        SetPosition(static_cast<float>(index));
        Select(index);
        return;
    }
    tween_ = DOTo<float>([this] { return position_; }, [this](float v) { SetPosition(v); },
                         static_cast<float>(index), duration);
    // Until the glide completes, selectedIndex still reports the old cell.
    tween_->SetTarget(this)->SetEase(ease)->OnComplete([this, index] { Select(index); });
}

void Carousel::OnBeginDrag(PointerEventData&) {
    if (tween_) tween_->Kill();
}

void Carousel::OnDrag(PointerEventData& data) {
    auto* canvas = gameObject()->GetComponentInParent<Canvas>();
    float k = canvas ? canvas->scaleFactor() : 1;
    float step = cellWidth + spacing;
    // Pixels become design units, then cells: -75 pixels at scale 0.5 are -150 units, which with a
    // step of 300 moves the position by +0.5. The sign is turned because pulling the row left
    // brings up higher cells.
    if (step > 0) SetPosition(position_ - data.delta.x / k / step);
}

void Carousel::OnEndDrag(PointerEventData&) {
    ScrollToCell(static_cast<int>(std::lround(position_)), snapDuration);
}

// Away from the player (or to the left) goes back a cell; a notch while gliding counts from where
// the glide is heading.
void Carousel::OnScroll(PointerEventData& data) {
    const float notches = std::fabs(data.scrollDelta.x) > std::fabs(data.scrollDelta.y) ? data.scrollDelta.x
                                                                                        : -data.scrollDelta.y;
    if (notches == 0) return;
    // Gliding from 1 to 2 and now at 1.3, another notch forward aims for 3; rounding the position
    // would give 2 again.
    const int from = isScrolling() ? selectedTarget_ : static_cast<int>(std::lround(position_));
    ScrollToCell(from + (notches > 0 ? 1 : -1), snapDuration);
}

}  // namespace engine
