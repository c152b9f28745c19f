/*
 * Lays out a string in its rect and draws it as one cached texture. layoutAt() parses the text
 * into styled spans, splits them into pieces, wraps those into lines and measures them in pixels;
 * layout() picks the font size, truncates, aligns and converts to canvas units, and
 * updatePreferred() uses the same routine for the preferred size. draw() calls rasterise() when
 * its key is stale, which blends the glyphs into a picture. Setters bump textVersion_, and the
 * caches compare their saved version with it, so a new setting that affects layout or pixels has
 * to go through changed().
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/loop/Engine.h"
#include "engine/render/FontRenderer.h"
#include "engine/render/Image.h"
#include "engine/scene/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {
namespace {

// Length of the UTF-8 sequence starting with byte c (1 for stray continuation bytes).
std::size_t utf8Length(unsigned char c) {
    if (c < 0x80) return 1;
    if ((c >> 5) == 0x6) return 2;
    if ((c >> 4) == 0xE) return 3;
    if ((c >> 3) == 0x1E) return 4;
    return 1;
}

// A sequence that runs past the end of the text gives the replacement character instead of reading
// beyond it. The bytes E4 B8 AD give (4 << 12) | (0x38 << 6) | 0x2D = 0x4E2D.
uint32_t decode(std::string_view s, std::size_t i, std::size_t len) {
    auto b = [&](std::size_t k) { return uint32_t(static_cast<unsigned char>(s[i + k])); };
    if (i + len > s.size()) return 0xFFFD;
    switch (len) {
    case 1: return b(0);
    case 2: return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3: return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    default: return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    }
}

// Ideographs, kana, hangul and full-width forms: a line may break before or after any of them.
bool isWide(uint32_t cp) {
    return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFFEF) || (cp >= 0x20000 && cp <= 0x3FFFF);
}

// Closing punctuation that must not start a line.
bool noBreakBefore(uint32_t cp) {
    switch (cp) {
    case 0x3001: case 0x3002: case 0xFF0C: case 0xFF0E: case 0xFF01: case 0xFF1F: case 0xFF1A: case 0xFF1B:
    case 0xFF09: case 0x300B: case 0x300D: case 0x300F: case 0x3011: case 0x201D: case 0x2019: case 0x2026:
    case '!': case '?': case ',': case '.': case ':': case ';': case ')':
        return true;
    default:
        return false;
    }
}

// A piece is the smallest unit the wrapper moves: a word, a run of spaces, one wide character or
// a newline, always within one span.
struct Piece {
    int span;
    std::size_t begin, end;  // byte range in the span's text
    bool space;
    bool newline;
    bool glueBefore;         // may not be separated from the previous piece
};

// Walks the spans character by character, either extending the last piece or adding a new one.
// Pieces store byte offsets into the spans, so the span texts must stay unchanged while the pieces
// are in use.
void splitPieces(const std::vector<TextSpan>& spans, std::vector<Piece>& out) {
    out.clear();
    for (int si = 0; si < int(spans.size()); ++si) {
        std::string_view t = spans[std::size_t(si)].text;
        std::size_t i = 0;
        while (i < t.size()) {
            std::size_t len = utf8Length(static_cast<unsigned char>(t[i]));
            uint32_t cp = decode(t, i, len);
            if (cp == '\n') {
                out.push_back({si, i, i + 1, false, true, false});
                i += 1;
                continue;
            }
            // Dropped, so "\r\n" counts as one line break.
            if (cp == '\r') {
                i += 1;
                continue;
            }
            bool space = cp == ' ' || cp == '\t' || cp == 0x3000;
            bool wide = isWide(cp);
            // Text glued to the previous piece continues it: a word across a style change, or
            // punctuation after a wide character.
            bool prevWordLike = !out.empty() && !out.back().space && !out.back().newline;
            // Glue ties a piece to the one before it. With "ab" in one span and "cd" in the next,
            // "cd" is glued and the word stays whole; a full stop such as 0x3002, itself a wide
            // character, is glued to the character before it.
            bool glue = prevWordLike && !space && (noBreakBefore(cp) || (!wide && !out.back().space &&
                                                                         out.back().span != si));
            if (!space && !wide && !out.empty() && out.back().span == si && !out.back().space &&
                !out.back().newline && out.back().end == i) {
                // Extend the current word unless it ended with a wide character.
                std::string_view prev = t.substr(out.back().begin, out.back().end - out.back().begin);
                std::size_t lastStart = prev.size() - 1;
                while (lastStart > 0 && (static_cast<unsigned char>(prev[lastStart]) & 0xC0) == 0x80) --lastStart;
                uint32_t last = decode(prev, lastStart, prev.size() - lastStart);
                // A narrow character after a wide one starts its own piece, so a line may break
                // between them, except for marks such as ',' which join the wide character's
                // piece.
                if (!isWide(last) || noBreakBefore(cp)) {
                    out.back().end = i + len;
                    i += len;
                    continue;
                }
            }
            if (space && !out.empty() && out.back().space && out.back().span == si && out.back().end == i) {
                out.back().end = i + len;
                i += len;
                continue;
            }
            out.push_back({si, i, i + len, space, false, glue});
            i += len;
        }
    }
}

}  // namespace

// Only settings are copied; the cached layout and texture are left out, so the copy builds its
// own.
Text::Text(const Text& o)
    : Cloneable<Text, Graphic>(o), text_(o.text_), fontSize_(o.fontSize_), alignment_(o.alignment_),
      hOverflow_(o.hOverflow_), vOverflow_(o.vOverflow_), lineSpacing_(o.lineSpacing_), fontStyle_(o.fontStyle_),
      richText_(o.richText_), outline_(o.outline_), outlineColor_(o.outlineColor_),
      outlineDistance_(o.outlineDistance_), bestFit_(o.bestFit_), bestMin_(o.bestMin_), bestMax_(o.bestMax_) {}

Text::~Text() = default;

// Makes the versions saved by layout(), updatePreferred() and draw() stale. Setters that return
// early on an equal value spare a new layout and picture.
void Text::changed() {
    ++textVersion_;
    markChanged();
}

void Text::setText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    changed();
}
void Text::setFontSize(int size) {
    // At least 1, as layoutAt() divides by fontSize_.
    size = std::max(1, size);
    if (size == fontSize_) return;
    fontSize_ = size;
    changed();
}
void Text::setAlignment(TextAnchor a) {
    if (a == alignment_) return;
    alignment_ = a;
    changed();
}
void Text::setHorizontalOverflow(HorizontalOverflow o) {
    if (o == hOverflow_) return;
    hOverflow_ = o;
    changed();
}
void Text::setVerticalOverflow(VerticalOverflow o) {
    if (o == vOverflow_) return;
    vOverflow_ = o;
    changed();
}
void Text::setLineSpacing(float s) {
    if (s == lineSpacing_) return;
    lineSpacing_ = s;
    changed();
}
void Text::setFontStyle(FontStyle s) {
    if (s == fontStyle_) return;
    fontStyle_ = s;
    changed();
}
void Text::setRichText(bool r) {
    if (r == richText_) return;
    richText_ = r;
    changed();
}
void Text::setOutline(Color color, Vec2 distance) {
    outline_ = true;
    outlineColor_ = color;
    outlineDistance_ = distance;
    changed();
}
void Text::clearOutline() {
    if (!outline_) return;
    outline_ = false;
    changed();
}
void Text::setBestFit(bool on, int minSize, int maxSize) {
    bestFit_ = on;
    // Keeps 1 <= bestMin_ <= bestMax_, so the search in layout() has at least one size to try:
    // limits of 40 and 10 give 10..10.
    bestMin_ = std::max(1, std::min(minSize, maxSize));
    bestMax_ = std::max(bestMin_, maxSize);
    changed();
}

// Pixels per canvas unit. It is never zero or negative, because the layout, the preferred size and
// the drawing divide by it; without a canvas it is 1.
float Text::currentScale() const {
    Canvas* c = rectTransform().canvas();
    float s = c ? c->scaleFactor() : 1.f;
    return s > 1e-4f ? s : 1.f;
}

namespace {
FontRenderer* fontsOf(const Component& c) {
    Engine* e = c.engine();
    if (!e) e = Engine::current();
    return e ? &e->backend().fonts() : nullptr;
}
}  // namespace

// Lays the text out at the given base font size, with results in pixels and no alignment. spans_
// is scratch space that each call overwrites, so nothing may rely on it between calls.
void Text::layoutAt(float scale, int size, float widthPx, bool wrap, TextLayout& out, FontRenderer& fonts) const {
    out = TextLayout{};
    out.fontSize = size;
    bool boldBase = fontStyle_ == FontStyle::Bold;
    if (richText_)
        RichText::parse(text_, color(), size, boldBase, spans_);
    else
        RichText::plain(text_, color(), size, boldBase, spans_);
    if (size != fontSize_) {
        // Best fit scales tagged sizes with the base size.
        for (auto& s : spans_)
            if (s.size != size) s.size = std::max(1, int(std::lround(float(s.size) * size / float(fontSize_))));
    }
    std::vector<Piece> pieces;
    splitPieces(spans_, pieces);

    // Sizes are rounded to whole pixels, at least 1: 14 units at scale 1.5 give 21 px. rasterise()
    // rounds the same way, so glyphs are rendered at the size measured here.
    auto px = [&](int unitsSize) { return std::max(1, int(std::lround(unitsSize * scale))); };
    auto measure = [&](const TextSpan& sp, std::string_view t) {
        return float(fonts.measure(std::string(t), px(sp.size), sp.bold));
    };

    struct PLine {
        std::vector<Piece> parts;
        float width = 0;
    };
    std::vector<PLine> lines(1);
    auto trimTrailingSpaces = [&](PLine& l) {
        while (!l.parts.empty() && l.parts.back().space) {
            const Piece& p = l.parts.back();
            const TextSpan& sp = spans_[std::size_t(p.span)];
            l.width -= measure(sp, std::string_view(sp.text).substr(p.begin, p.end - p.begin));
            l.parts.pop_back();
        }
    };
    for (std::size_t pi = 0; pi < pieces.size(); ++pi) {
        Piece p = pieces[pi];
        if (p.newline) {
            lines.emplace_back();
            continue;
        }
        const TextSpan& sp = spans_[std::size_t(p.span)];
        std::string_view text(sp.text);
        float w = measure(sp, text.substr(p.begin, p.end - p.begin));
        PLine* line = &lines.back();
        if (wrap && line->width + w > widthPx + 0.5f && !line->parts.empty() && !p.space) {
            // Move this piece (and the glued pieces before it on the line) to a new line.
            std::vector<Piece> carried;
            float carriedW = 0;
            if (p.glueBefore) {
                // Example: the line holds "foo", " ", "ba" and a glued "r" does not fit. "ba" is
                // carried over and, not being glued itself, ends the loop, so the next line starts
                // with "ba" and "r" follows. The line's first piece always stays, so a chain
                // filling the whole line breaks after that piece instead of leaving the line
                // empty.
                while (!line->parts.empty() && line->parts.size() > 1 && !line->parts.back().space) {
                    bool glued = line->parts.back().glueBefore;
                    Piece q = line->parts.back();
                    const TextSpan& qs = spans_[std::size_t(q.span)];
                    float qw = measure(qs, std::string_view(qs.text).substr(q.begin, q.end - q.begin));
                    carried.insert(carried.begin(), q);
                    carriedW += qw;
                    line->width -= qw;
                    line->parts.pop_back();
                    if (!glued) break;
                }
            }
            trimTrailingSpaces(*line);
            lines.emplace_back();
            // emplace_back may move the vector's storage, so the pointer has to be taken again.
            line = &lines.back();
            line->parts = std::move(carried);
            line->width = carriedW;
        }
        // This also drops spaces right after an explicit newline: "a\n b" puts b at the left edge.
        if (p.space && line->parts.empty() && lines.size() > 1 && wrap) continue;  // no leading space after a wrap
        if (wrap && w > widthPx + 0.5f && line->parts.empty() && !p.space) {
            // A word longer than the line: break it between characters.
            std::size_t start = p.begin;
            while (start < p.end) {
                std::size_t cut = start;
                float cw = 0;
                while (cut < p.end) {
                    std::size_t len = utf8Length(static_cast<unsigned char>(text[cut]));
                    float nw = measure(sp, text.substr(start, cut + len - start));
                    // cut > start lets at least one character through per line, so the loop
                    // advances even when the width is zero. With 4 px characters and a 10 px
                    // width, "abcde" becomes "ab", "cd", "e".
                    if (nw > widthPx + 0.5f && cut > start) break;
                    cut += len;
                    cw = nw;
                }
                Piece part = p;
                part.begin = start;
                part.end = cut;
                line->parts.push_back(part);
                line->width = cw;
                start = cut;
                if (start < p.end) {
                    lines.emplace_back();
                    line = &lines.back();
                }
            }
            continue;
        }
        line->parts.push_back(p);
        line->width += w;
    }
    for (auto& l : lines) trimTrailingSpaces(l);

    // Runs, heights and positions in pixels.
    int basePx = px(size);
    float y = 0;
    float maxW = 0;
    for (auto& pl : lines) {
        TextLine tl;
        int lh = 0, asc = 0;
        for (const Piece& p : pl.parts) {
            const TextSpan& sp = spans_[std::size_t(p.span)];
            std::string_view t = std::string_view(sp.text).substr(p.begin, p.end - p.begin);
            // Neighbouring pieces of one style merge into a single run, so they are measured and
            // rendered as one string. The widths measured below replace the wrapper's sums.
            if (!tl.runs.empty() && tl.runs.back().size == sp.size && tl.runs.back().bold == sp.bold &&
                tl.runs.back().colorSet == sp.colorSet && tl.runs.back().color == sp.color) {
                tl.runs.back().text += t;
            } else {
                TextRun r;
                r.text = std::string(t);
                r.color = sp.color;
                r.colorSet = sp.colorSet;
                r.size = sp.size;
                r.bold = sp.bold;
                tl.runs.push_back(std::move(r));
            }
        }
        float x = 0;
        for (auto& r : tl.runs) {
            int rp = px(r.size);
            lh = std::max(lh, fonts.lineHeight(rp));
            asc = std::max(asc, fonts.ascent(rp));
            r.x = x;
            r.width = float(fonts.measure(r.text, rp, r.bold));
            x += r.width;
        }
        if (tl.runs.empty()) {
            lh = fonts.lineHeight(basePx);
            asc = fonts.ascent(basePx);
        }
        tl.width = x;
        tl.height = float(lh);
        tl.ascent = float(asc);
        tl.top = y;
        // Line spacing stretches the step between lines, not the lines themselves: two 20 px lines
        // at spacing 1.5 have tops 0 and 30 and a total height of 50.
        y += float(lh) * lineSpacing_;
        maxW = std::max(maxW, x);
        out.lines.push_back(std::move(tl));
    }
    out.width = maxW;
    out.height = out.lines.empty() ? 0 : out.lines.back().top + out.lines.back().height;
}

const TextLayout& Text::layout() const {
    Rect r = rectTransform().rect();
    float scale = currentScale();
    Vec2 sz{r.w, r.h};
    // Only the rect's size counts, not its position, since the layout is relative to the rect. The
    // returned reference is to the cached layout, which the next stale call overwrites.
    if (layoutVersion_ == textVersion_ && layoutSize_ == sz && layoutScale_ == scale) return layout_;
    layoutVersion_ = textVersion_;
    layoutSize_ = sz;
    layoutScale_ = scale;
    FontRenderer* fonts = fontsOf(*this);
    if (!fonts) {
        layout_ = TextLayout{};
        return layout_;
    }
    bool wrap = hOverflow_ == HorizontalOverflow::Wrap;
    float wPx = r.w * scale, hPx = r.h * scale;
    int size = fontSize_;
    if (bestFit_) {
        // Largest size whose layout fits the rect; the smallest one when nothing fits.
        int lo = bestMin_, hi = bestMax_, best = bestMin_;
        TextLayout probe;
        // Binary search that relies on larger sizes taking more room. For 10..40 it tries 25
        // first, then 26..40 or 10..24, so 31 sizes cost at most five layouts.
        while (lo <= hi) {
            int mid = (lo + hi) / 2;
            layoutAt(scale, mid, wPx, wrap, probe, *fonts);
            bool fits = probe.height <= hPx + 0.5f && probe.width <= wPx + 0.5f;
            if (fits) {
                best = mid;
                lo = mid + 1;
            } else {
                hi = mid - 1;
            }
        }
        size = best;
    }
    layoutAt(scale, size, wPx, wrap, layout_, *fonts);

    if (vOverflow_ == VerticalOverflow::Truncate) {
        // Counts whole lines that end inside the rect: with 20 px lines at 0, 20 and 40 and a
        // height of 45, two are kept. The width is then taken again, as the widest line may be
        // gone.
        std::size_t keep = 0;
        while (keep < layout_.lines.size() && layout_.lines[keep].top + layout_.lines[keep].height <= hPx + 0.5f) ++keep;
        if (keep < layout_.lines.size()) {
            layout_.lines.resize(keep);
            layout_.truncated = true;
            layout_.height = keep ? layout_.lines.back().top + layout_.lines.back().height : 0;
            layout_.width = 0;
            for (auto& l : layout_.lines) layout_.width = std::max(layout_.width, l.width);
        }
    }

    // Alignment, then pixels -> canvas units.
    int col = int(alignment_) % 3, row = int(alignment_) / 3;
    // The alignment value is read as row * 3 + column, so 5 means right column, middle row.
    // Offsets go negative when the text is larger than the rect: a centred 120 px line in 100 px
    // starts at -10.
    float yOff = row == 0 ? 0 : row == 1 ? (hPx - layout_.height) * 0.5f : hPx - layout_.height;
    for (auto& l : layout_.lines) {
        float xOff = col == 0 ? 0 : col == 1 ? (wPx - l.width) * 0.5f : wPx - l.width;
        // Rounded while still in pixels, so lines start on whole pixels; the tops count downwards
        // from the rect's top edge.
        l.x = std::round(xOff) / scale;
        l.top = std::round(l.top + yOff) / scale;
        l.width /= scale;
        l.height /= scale;
        l.ascent /= scale;
        for (auto& run : l.runs) {
            run.x /= scale;
            run.width /= scale;
        }
    }
    layout_.width /= scale;
    layout_.height /= scale;
    return layout_;
}

// The width comes from an unwrapped layout and so does not depend on the rect; with wrapping on,
// the height is that of the text wrapped to the rect's current width. Both use fontSize_, also
// when best fit is on.
void Text::updatePreferred() const {
    float scale = currentScale();
    float rectWidth = rectTransform().rect().w;
    if (preferredVersion_ == textVersion_ && preferredScale_ == scale && preferredRectWidth_ == rectWidth) return;
    FontRenderer* fonts = fontsOf(*this);
    if (!fonts) {
        preferredWidth_ = preferredHeight_ = 0;
        return;
    }
    // Saved only once a font renderer was found, so a call without one gives 0 and the next call
    // tries again.
    preferredVersion_ = textVersion_;
    preferredScale_ = scale;
    preferredRectWidth_ = rectWidth;
    TextLayout l;
    layoutAt(scale, fontSize_, 0, false, l, *fonts);
    preferredWidth_ = l.width / scale;
    if (hOverflow_ == HorizontalOverflow::Wrap) layoutAt(scale, fontSize_, rectWidth * scale, true, l, *fonts);
    preferredHeight_ = l.height / scale;
}

float Text::preferredWidth() const {
    updatePreferred();
    return preferredWidth_;
}

float Text::preferredHeight() const {
    updatePreferred();
    return preferredHeight_;
}

namespace {
// Source-over of a white coverage picture tinted `c` onto `dst` at (ox, oy).
void blend(engine::Image& dst, const engine::Image& glyphs, int ox, int oy, Color c) {
    float cr = c.r * 255.f, cg = c.g * 255.f, cb = c.b * 255.f;
    for (int y = 0; y < glyphs.height; ++y) {
        int dy = oy + y;
        if (dy < 0 || dy >= dst.height) continue;
        for (int x = 0; x < glyphs.width; ++x) {
            int dx = ox + x;
            if (dx < 0 || dx >= dst.width) continue;
            float sa = glyphs.pixel(x, y)[3] / 255.f * c.a;
            if (sa <= 0) continue;
            uint8_t* d = dst.pixel(dx, dy);
            float da = d[3] / 255.f;
            // Above zero because sa is, so mix() can divide by it. White at half coverage over
            // opaque black gives sa 0.5, da 1, oa 1 and a channel of 127.5, stored as 128.
            float oa = sa + da * (1 - sa);
            auto mix = [&](float s, uint8_t dv) {
                return uint8_t(std::clamp((s * sa + dv * da * (1 - sa)) / oa, 0.f, 255.f) + 0.5f);
            };
            d[0] = mix(cr, d[0]);
            d[1] = mix(cg, d[1]);
            d[2] = mix(cb, d[2]);
            d[3] = uint8_t(std::clamp(oa * 255.f + 0.5f, 0.f, 255.f));
        }
    }
}
}  // namespace

// Builds the picture from layout(), converting its canvas units back to pixels. The old texture
// goes first, so after an early return texture_ is null and draw() shows nothing.
bool Text::rasterise(DrawContext& ctx, float scale) {
    const TextLayout& l = layout();
    texture_.reset();
    ++rasterCount_;
    FontRenderer& fonts = ctx.fonts();
    if (l.lines.empty() || !fonts.available()) return false;
    // Margin on each side for the outline copies. A text from 10 to 110 px with o = 2 gets a
    // picture 104 px wide.
    float o = outline_ ? std::ceil(std::max(std::fabs(outlineDistance_.x), std::fabs(outlineDistance_.y)) * scale) : 0;
    float minX = 1e30f, maxX = -1e30f;
    for (auto& line : l.lines) {
        if (line.runs.empty()) continue;
        minX = std::min(minX, line.x * scale);
        maxX = std::max(maxX, (line.x + line.width) * scale);
    }
    if (maxX <= minX) return false;
    float top = l.lines.front().top * scale;
    float bottom = (l.lines.back().top + l.lines.back().height) * scale;
    int w = int(std::ceil(maxX - minX + 2 * o)), h = int(std::ceil(bottom - top + 2 * o));
    if (w <= 0 || h <= 0) return false;
    if (w > 8192 || h > 8192) {
        Log::warn("Text", "\"" + node().path() + "\" text picture too large (" + std::to_string(w) + "x" +
                              std::to_string(h) + "); not drawn");
        return false;
    }
    engine::Image pic(w, h);
    engine::Image glyphs;
    Color base = color();
    base.a = 1;  // the colour's alpha is applied when drawing, so fades do not re-rasterise
    Vec2 od{outlineDistance_.x * scale, outlineDistance_.y * scale};
    // The outlines of all runs are blended before any fill, or one run's outline could cover its
    // neighbour's glyphs.
    for (int pass = outline_ ? 0 : 1; pass < 2; ++pass) {
        for (auto& line : l.lines) {
            for (auto& run : line.runs) {
                int rp = std::max(1, int(std::lround(run.size * scale)));
                if (!fonts.render(run.text, rp, run.bold, glyphs) || glyphs.empty()) continue;
                int gx = int(std::lround(run.x * scale + line.x * scale - minX + o));
                // Puts runs of different sizes on one baseline: with a line ascent of 30 and a run
                // ascent of 18 the run sits 12 px lower.
                int gy = int(std::lround(line.top * scale - top + o + (line.ascent * scale - fonts.ascent(rp))));
                if (pass == 0) {
                    const float sx[4] = {od.x, od.x, -od.x, -od.x}, sy[4] = {od.y, -od.y, od.y, -od.y};
                    for (int k = 0; k < 4; ++k)
                        blend(pic, glyphs, gx + int(std::lround(sx[k])), gy - int(std::lround(sy[k])), outlineColor_);
                } else {
                    // run.color holds the colour from when the layout was made, and the layout's
                    // key has no colour, so runs without a colour of their own take the current
                    // one.
                    Color c = run.colorSet ? run.color : base;
                    blend(pic, glyphs, gx, gy, c);
                }
            }
        }
    }
    texture_ = ctx.backend().createTexture(pic);
    textureOrigin_ = {minX - o, top - o};
    textureSize_ = {float(w), float(h)};
    return texture_ != nullptr;
}

void Text::draw(DrawContext& ctx) {
    Color c = color();
    if (c.a <= 0 || text_.empty()) return;
    float scale = currentScale();
    Rect r = rectTransform().rect();
    Vec2 rectSize{r.w, r.h};
    Color rgb{c.r, c.g, c.b, 1};
    // Alpha is left out of the key, so a fade reuses the picture. The key is saved before
    // rasterise() runs, so a text that cannot be drawn, such as one too large, is not tried and
    // logged again on each draw.
    if (textureVersion_ != textVersion_ || textureScale_ != scale || textureRect_ != rectSize || textureColor_ != rgb) {
        textureVersion_ = textVersion_;
        textureScale_ = scale;
        textureRect_ = rectSize;
        textureColor_ = rgb;
        rasterise(ctx, scale);
    }
    if (!texture_) return;
    // Picture in local units: its top-left sits at textureOrigin_ pixels from the rect's top-left.
    float w = textureSize_.x / scale, h = textureSize_.y / scale;
    float left = r.x + textureOrigin_.x / scale;
    float top = r.y + r.h - textureOrigin_.y / scale;
    const Affine2& m = ctx.matrix();
    if (std::fabs(m.b) < 1e-6f && std::fabs(m.c) < 1e-6f && std::fabs(m.a - scale) < 1e-3f &&
        std::fabs(m.d + scale) < 1e-3f) {
        // Unscaled and unrotated on screen: land on whole pixels so glyphs stay sharp.
        Vec2 s = m.apply({left, top});
        // With s.x = 10.3 and scale 2, left moves by -0.3 / 2 = -0.15. The y correction has the
        // opposite sign because screen y runs downwards here.
        left += (std::round(s.x) - s.x) / scale;
        top -= (std::round(s.y) - s.y) / scale;
    }
    ctx.drawRect({left, top - h, w, h}, texture_.get(), {}, Color{1, 1, 1, c.a});
}

void Text::onDisable() {
    Graphic::onDisable();
    // Hidden texts give their picture back; it is made again when they show.
    texture_.reset();
    // With the old version kept, the key in draw() could still match and the text would stay blank
    // after being enabled again.
    textureVersion_ = 0;
}

}  // namespace engine::ui
