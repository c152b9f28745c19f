#pragma once
// UI text through SDL_ttf: one opened font per (pixel size, weight), the least recently used
// taken over for another size beyond a bound. Each open face of a CJK collection costs a few
// megabytes, so the bound is small; a size switch on a kept face only drops its glyph cache,
// and text pictures are cached by the text components. Glyphs are white with coverage in alpha, lightly hinted.
//
// The faces are looked up (fontconfig) on the first measure or draw, not when the renderer is
// made: runs that never show text never pay for the font configuration or the font files.
//
// Without a usable face the renderer says so once (a warning), reports available() == false,
// measures text as boxes (wide characters one em, others half) and draws nothing.

#include <cstdint>
#include <functional>
#include <list>
#include <string>

#include "engine/backend/sdl/FontLocator.h"
#include "engine/backend/sdl/SdlRuntime.h"
#include "engine/render/FontRenderer.h"

typedef struct _TTF_Font TTF_Font;

namespace engine {

class TtfFontRenderer final : public FontRenderer {
public:
    using FaceLocator = std::function<FontFaces()>;
    explicit TtfFontRenderer(FontFaces faces, std::size_t openFontLimit = 2);
    explicit TtfFontRenderer(FaceLocator locate, std::size_t openFontLimit = 2);
    ~TtfFontRenderer() override;
    TtfFontRenderer(const TtfFontRenderer&) = delete;
    TtfFontRenderer& operator=(const TtfFontRenderer&) = delete;

    bool available() const override;
    int lineHeight(int pixelSize) override;
    int ascent(int pixelSize) override;
    int measure(const std::string& utf8, int pixelSize, bool bold) override;
    [[nodiscard]] bool render(const std::string& utf8, int pixelSize, bool bold, Image& out) override;

    const FontFaces& faces() const;
    // True once the faces were looked up (a measure, a draw or faces() asked for them).
    bool located() const { return !locate_; }
    // Family of the regular face as the font names it; empty when unavailable.
    std::string familyName() const;

private:
    struct Open {
        int pixelSize;
        bool bold;
        bool boldFace;  // opened from the bold face (else the regular one, maybe emboldened)
        TTF_Font* font;
    };
    // Cached open font, or null when the face cannot be opened (warned once).
    TTF_Font* font(int pixelSize, bool bold) const;
    TTF_Font* openFace(const FontFace& face, int pixelSize) const;

    void locate() const;

    SdlRuntime runtime_;
    mutable FaceLocator locate_;  // empty once the faces are known
    mutable FontFaces faces_;
    mutable bool syntheticBold_ = true;
    std::size_t limit_;
    mutable std::list<Open> open_;   // most recently used first
    mutable bool failed_ = false;
    mutable bool boldFailed_ = false;
};

}  // namespace engine
