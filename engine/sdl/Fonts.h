// Text for the SDL renderer: a chain of fonts tried glyph by glyph (Latin and Cyrillic first, then
// Arabic presentation forms, Thai, and one CJK face for Chinese, Japanese and Korean), opened per
// pixel size from bytes read once, and a cache of rendered glyph textures. Internal to engine/sdl
// (it speaks SDL types); owned by the frontend's renderer. Main thread only.
#pragma once
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine::sdl {

struct Glyph {
    SDL_Texture* texture = nullptr;  // white on transparent; null for blanks
    int width = 0, height = 0;       // of the texture, pixels
    int offsetX = 0;                 // texture's left edge relative to the pen
    int offsetY = 0;                 // texture's top edge relative to the line's baseline (negative: above)
    int advance = 0;
};

struct FontMetrics {
    int ascent = 0, descent = 0, lineSkip = 0;
};

class Fonts {
public:
    explicit Fonts(SDL_Renderer* renderer);
    ~Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    // Sizes are quantised so a label being scaled by a tween does not open a font every frame;
    // callers scale the glyphs by requested / Quantise(requested).
    static int Quantise(float pixelSize);

    // `preferred` is a font the label names (a resource file), tried before the chain.
    const Glyph& GetGlyph(char32_t codePoint, int pixelSize, const std::string& preferred = {});
    FontMetrics Metrics(int pixelSize, const std::string& preferred = {});
    // Width of one line in pixels at `pixelSize`, no drawing.
    int MeasureLine(std::u32string_view line, int pixelSize, const std::string& preferred = {});

    int64_t lookups() const { return lookups_; }
    int64_t hits() const { return hits_; }
    int faceCount() const { return static_cast<int>(faces_.size()); }

private:
    struct Face {
        std::string file;
        std::shared_ptr<std::vector<uint8_t>> bytes;
        std::map<int, TTF_Font*> bySize;
    };
    TTF_Font* Open(Face& face, int pixelSize);
    Face* FaceFor(const std::string& file);
    // The first face that has the glyph, preferred face first; the first face when none has it.
    TTF_Font* FontFor(char32_t codePoint, int pixelSize, const std::string& preferred, int& faceIndex);

    SDL_Renderer* renderer_;
    std::vector<std::unique_ptr<Face>> faces_;                         // the fallback chain
    std::map<std::string, std::unique_ptr<Face>, std::less<>> named_;  // fonts labels name
    std::map<std::string, int, std::less<>> sourceIds_;                // a named font's part of the glyph key
    std::unordered_map<uint64_t, Glyph> glyphs_;
    int64_t lookups_ = 0, hits_ = 0;
    bool ttfStarted_ = false;
};

// Calls `f` with each code point of UTF-8 text, without building a string (a frame's labels are
// walked this way); a byte that starts no well-formed character becomes one U+FFFD.
template <class F>
void ForEachCodePoint(std::string_view s, F f) {
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + static_cast<size_t>(len) > s.size()) {
            f(char32_t{0xFFFD});
            ++i;
            continue;
        }
        char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            const auto cb = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((cb & 0xC0) != 0x80) ok = false;
            c = (c << 6) | (cb & 0x3F);
        }
        f(ok ? c : char32_t{0xFFFD});
        i += ok ? static_cast<size_t>(len) : 1;
    }
}
// UTF-8 to code points, as ForEachCodePoint reads them.
std::u32string DecodeUtf8(std::string_view text);
// True for Arabic letters and their presentation forms: such lines arrive already in visual order.
bool IsRightToLeft(char32_t c);

}  // namespace engine::sdl
