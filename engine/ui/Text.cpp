/*
 * Splits a string with colour tags into runs of one colour each and estimates its size for layout.
 * Runs is the common source: PlainText joins its pieces, so tags that were understood add nothing
 * to the width or height. Width comes from a measurer shared by every Text when one is set,
 * otherwise from a count of characters.
 */
#include "engine/ui/Text.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Props.h"
#include "engine/core/Errors.h"

ENGINE_COMPONENT_AS(engine::Text, Text);

namespace engine {
namespace {

Text::Measurer& MeasurerSlot() {
    // Built on first use, so a measurer can be set even during another file's static
    // initialisation.
    static Text::Measurer m;
    return m;
}

size_t CodePoints(const std::string& s) {
    size_t n = 0;
    // UTF-8 continuation bytes look like 10xxxxxx and are skipped, so a two-byte character such as
    // C3 A9 counts once.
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
    // Quotes are removed only as a matching pair; the length test keeps a lone quote from counting
    // as both ends.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    // A value that is not a colour fails the tag, and the caller then keeps it as ordinary text.
    if (!Color::TryParseHex(value, out)) return false;
    end = close + 1;
    return true;
}

}  // namespace

std::vector<TextRun> ParseColorTags(const std::string& s, Color base) {
    std::vector<TextRun> runs;
    // The top is the colour in force. The base colour at the bottom is never popped, since a
    // closing tag counts only when more than one entry is left.
    std::vector<Color> stack{base};
    std::string current;
    auto flush = [&] {
        if (current.empty()) return;
        // Joins neighbours of equal colour, so redundant tags do not split a run.
        if (!runs.empty() && runs.back().color == stack.back()) {
            runs.back().text += current;
        } else {
            runs.push_back({current, stack.back()});
        }
        current.clear();
    };
    static const std::string kClose = "</color>";
    for (size_t i = 0; i < s.size();) {
        Color c;
        size_t end = 0;
        if (s[i] == '<' && OpenTag(s, i, c, end)) {
            // Text gathered so far belongs to the old colour, so it is flushed before the stack
            // changes.
            flush();
            stack.push_back(c);
            i = end;
        } else if (s[i] == '<' && stack.size() > 1 && s.compare(i, kClose.size(), kClose) == 0) {
            flush();
            stack.pop_back();
            i += kClose.size();
        } else {
            // Also takes stray closing tags and malformed opening ones, which show as typed.
            current += s[i++];
        }
    }
    flush();
    return runs;
}

std::vector<TextRun> Text::Runs() const {
    // Plain mode returns one run even for empty text, while the parser returns none.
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

float Text::preferredWidth() const {
    std::string plain = PlainText();
    if (auto& m = MeasurerSlot()) return m(*this, plain);
    // Ten characters at size 20 come to 10 * 20 * 0.55 = 110.
    return static_cast<float>(CodePoints(plain)) * fontSize * 0.55f;
}

float Text::preferredHeight() const {
    std::string plain = PlainText();
    // Starts at one, so empty text is still a line high; two newlines at size 20 and spacing 1.2
    // give 3 * 20 * 1.2 = 72.
    size_t lines = 1;
    for (char c : plain) lines += c == '\n';
    return static_cast<float>(lines) * fontSize * lineSpacing;
}

void Text::SetMeasurer(Measurer measurer) {
    // An empty measurer brings the estimate back.
    MeasurerSlot() = std::move(measurer);
}

static TextAnchor ParseAnchor(const std::string& s, const Props& p) {
    static const char* names[] = {"UpperLeft",   "UpperCenter", "UpperRight",  "MiddleLeft", "MiddleCenter",
                                  "MiddleRight", "LowerLeft",   "LowerCenter", "LowerRight"};
    for (int i = 0; i < 9; ++i) {
        if (s == names[i]) return static_cast<TextAnchor>(i);
    }
    // A wrong name stops loading with the template's context instead of falling back to a default.
    throw ContentError(p.context() + ": unknown alignment '" + s + "'");
}

void Text::Configure(const Props& p) {
    Graphic::Configure(p);
    text = p.String("text", text);
    fontSize = p.Int("fontSize", fontSize);
    font = p.String("font", font);
    richText = p.Bool("richText", richText);
    lineSpacing = p.Float("lineSpacing", lineSpacing);
    if (p.Has("alignment")) alignment = ParseAnchor(p.String("alignment"), p);
}

}  // namespace engine
