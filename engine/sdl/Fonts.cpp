/*
 * Turns characters into cached white textures and supplies the measurements needed to lay them
 * out. The constructor reads the fallback fonts into memory; a glyph request that misses the cache
 * picks a font that has the character, opens it at the wanted size, renders it and keeps the
 * result until destruction. Measuring takes the same path, so it fills the cache that drawing
 * uses. The SDL renderer must outlive this object, because the destructor destroys textures made
 * with it.
 */
#include "engine/sdl/Fonts.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/assets/Resources.h"
#include "engine/core/Log.h"

namespace engine::sdl {
namespace {

// Each slot of the chain takes the first file present: Debian's packages put them here, and a
// machine without one of them still gets the others.
const std::vector<std::vector<const char*>>& ChainCandidates() {
    // Order matters: FontFor takes the first face that has a character, so a later font only
    // supplies what the earlier ones lack.
    static const std::vector<std::vector<const char*>> chain = {
        {"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
         "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
        {"/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf",
         "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf"},
        {"/usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf",
         "/usr/share/fonts/truetype/tlwg/Garuda.ttf", "/usr/share/fonts/truetype/tlwg/Loma.ttf"},
        {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",
         "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"},
    };
    return chain;
}

// An unreadable file and an empty one both give null, so callers need a single test.
std::shared_ptr<std::vector<uint8_t>> ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return nullptr;
    auto bytes = std::make_shared<std::vector<uint8_t>>((std::istreambuf_iterator<char>(in)),
                                                        std::istreambuf_iterator<char>());
    return bytes->empty() ? nullptr : bytes;
}

uint64_t GlyphKey(int source, int pixelSize, char32_t c) {
    // A decoded character needs at most 21 bits and stays below bit 24; the size has bits 24 to
    // 39, the source those above. Source 1, size 20 and 'A' give 0x10014000041. A size beyond 16
    // bits would run into the source.
    return (static_cast<uint64_t>(source) << 40) | (static_cast<uint64_t>(pixelSize) << 24) | c;
}

}  // namespace

std::u32string DecodeUtf8(std::string_view s) {
    std::u32string out;
    // Each code point uses up at least one byte, so the byte count is always room enough.
    out.reserve(s.size());
    ForEachCodePoint(s, [&](char32_t c) { out.push_back(c); });
    return out;
}

bool IsRightToLeft(char32_t c) {
    // The first two ranges take in Hebrew as well as Arabic.
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

Fonts::Fonts(SDL_Renderer* renderer) : renderer_(renderer) {
    // SDL_ttf counts its users, so two frontends (a test and the app) each start and stop it.
    if (TTF_Init() != 0) {
        Log::Error(std::string("fonts: SDL_ttf failed to start: ") + TTF_GetError());
        return;
    }
    ttfStarted_ = true;
    for (const auto& slot : ChainCandidates()) {
        for (const char* file : slot) {
            // The first readable file settles the slot, even when it is a duplicate. Whether
            // SDL_ttf can use the bytes only shows in Open.
            if (auto bytes = ReadAll(file)) {
                // One file may fill two slots (DejaVu); a second copy would only slow the fallback.
                bool dup =
                    std::any_of(faces_.begin(), faces_.end(), [&](auto& f) { return f->file == file; });
                if (!dup) faces_.push_back(std::make_unique<Face>(Face{file, std::move(bytes), {}}));
                break;
            }
        }
    }
    if (faces_.empty()) Log::Error("fonts: no font found; install fonts-noto-core and fonts-dejavu-core");
}

Fonts::~Fonts() {
    for (auto& [key, g] : glyphs_)
        if (g.texture) SDL_DestroyTexture(g.texture);
    // Fonts must be closed before TTF_Quit, and while the bytes they read from still exist; the
    // faces holding those bytes go after this body.
    auto closeAll = [](Face& f) {
        for (auto& [size, font] : f.bySize) TTF_CloseFont(font);
    };
    for (auto& f : faces_) closeAll(*f);
    // A name whose file was not found is kept as a null entry.
    for (auto& [name, f] : named_)
        if (f) closeAll(*f);
    if (ttfStarted_) TTF_Quit();
}

int Fonts::Quantise(float pixelSize) {
    int px = static_cast<int>(std::lround(pixelSize));
    px = std::clamp(px, 4, 400);
    // Above 40, sizes go to the nearest multiple of four, halves upward: 41 becomes 40, 42 becomes
    // 44. The limit of 400 is itself a multiple, so rounding cannot pass it.
    return px <= 40 ? px : (px + 2) / 4 * 4;
}

TTF_Font* Fonts::Open(Face& face, int pixelSize) {
    if (auto it = face.bySize.find(pixelSize); it != face.bySize.end()) return it->second;
    // The stream does not copy the bytes, and SDL_ttf goes on reading from them while the font is
    // open, so the face must keep them unchanged. The 1 in the next call hands the stream to
    // SDL_ttf to free.
    SDL_RWops* rw = SDL_RWFromConstMem(face.bytes->data(), static_cast<int>(face.bytes->size()));
    TTF_Font* font = rw ? TTF_OpenFontRW(rw, 1, pixelSize) : nullptr;
    if (!font) Log::Warning("fonts: cannot open " + face.file + ": " + TTF_GetError());
    // A failure is stored as null too, so it is warned about once per size and not tried again.
    face.bySize[pixelSize] = font;
    return font;
}

// A label may name a font by resource path ("Fonts/Title"); it is looked up once.
Fonts::Face* Fonts::FaceFor(const std::string& name) {
    if (name.empty()) return nullptr;
    auto it = named_.find(name);
    if (it == named_.end()) {
        std::unique_ptr<Face> face;
        if (auto file = Resources::Find(name, {".ttf", ".otf", ".ttc"})) {
            if (auto bytes = ReadAll(*file))
                face = std::make_unique<Face>(Face{file->string(), std::move(bytes), {}});
        }
        if (!face) Log::Warning("fonts: no font file for \"" + name + "\"; using the default fonts");
        // Storing the null face keeps a missing font from being searched for, and warned about,
        // with every glyph.
        it = named_.emplace(name, std::move(face)).first;
    }
    return it->second.get();
}

TTF_Font* Fonts::FontFor(char32_t c, int pixelSize, const std::string& preferred, int& faceIndex) {
    if (Face* p = FaceFor(preferred)) {
        TTF_Font* f = Open(*p, pixelSize);
        if (f && TTF_GlyphIsProvided32(f, static_cast<Uint32>(c))) {
            faceIndex = -1;
            return f;
        }
    }
    for (size_t i = 0; i < faces_.size(); ++i) {
        TTF_Font* f = Open(*faces_[i], pixelSize);
        if (f && TTF_GlyphIsProvided32(f, static_cast<Uint32>(c))) {
            faceIndex = static_cast<int>(i);
            return f;
        }
    }
    // No font has the character: the first face still gets it and draws its own missing-glyph
    // shape. With an empty chain the result is null.
    faceIndex = 0;
    return faces_.empty() ? nullptr : Open(*faces_[0], pixelSize);
}

const Glyph& Fonts::GetGlyph(char32_t c, int pixelSize, const std::string& preferred) {
    ++lookups_;
    int source = 0;
    // Source 0 means no named font; names are numbered from 1 as they first appear, and a known
    // name keeps its number. Without this, labels with different fonts would share glyphs.
    if (!preferred.empty())
        source = sourceIds_.try_emplace(preferred, static_cast<int>(sourceIds_.size()) + 1).first->second;
    const uint64_t key = GlyphKey(source, pixelSize, c);
    if (auto it = glyphs_.find(key); it != glyphs_.end()) {
        ++hits_;
        return it->second;
    }
    Glyph g;
    int faceIndex = 0;
    if (TTF_Font* font = FontFor(c, pixelSize, preferred, faceIndex)) {
        int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
        if (TTF_GlyphMetrics32(font, static_cast<Uint32>(c), &minx, &maxx, &miny, &maxy, &advance) == 0)
            g.advance = advance;
        // Blanks keep their advance but get no texture, so callers must check for null before
        // drawing.
        const bool blank = c == U' ' || c == U'\t' || c == 0x3000 || maxx <= minx;
        if (!blank) {
            // Rendered in white so that a colour multiplied in at draw time gives any tint from
            // one texture.
            if (SDL_Surface* s =
                    TTF_RenderGlyph32_Blended(font, static_cast<Uint32>(c), SDL_Color{255, 255, 255, 255})) {
                g.texture = SDL_CreateTextureFromSurface(renderer_, s);
                g.width = s->w;
                g.height = s->h;
                SDL_FreeSurface(s);
                if (g.texture) SDL_SetTextureBlendMode(g.texture, SDL_BLENDMODE_BLEND);
            }
            // The rendered surface starts at the pen (or at the ink when it reaches left of it, as
            // Thai marks do) and at the line's top (or the ink's, when it rises above the ascent).
            const int ascent = TTF_FontAscent(font);
            // With an ascent of 20, ink reaching 15 gives offsetY -20 and ink reaching 23 gives
            // -23. A minx of -2 gives offsetX -2, while 3 gives 0.
            g.offsetX = std::min(0, minx);
            g.offsetY = -ascent + std::min(0, ascent - maxy);
        }
    }
    // Failed glyphs are cached as well and not retried. Entries are never erased and the map's
    // references survive rehashing, so the returned reference lasts as long as this object.
    return glyphs_.emplace(key, g).first->second;
}

FontMetrics Fonts::Metrics(int pixelSize, const std::string& preferred) {
    TTF_Font* font = nullptr;
    if (Face* p = FaceFor(preferred)) font = Open(*p, pixelSize);
    if (!font && !faces_.empty()) font = Open(*faces_[0], pixelSize);
    if (!font) return {pixelSize * 4 / 5, -pixelSize / 5, pixelSize};
    return {TTF_FontAscent(font), TTF_FontDescent(font), TTF_FontLineSkip(font)};
}

int Fonts::MeasureLine(std::u32string_view line, int pixelSize, const std::string& preferred) {
    int w = 0;
    // A plain sum of advances, without kerning.
    for (char32_t c : line) w += GetGlyph(c, pixelSize, preferred).advance;
    return w;
}

}  // namespace engine::sdl
