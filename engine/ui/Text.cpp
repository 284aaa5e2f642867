/*
 * Cuts tagged text into coloured runs, measures it and picks the size it is drawn at. Measuring
 * works on the text without tags and goes through WidthAt, which asks the installed measurer or
 * falls back to an estimate. With bestFit on, drawnFontSize tries sizes downwards through Fits and
 * remembers the answer, and the preferred sizes build on its result. The measurer is shared by all
 * labels, so replacing it raises a serial number that makes each remembered fit stale.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Props.h"
#include "engine/core/Errors.h"

ENGINE_COMPONENT_AS(engine::Text, Text);

namespace engine {
namespace {

Text::Measurer& MeasurerSlot() {
    static Text::Measurer m;
    return m;
}
// Bumped with every new measurer, so fits worked out with the old one are worked out again.
uint64_t& MeasurerSerial() {
    static uint64_t serial = 1;
    return serial;
}

// Scripts written without spaces between words (CJK, Thai) break anywhere.
bool BreaksAnywhere(const std::string& s) {
    // In UTF-8 the lead byte 0xE0 covers Thai, and 0xE3 upwards covers kana, Chinese characters
    // and Hangul. 0xE1 and 0xE2 are passed over, so a curly quote or a long dash does not make a
    // Latin sentence break anywhere.
    for (unsigned char c : s)
        if (c == 0xE0 || c >= 0xE3) return true;
    return false;
}

size_t CodePoints(const std::string& s) {
    size_t n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so a two-byte "é" counts
    // once.
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// Reads an opening tag at `i` ("<color=...>"); on success sets the colour and the end index.
bool OpenTag(const std::string& s, size_t i, Color& out, size_t& end) {
    static const std::string kOpen = "<color=";
    if (s.compare(i, kOpen.size(), kOpen) != 0) return false;
    size_t close = s.find('>', i);
    if (close == std::string::npos) return false;
    std::string value = s.substr(i + kOpen.size(), close - i - kOpen.size());
    // The length check stops a single quote mark from being taken as both the opening and the
    // closing one.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    if (!Color::TryParseHex(value, out)) return false;
    end = close + 1;
    return true;
}

}  // namespace

void ParseColorTags(const std::string& s, Color base, std::vector<TextRun>& runs) {
    // Kept between calls (and the runs' own strings reused), so a label whose text changes every
    // frame is laid out without allocating once its sizes are known.
    thread_local std::vector<Color> stack;
    thread_local std::string current;
    // The base colour stays at the bottom: a closing tag pops only while something lies above it,
    // so stack.back() is always valid and a stray closing tag is kept as text.
    stack.assign(1, base);
    current.clear();
    size_t n = 0;
    // Ends the current run in the colour on top of the stack, so it must run before a push or pop.
    // Neighbours of equal colour are joined. n counts the runs written by this call; entries
    // beyond it are left from an earlier one and are overwritten.
    auto flush = [&] {
        if (current.empty()) return;
        if (n > 0 && runs[n - 1].color == stack.back()) {
            runs[n - 1].text += current;
        } else if (n < runs.size()) {
            runs[n].text.assign(current);
            runs[n].color = stack.back();
            ++n;
        } else {
            runs.push_back({current, stack.back()});
            ++n;
        }
        current.clear();
    };
    static const std::string kClose = "</color>";
    for (size_t i = 0; i < s.size();) {
        Color c;
        size_t end = 0;
        if (s[i] == '<' && OpenTag(s, i, c, end)) {
            flush();
            stack.push_back(c);
            i = end;
        } else if (s[i] == '<' && stack.size() > 1 && s.compare(i, kClose.size(), kClose) == 0) {
            flush();
            stack.pop_back();
            i += kClose.size();
        } else {
            current += s[i++];
        }
    }
    flush();
    // Drops leftovers when this text has fewer runs than the last; an empty text ends with none.
    runs.resize(n);
}

std::vector<TextRun> ParseColorTags(const std::string& s, Color base) {
    std::vector<TextRun> runs;
    ParseColorTags(s, base, runs);
    return runs;
}

void Text::Runs(std::vector<TextRun>& out) const {
    if (richText) return ParseColorTags(text, color, out);
    // With richText off there is exactly one run, even for an empty text.
    out.resize(1);
    out[0].text.assign(text);
    out[0].color = color;
}

std::vector<TextRun> Text::Runs() const {
    if (!richText) return {{text, color}};
    return ParseColorTags(text, color);
}

void Text::SetText(std::string value) {
    if (value == text) return;
    text = std::move(value);
    SetVerticesDirty();
}

std::string Text::PlainText() const {
    std::string out;
    for (auto& r : Runs()) out += r.text;
    return out;
}

float Text::WidthAt(const std::string& plain, int size) const {
    if (auto& m = MeasurerSlot()) return m(*this, plain, size);
    // Ten characters at size 20 come to 110 units.
    return static_cast<float>(CodePoints(plain)) * static_cast<float>(size) * 0.55f;
}

float Text::preferredWidth() const {
    return WidthAt(PlainText(), drawnFontSize());
}

float Text::preferredHeight() const {
    std::string plain = PlainText();
    size_t lines = 1;
    // Counts only written line breaks; lines that wrapping would add are not included.
    for (char c : plain) lines += c == '\n';
    return static_cast<float>(lines) * static_cast<float>(drawnFontSize()) * lineSpacing;
}

// Lays the text out greedily at this size and compares the height of its lines with the box. It
// tries each paragraph on its own and stops early when a single word is too wide.
bool Text::Fits(const std::string& plain, int size, Vec2 box) const {
    // A little room to spare: the renderer measures glyphs at the size they cover on screen,
    // which rounds a hair differently from this measure.
    const float width = box.x * 0.98f;
    size_t lines = 0;
    std::istringstream paragraphs(plain);
    for (std::string paragraph; std::getline(paragraphs, paragraph);) {
        if (BreaksAnywhere(paragraph)) {
            // No spaces are needed here, so the line count is width over width, rounded up: 250
            // units in a usable 98 take 3 lines. The inner max avoids dividing by zero in an empty
            // box.
            lines += static_cast<size_t>(
                std::max(1.f, std::ceil(WidthAt(paragraph, size) / std::max(1.f, width))));
            continue;
        }
        ++lines;
        std::istringstream words(paragraph);
        std::string line;
        for (std::string word; words >> word;) {
            // A word cannot be split, so one wider than the line rules out this size whatever the
            // height.
            if (WidthAt(word, size) > width) return false;
            if (!line.empty() && WidthAt(line + " " + word, size) > width) {
                ++lines;
                line = word;
            } else {
                line = line.empty() ? word : line + " " + word;
            }
        }
    }
    // Allows a quarter of the font size over the box: two lines at size 20 with spacing 1 need 40
    // and still pass in a height of 35.
    return static_cast<float>(std::max<size_t>(lines, 1)) * static_cast<float>(size) * lineSpacing <=
           box.y + static_cast<float>(size) * 0.25f;
}

int Text::drawnFontSize() const {
    if (!bestFit || fontSize <= minFontSize) return fontSize;
    auto* rt = rectTransform();
    if (!rt) return fontSize;
    const Vec2 box = rt->size();
    // A new label's stored serial is 0 while the shared one starts at 1, so its first call always
    // works out the fit.
    if (fit_.text == text && fit_.box == box && fit_.fontSize == fontSize &&
        fit_.measurer == MeasurerSerial())
        return fit_.drawn;
    const std::string plain = PlainText();
    // Going down from fontSize makes the first fit the largest. At minFontSize the search ends
    // even if the text still does not fit.
    int size = fontSize;
    while (size > minFontSize && !Fits(plain, size, box)) --size;
    fit_ = {text, box, fontSize, size, MeasurerSerial()};
    return size;
}

void Text::SetMeasurer(Measurer measurer) {
    MeasurerSlot() = std::move(measurer);
    ++MeasurerSerial();
}

static TextAnchor ParseAnchor(const std::string& s, const Props& p) {
    static const char* names[] = {"UpperLeft",   "UpperCenter", "UpperRight",  "MiddleLeft", "MiddleCenter",
                                  "MiddleRight", "LowerLeft",   "LowerCenter", "LowerRight"};
    // The names stand in the order of TextAnchor, because the index is cast straight to it:
    // "MiddleLeft" is found at 3. Keep both in step.
    for (int i = 0; i < 9; ++i) {
        if (s == names[i]) return static_cast<TextAnchor>(i);
    }
    throw ContentError(p.context() + ": unknown alignment '" + s + "'");
}

void Text::Configure(const Props& p) {
    Graphic::Configure(p);
    text = p.String("text", text);
    fontSize = p.Int("fontSize", fontSize);
    font = p.String("font", font);
    richText = p.Bool("richText", richText);
    lineSpacing = p.Float("lineSpacing", lineSpacing);
    bestFit = p.Bool("bestFit", bestFit);
    minFontSize = p.Int("minFontSize", minFontSize);
    // Read only when present, since ParseAnchor throws on a name it does not know; otherwise the
    // current alignment stays.
    if (p.Has("alignment")) alignment = ParseAnchor(p.String("alignment"), p);
}

}  // namespace engine
