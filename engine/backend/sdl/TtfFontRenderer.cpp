/*
 * Measures and draws text with SDL_ttf fonts kept in a short list ordered by last use. Measuring
 * and drawing go through font(), which has the faces looked up once and then finds, resizes or
 * opens a font for the size and weight. When the regular face cannot be opened, that is remembered
 * for the object's life: sizes are then estimated and render() returns false.
 */
#include "engine/backend/sdl/TtfFontRenderer.h"
#include "engine/render/SurfaceImage.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/Log.h"

namespace engine {
namespace {
int clampSize(int px) { return std::clamp(px, 1, 1024); }

// Box estimate for the missing-font case: CJK, kana, hangul, symbols and emoji take one em.
int estimateWidth(const std::string& s, int px) {
    int width = 0;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = (unsigned char)s[i];
        // The lead byte gives the sequence length: 0xE4 >> 4 is 14, so three bytes. A stray
        // continuation byte matches nothing and counts as one narrow character.
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        uint32_t cp = len == 1 ? c : c & (0x7F >> len);
        // Each further byte adds six bits, so E4 B8 AD becomes 0x4E2D, a full em wide. The size
        // check stops a sequence cut off at the end of the string.
        for (int k = 1; k < len && i + k < s.size(); ++k) cp = (cp << 6) | ((unsigned char)s[i + k] & 0x3F);
        width += cp >= 0x1100 ? px : (px + 1) / 2;
        i += std::size_t(len);
    }
    return width;
}
}  // namespace

TtfFontRenderer::TtfFontRenderer(FontFaces faces, std::size_t openFontLimit)
    : TtfFontRenderer(FaceLocator([faces = std::move(faces)] { return faces; }), openFontLimit) {}

// The limit is at least 2, so font() never looks for a last entry in an empty list.
TtfFontRenderer::TtfFontRenderer(FaceLocator locate, std::size_t openFontLimit)
    : runtime_(SdlRuntime::Core), locate_(std::move(locate)), limit_(std::max<std::size_t>(openFontLimit, 2)) {}

void TtfFontRenderer::locate() const {
    if (!locate_) return;
    faces_ = locate_();
    // Clearing the function makes the lookup happen once and is what located() reports.
    locate_ = nullptr;
    syntheticBold_ = faces_.bold.empty() || faces_.bold == faces_.regular;
}

const FontFaces& TtfFontRenderer::faces() const {
    locate();
    return faces_;
}

// The body runs before the members are destroyed, so the fonts are closed while runtime_ still
// exists.
TtfFontRenderer::~TtfFontRenderer() {
    for (auto& o : open_) TTF_CloseFont(o.font);
}

TTF_Font* TtfFontRenderer::openFace(const FontFace& face, int pixelSize) const {
    if (face.empty()) return nullptr;
    TTF_Font* f = TTF_OpenFontIndex(face.path.c_str(), pixelSize, face.index);
    if (f) {
        // Light hinting keeps CJK strokes crisp without the distortion of full hinting.
        TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
        TTF_SetFontKerning(f, 1);
    }
    return f;
}

