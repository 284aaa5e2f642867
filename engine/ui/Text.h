// A label on a canvas. `text` may carry colour tags, <color="#FFEF1A">gold</color> or
// <color=#FFEF1A>...</color>, which colour a run of it; the rest takes `color`. The renderer draws
// the runs; tests read `text` itself. Preferred width (the marquee needs it) comes from the
// installed measurer: the desktop frontend installs its font metrics, headless runs estimate.
// A label marked "bestFit" shrinks, down to "minFontSize", until its text fits its rectangle: room
// for a longer word in another language without giving every language a smaller size.
// Owned by its GameObject. Main thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/ui/Graphic.h"

namespace engine {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

struct TextRun {
    std::string text;
    Color color;
};

class Text : public Graphic {
public:
    std::string text;
    int fontSize = 32;
    std::string font;  // resource path of the font; "" is the default font
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool richText = true;
    float lineSpacing = 1;
    bool bestFit = false;
    int minFontSize = 20;

    // Changes the text and, when it really changed, queues the label for a mesh rebuild so
    // whoever follows its geometry (a marquee) hears of it. Writing `text` directly stays silent.
    void SetText(std::string value);

    // The text cut into runs of one colour, tags removed (tags kept as text when richText is off).
    std::vector<TextRun> Runs() const;
    // The same into `out`, reusing what it holds.
    void Runs(std::vector<TextRun>& out) const;
    // The text without its tags.
    std::string PlainText() const;
    // The size it is drawn at: fontSize, or with bestFit the largest size down to minFontSize at
    // which the text, wrapped at its spaces (anywhere in scripts without them), fits its
    // rectangle.
    int drawnFontSize() const;
    // The width the whole text needs on one line at the drawn size, in UI units.
    float preferredWidth() const;
    float preferredHeight() const;
    // The width `plain` needs on one line at `size`, in UI units.
    float WidthAt(const std::string& plain, int size) const;

    using Measurer = std::function<float(const Text&, const std::string& plain, int size)>;
    // Null restores the estimate (0.55 em per character).
    static void SetMeasurer(Measurer measurer);

protected:
    void Configure(const Props& props) override;

private:
    bool Fits(const std::string& plain, int size, Vec2 box) const;
    // The last fit worked out, for the text, box and size it was worked out for.
    struct Fit {
        std::string text;
        Vec2 box{-1, -1};
        int fontSize = 0, drawn = 0;
        uint64_t measurer = 0;
    };
    mutable Fit fit_;
};

// Splits colour-tagged text into runs; unknown or broken tags stay as text.
std::vector<TextRun> ParseColorTags(const std::string& text, Color base);
// The same into `runs`, reusing what it holds (a label laid out again every frame).
void ParseColorTags(const std::string& text, Color base, std::vector<TextRun>& runs);

}  // namespace engine
