// The layout rules every screen's labels keep, measured where the software renderer draws them
// (the real fonts measure each line): no two labels of one screen write over each other, every
// label lies inside what it is drawn on (its button, plate or panel, else its screen) and inside
// the window, and no label is cut off (a word wider than its box, or more lines than the box is
// tall). A label's box is where its lines stand, by its alignment (read from the other side when
// the screen stands right to left), clipped to the lists and masks above it. Main thread only.
#pragma once
#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/mainui/ComMarquee.h"

namespace label_rules {

// Screen pixels, origin top-left as the captured picture has it.
struct Box {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 - x0 < 0.5f || y1 - y0 < 0.5f; }
    Box Intersect(const Box& o) const {
        return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    }
    bool Inside(const Box& o, float slack) const {
        return x0 >= o.x0 - slack && y0 >= o.y0 - slack && x1 <= o.x1 + slack && y1 <= o.y1 + slack;
    }
};

inline std::ostream& operator<<(std::ostream& os, const Box& b) {
    return os << "[" << int(b.x0) << "," << int(b.y0) << " - " << int(b.x1) << "," << int(b.y1) << "]";
}

inline std::string PathOf(const engine::GameObject& go) {
    std::string path = go.name();
    for (const engine::GameObject* p = go.parent(); p; p = p->parent()) path = p->name() + "/" + path;
    return path;
}

inline engine::Canvas* RootCanvas(const engine::GameObject& go) {
    engine::Canvas* c = go.GetComponentInParent<engine::Canvas>();
    while (c && !c->isRootCanvas()) c = c->gameObject()->parent()->GetComponentInParent<engine::Canvas>();
    return c;
}

// A rectangle of `rt`'s own plane (x, y, w, h in its units) on the picture.
inline Box OnScreen(const engine::RectTransform& rt, float x, float y, float w, float h, int pictureHeight) {
    engine::Canvas* canvas = RootCanvas(*rt.gameObject());
    Box b{1e9f, 1e9f, -1e9f, -1e9f};
    for (engine::Vec3 local : {engine::Vec3{x, y, 0}, engine::Vec3{x + w, y + h, 0},
                               engine::Vec3{x, y + h, 0}, engine::Vec3{x + w, y, 0}}) {
        const engine::Vec2 s =
            canvas ? canvas->CanvasToScreenPoint(rt.TransformPoint(local)) : engine::Vec2{};
        b.x0 = std::min(b.x0, s.x), b.x1 = std::max(b.x1, s.x);
        b.y0 = std::min(b.y0, pictureHeight - s.y), b.y1 = std::max(b.y1, pictureHeight - s.y);
    }
    return b;
}

inline Box RectOnScreen(const engine::GameObject& go, int pictureHeight) {
    auto* rt = dynamic_cast<const engine::RectTransform*>(go.transform());
    if (!rt) return {};
    const engine::Rect r = rt->rect();
    return OnScreen(*rt, r.x, r.y, r.width, r.height, pictureHeight);
}

// The label's text in lines as the renderer wraps it at spaces for `width`; empty when one word
// alone is wider. Scripts written without spaces (CJK, Thai) break anywhere and keep their lines.
inline std::vector<std::string> Lines(engine::Text& label, float width) {
    const int size = label.drawnFontSize();
    auto measure = [&](const std::string& s) { return label.WidthAt(s, size); };
    std::vector<std::string> lines;
    std::istringstream paragraphs(label.PlainText());
    bool tooWide = false;
    for (std::string paragraph; std::getline(paragraphs, paragraph);) {
        const bool breaksAnywhere = std::any_of(paragraph.begin(), paragraph.end(), [](char c) {
            return static_cast<unsigned char>(c) == 0xE0 || static_cast<unsigned char>(c) >= 0xE3;
        });
        if (breaksAnywhere) {
            // As many lines as the renderer needs to fit the width, each as wide as the box.
            const int n = std::max(1, static_cast<int>(std::ceil(measure(paragraph) / std::max(1.f, width))));
            for (int i = 0; i < n; ++i) lines.push_back(n == 1 ? paragraph : std::string());
            continue;
        }
        std::istringstream words(paragraph);
        std::string line;
        for (std::string word; words >> word;) {
            if (measure(word) > width) tooWide = true;
            if (!line.empty() && measure(line + " " + word) > width) {
                lines.push_back(line);
                line = word;
            } else {
                line = line.empty() ? word : line + " " + word;
            }
        }
        lines.push_back(line);
    }
    if (tooWide) lines.clear();
    return lines;
}

struct Label {
    engine::Text* text = nullptr;
    Box ink;      // where its lines stand, clipped to the masks above it
    Box drawnOn;  // the button, plate or panel it is drawn on (or its screen)
    std::string path;
    engine::GameObject* screen = nullptr;  // the screen (layer) it belongs to
};

// Whether a label's letters show at all: enabled, not faded out by it or a group above it.
inline bool Visible(const engine::Text& t) {
    if (!t.isActiveAndEnabled() || t.PlainText().empty()) return false;
    return t.color.a * engine::CanvasGroup::AlphaAt(t.gameObject()) > 0.05f;
}

