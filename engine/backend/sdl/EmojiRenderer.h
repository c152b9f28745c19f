#pragma once
// Single colour emoji as pictures (goods, customers, icons). The colour emoji font holds bitmaps
// of one size (109 px em, glyphs about 136x128), so a glyph is drawn at that size and then
// resampled (area average when shrinking) into the size asked for.
//
// Usable without an engine (tools make asset pictures with it).

#include <string>

#include "engine/backend/sdl/FontLocator.h"
#include "engine/backend/sdl/SdlRuntime.h"
#include "engine/render/Image.h"

typedef struct _TTF_Font TTF_Font;

namespace engine {

class EmojiRenderer {
public:
    // The face from $SHOPLINK_EMOJI_FONT, else fontconfig's colour emoji font.
    EmojiRenderer();
    explicit EmojiRenderer(FontFace face);
    ~EmojiRenderer();
    EmojiRenderer(const EmojiRenderer&) = delete;
    EmojiRenderer& operator=(const EmojiRenderer&) = delete;

    bool available() const { return font_ != nullptr; }
    bool has(char32_t codepoint) const;
    // The glyph at the font's own size, tight to the glyph box.
    [[nodiscard]] bool renderNative(char32_t codepoint, Image& out);
    // The glyph fitted into a size x size square, aspect kept, centred on transparency.
    [[nodiscard]] bool render(char32_t codepoint, int size, Image& out);

private:
    SdlRuntime runtime_;
    FontFace face_;
    TTF_Font* font_ = nullptr;
};

// Resamples a straight-alpha picture (area average when shrinking, bilinear when growing),
// weighting colour by alpha so transparent edges do not darken.
Image resampleImage(const Image& source, int width, int height);

}  // namespace engine
