#pragma once
// Text: UTF-8 text laid out in the node's rect. Lines wrap at spaces or between CJK characters
// (horizontal Wrap) or run past the rect (Overflow); lines below the rect are dropped
// (vertical Truncate) or kept (Overflow). Rich-text tags are read when richText is on.
//
// Layout happens in screen pixels at the canvas scale so glyphs are rasterised at the size they
// are shown (crisp), then is reported in canvas units. The composed picture is cached and only
// re-rasterised when the text, style, colour, rect or scale changes.

#include <memory>
#include <string>
#include <vector>

#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RichText.h"

namespace engine {
class FontRenderer;
}

namespace engine::ui {

enum class TextAnchor {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};
enum class HorizontalOverflow { Wrap, Overflow };
enum class VerticalOverflow { Truncate, Overflow };
enum class FontStyle { Normal, Bold };

// Result of laying out a Text, in canvas units relative to the rect's top-left corner (x right,
// y down).
struct TextRun {
    std::string text;
    Color color;
    bool colorSet = false;   // from a colour tag; otherwise the Text's colour at draw time
    int size = 0;        // font size in canvas units
    bool bold = false;
    float x = 0;         // left edge
    float width = 0;
};
struct TextLine {
    std::vector<TextRun> runs;
    float x = 0;         // left edge after alignment
    float top = 0;
    float width = 0;
    float height = 0;
    float ascent = 0;
};
struct TextLayout {
    std::vector<TextLine> lines;
    float width = 0;     // widest line
    float height = 0;    // all lines, spacing included
    int fontSize = 0;    // size used (best fit may shrink it)
    bool truncated = false;
};

class Text final : public Cloneable<Text, Graphic> {
public:
    Text() = default;
    Text(const Text& o);
    ~Text() override;
    std::string_view typeName() const override { return "Text"; }

    const std::string& text() const { return text_; }
    void setText(std::string text);
    int fontSize() const { return fontSize_; }
    void setFontSize(int size);
    TextAnchor alignment() const { return alignment_; }
    void setAlignment(TextAnchor a);
    HorizontalOverflow horizontalOverflow() const { return hOverflow_; }
    void setHorizontalOverflow(HorizontalOverflow o);
    VerticalOverflow verticalOverflow() const { return vOverflow_; }
    void setVerticalOverflow(VerticalOverflow o);
    // Multiplies the line height.
    float lineSpacing() const { return lineSpacing_; }
    void setLineSpacing(float s);
    FontStyle fontStyle() const { return fontStyle_; }
    void setFontStyle(FontStyle s);
    bool bold() const { return fontStyle_ == FontStyle::Bold; }
    bool richText() const { return richText_; }
    void setRichText(bool r);

    // Outline drawn behind the glyphs, offset by +-distance on both axes (canvas units).
    void setOutline(Color color, Vec2 distance);
    void clearOutline();
    bool hasOutline() const { return outline_; }
    Color outlineColor() const { return outlineColor_; }
    Vec2 outlineDistance() const { return outlineDistance_; }

    // Best fit: the largest size in [minSize, maxSize] whose layout fits the rect.
    bool bestFit() const { return bestFit_; }
    void setBestFit(bool on, int minSize = 10, int maxSize = 40);
    int bestFitMinSize() const { return bestMin_; }
    int bestFitMaxSize() const { return bestMax_; }

    // Size the text needs unwrapped (width) / wrapped in the current width (height).
    float preferredWidth() const;
    float preferredHeight() const;
    // Current layout (recomputed when something changed).
    const TextLayout& layout() const;
    // Times the picture was rasterised (caching is observable).
    int rasterCount() const { return rasterCount_; }

    void draw(DrawContext& ctx) override;

protected:
    void onDisable() override;

private:
    void changed();
    float currentScale() const;
    void layoutAt(float scale, int fontSize, float widthPx, bool wrap, TextLayout& out,
                  FontRenderer& fonts) const;
    bool rasterise(DrawContext& ctx, float scale);
    void updatePreferred() const;

    std::string text_;
    int fontSize_ = 14;
    TextAnchor alignment_ = TextAnchor::UpperLeft;
    HorizontalOverflow hOverflow_ = HorizontalOverflow::Wrap;
    VerticalOverflow vOverflow_ = VerticalOverflow::Truncate;
    float lineSpacing_ = 1;
    FontStyle fontStyle_ = FontStyle::Normal;
    bool richText_ = true;
    bool outline_ = false;
    Color outlineColor_ = Color::black();
    Vec2 outlineDistance_{1, 1};
    bool bestFit_ = false;
    int bestMin_ = 10;
    int bestMax_ = 40;

    uint64_t textVersion_ = 1;   // bumped by every setter that changes the layout or picture

    // Layout cache, keyed by the state it was made from.
    mutable TextLayout layout_;
    mutable uint64_t layoutVersion_ = 0;
    mutable Vec2 layoutSize_{-1, -1};
    mutable float layoutScale_ = -1;
    mutable std::vector<TextSpan> spans_;
    // Preferred sizes, keyed like the layout (game layout code may ask every frame).
    mutable uint64_t preferredVersion_ = 0;
    mutable float preferredScale_ = -1;
    mutable float preferredRectWidth_ = -1;
    mutable float preferredWidth_ = 0;
    mutable float preferredHeight_ = 0;

    // Picture cache (the colour's alpha is not part of the key: fades only change the tint).
    std::shared_ptr<Texture> texture_;
    uint64_t textureVersion_ = 0;
    Vec2 textureRect_{-1, -1};
    float textureScale_ = -1;
    Color textureColor_;
    Vec2 textureSize_;
    Vec2 textureOrigin_;   // top-left of the picture relative to the rect's top-left, in pixels
    int rasterCount_ = 0;
};

}  // namespace engine::ui