// The nearest object above `go` that draws a picture under it (a visible image), else `top`.
inline const engine::GameObject* DrawnOn(const engine::GameObject& go, const engine::GameObject* top) {
    for (const engine::GameObject* p = go.parent(); p && p != top; p = p->parent()) {
        auto* img = p->GetComponent<engine::Image>();
        if (img && img->enabled() && img->color.a > 0.05f) return p;
    }
    return top;
}

// Every visible label under `root` (one screen) with its box; `cutOff` collects the labels whose
// text does not fit their box.
inline std::vector<Label> Measure(engine::GameObject& root, int pictureHeight,
                                  std::vector<std::string>* cutOff) {
    std::vector<Label> out;
    std::vector<engine::GameObject*> stack{&root};
    while (!stack.empty()) {
        engine::GameObject* g = stack.back();
        stack.pop_back();
        if (!g->activeInHierarchy()) continue;
        for (int i = g->transform()->childCount() - 1; i >= 0; --i)
            stack.push_back(g->transform()->GetChild(i)->gameObject());
        auto* text = g->GetComponent<engine::Text>();
        auto* rt = dynamic_cast<engine::RectTransform*>(g->transform());
        if (!text || !rt || !Visible(*text)) continue;
        const engine::Rect r = rt->rect();
        const bool marquee = g->GetComponentInParent<ComMarquee>() != nullptr;
        const std::vector<std::string> lines = Lines(*text, marquee ? 1e9f : r.width + 2);
        const float size = static_cast<float>(text->drawnFontSize());
        const float lineH = size * text->lineSpacing;
        Label l;
        l.text = text;
        l.path = PathOf(*g);
        if (lines.empty() || (!marquee && lines.size() * lineH > r.height + size * 0.25f)) {
            if (cutOff)
                cutOff->push_back(l.path + " \"" + text->PlainText() + "\" needs " +
                                  (lines.empty() ? std::string("a wider box for one word")
                                                 : std::to_string(lines.size()) + " lines in a box " +
                                                       std::to_string(int(r.height)) + " tall"));
            if (lines.empty()) continue;
        }
        // The block of lines by the label's alignment; a mirrored label reads from the other side.
        float width = 0;
        for (const std::string& line : lines)
            width = std::max(width, std::min(text->WidthAt(line, static_cast<int>(size)), r.width));
        const int align = static_cast<int>(text->alignment);
        const int h = rt->mirrored() ? 2 - align % 3 : align % 3, v = align / 3;
        const float blockH = std::min(r.height, lines.size() * lineH);
        const float x = h == 0 ? r.x : h == 1 ? r.x + (r.width - width) / 2 : r.x + r.width - width;
        const float y = v == 0 ? r.y + r.height - blockH : v == 1 ? r.y + (r.height - blockH) / 2 : r.y;
        l.ink = OnScreen(*rt, x, y, width, blockH, pictureHeight);
        for (const engine::GameObject* p = g->parent(); p; p = p->parent())
            if (engine::RectMask2D::Clips(*p)) l.ink = l.ink.Intersect(RectOnScreen(*p, pictureHeight));
        if (l.ink.empty()) continue;  // scrolled out of its list
        l.drawnOn = RectOnScreen(*DrawnOn(*g, &root), pictureHeight);
        for (const engine::GameObject* p = g->parent(); p; p = p->parent())
            if (engine::RectMask2D::Clips(*p))
                l.drawnOn = l.drawnOn.Intersect(RectOnScreen(*p, pictureHeight));
        l.screen = &root;
        out.push_back(l);
    }
    return out;
}

// The rules over one screen (the object at `root`) on a picture of `width` x `height`.
inline void Expect(engine::GameObject& root, int width, int height) {
    std::vector<std::string> cutOff;
    const std::vector<Label> labels = Measure(root, height, &cutOff);
    for (const std::string& c : cutOff) ADD_FAILURE() << "cut off: " << c;
    const Box window{0, 0, static_cast<float>(width), static_cast<float>(height)};
    for (const Label& l : labels) {
        EXPECT_TRUE(l.ink.Inside(window, 1))
            << l.path << " \"" << l.text->PlainText() << "\" stands out of the window at " << l.ink;
        EXPECT_TRUE(l.ink.Inside(l.drawnOn, 2)) << l.path << " \"" << l.text->PlainText() << "\" at " << l.ink
                                                << " spills out of what it is drawn on, at " << l.drawnOn;
    }
    for (size_t i = 0; i < labels.size(); ++i)
        for (size_t j = i + 1; j < labels.size(); ++j) {
            const Box both = labels[i].ink.Intersect(labels[j].ink);
            EXPECT_TRUE(both.x1 - both.x0 <= 1 || both.y1 - both.y0 <= 1)
                << labels[i].path << " \"" << labels[i].text->PlainText() << "\" and " << labels[j].path
                << " \"" << labels[j].text->PlainText() << "\" write over each other at " << both;
        }
}

}  // namespace label_rules