// The returned font is only borrowed: a later call may resize or close it, so callers use it at
// once.
TTF_Font* TtfFontRenderer::font(int pixelSize, bool bold) const {
    if (failed_) return nullptr;
    locate();
    pixelSize = clampSize(pixelSize);
    for (auto it = open_.begin(); it != open_.end(); ++it) {
        if (it->pixelSize == pixelSize && it->bold == bold) {
            if (it != open_.begin()) open_.splice(open_.begin(), open_, it);
            return it->font;
        }
    }
    const bool wantBoldFace = bold && !syntheticBold_ && !boldFailed_;
    // Beyond the bound the least recently used face of the same file takes the new size.
    if (open_.size() >= limit_) {
        for (auto it = std::prev(open_.end());; --it) {
            // A font can change its size but not its file, hence the boldFace match. With a limit
            // of 2 and regular 24 and 16 open, 16 being older, asking for 20 turns the 16 into 20.
            if (it->boldFace == wantBoldFace && TTF_SetFontSize(it->font, pixelSize) == 0) {
                // Set again each time, since the entry may still be emboldened from its earlier
                // use.
                TTF_SetFontStyle(it->font, bold && !wantBoldFace ? TTF_STYLE_BOLD : TTF_STYLE_NORMAL);
                it->pixelSize = pixelSize;
                it->bold = bold;
                open_.splice(open_.begin(), open_, it);
                return it->font;
            }
            if (it == open_.begin()) break;
        }
    }
    TTF_Font* f = nullptr;
    bool fromBoldFace = false;
    if (wantBoldFace) {
        f = openFace(faces_.bold, pixelSize);
        fromBoldFace = f != nullptr;
        if (!f) {
            // Later bold requests then go straight to the regular face with a synthetic style,
            // without another attempt or warning.
            boldFailed_ = true;
            Log::warn("Font", "cannot open bold face \"" + faces_.bold.path + "\": " + TTF_GetError() +
                                  "; emboldening the regular face");
        }
    }
    if (!f) {
        f = openFace(faces_.regular, pixelSize);
        if (!f) {
            failed_ = true;
            Log::warn("Font", "no font for text (tried \"" + faces_.regular.path + "\"" +
                                  (faces_.regular.empty() ? std::string() : std::string(": ") + TTF_GetError()) +
                                  "); text is measured as boxes and not drawn");
            return nullptr;
        }
        if (bold) TTF_SetFontStyle(f, TTF_STYLE_BOLD);
    }
    open_.push_front(Open{pixelSize, bold, fromBoldFace, f});
    // Over the limit only when no open font could be taken over, for example two regular ones when
    // the first real bold is wanted. The new font is at the front, so the oldest is closed.
    while (open_.size() > limit_) {
        TTF_CloseFont(open_.back().font);
        open_.pop_back();
    }
    return f;
}

// Answers by actually opening a 16 pixel font, so a first call looks up the faces and may displace
// another open font.
bool TtfFontRenderer::available() const { return font(16, false) != nullptr; }

std::string TtfFontRenderer::familyName() const {
    TTF_Font* f = font(16, false);
    const char* name = f ? TTF_FontFaceFamilyName(f) : nullptr;
    return name ? name : "";
}

int TtfFontRenderer::lineHeight(int pixelSize) {
    if (TTF_Font* f = font(pixelSize, false)) return TTF_FontHeight(f);
    // The size is clamped as for a real font: 16 gives 19.2, rounded up to 20.
    return int(std::ceil(clampSize(pixelSize) * 1.2));
}

int TtfFontRenderer::ascent(int pixelSize) {
    if (TTF_Font* f = font(pixelSize, false)) return TTF_FontAscent(f);
    return int(std::ceil(clampSize(pixelSize) * 0.95));
}

int TtfFontRenderer::measure(const std::string& utf8, int pixelSize, bool bold) {
    // Returns before font(), so empty text does not cause a face lookup.
    if (utf8.empty()) return 0;
    TTF_Font* f = font(pixelSize, bold);
    int w = 0, h = 0;
    if (f && TTF_SizeUTF8(f, utf8.c_str(), &w, &h) == 0) return w;
    return estimateWidth(utf8, clampSize(pixelSize));
}

bool TtfFontRenderer::render(const std::string& utf8, int pixelSize, bool bold, Image& out) {
    TTF_Font* f = font(pixelSize, bold);
    if (!f) return false;
    if (utf8.empty()) {
        // SDL_ttf reports an error for text of zero width, so empty text gets a picture with no
        // width but the font's full height.
        out = Image(0, TTF_FontHeight(f));
        return true;
    }
    SDL_Surface* glyphs = TTF_RenderUTF8_Blended(f, utf8.c_str(), SDL_Color{255, 255, 255, 255});
    if (!glyphs) {
        Log::warn("Font", std::string("cannot render text: ") + TTF_GetError());
        return false;
    }
    bool ok = imageFromSurface(glyphs, out);
    SDL_FreeSurface(glyphs);
    if (!ok) Log::warn("Font", std::string("cannot convert rendered text: ") + SDL_GetError());
    return ok;
}

}  // namespace engine
