// Draws the pictures of the daily reward dialogs and the lucky lottery:
//   Texture/daily/     the slot machine's cabinet, reel window and lever, the piggy bank, the
//                      sign-in cards, a red envelope, a round close button
//   Texture/Ui/Lottery/1..6   the reel symbols ("5" the big gold ingot, "6" the red envelope)
//   Texture/Guoqi/1..72       small round winner portraits, each a different mix of colours
//   gen_daily_art <asset dir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "engine/render/Image.h"
#include "tools/ArtKit.h"

namespace {

using artkit::Rgba;
using artkit::blend;
using artkit::each;
using artkit::roundBox;
using artkit::mix;

float circle(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }
// A scaled estimate of the distance, exact on the rim and along the shorter axis but too small
// along the longer one. For radii 46 and 56, a point 10 px below the lowest point gets (66/56 - 1)
// * 46, about 8.2. Both radii must be above zero.
float ellipse(float x, float y, float cx, float cy, float rx, float ry) {
    float k = std::hypot((x - cx) / rx, (y - cy) / ry);
    return (k - 1) * std::min(rx, ry);
}
float cover(float d) { return artkit::softCover(d); }

constexpr Rgba kRed{0.86f, 0.16f, 0.14f, 1};
constexpr Rgba kDeepRed{0.58f, 0.07f, 0.08f, 1};
constexpr Rgba kGold{1.0f, 0.80f, 0.26f, 1};
constexpr Rgba kDeepGold{0.80f, 0.50f, 0.10f, 1};
constexpr Rgba kCream{1.0f, 0.965f, 0.89f, 1};
constexpr Rgba kWhite{1, 1, 1, 1};

// A five-pointed star's signed distance (tips at radius `outer`).
float starDist(float x, float y, float cx, float cy, float outer, float inner) {
    const float pi = 3.14159265f;
    float dx = x - cx, dy = y - cy;
    // The quarter turn puts a tip at the top: y grows downward, so straight up has atan2 = -pi/2,
    // which becomes 0.
    float ang = std::atan2(dy, dx) + pi / 2;
    // Four whole turns are added because ang can be as low as -pi/2, and fmod would then return a
    // negative remainder. seg runs from 0 to 1 across one fifth of the circle, from tip to tip.
    float seg = std::fmod(ang + 2 * pi * 4, 2 * pi / 5) / (2 * pi / 5);
    float t = std::fabs(seg - 0.5f) * 2;
    // The edge's radius is `outer` at a tip (t = 1) and `inner` midway between two tips (t = 0);
    // squaring t narrows the points. With 72 and 30, t = 0.5 gives 30 + 42 * 0.25 = 40.5. The
    // result is measured along the ray from the centre, so it is not the shortest distance to the
    // edge.
    return std::hypot(dx, dy) - (inner + (outer - inner) * t * t);
}

// The red envelope: a red body, a darker flap and a gold clasp.
void envelope(uint8_t* p, float x, float y, float cx, float cy, float w, float h) {
    blend(p, kDeepRed, cover(roundBox(x, y, cx, cy + 3, w / 2, h / 2, w * 0.12f)));
    blend(p, mix(kRed, {0.95f, 0.30f, 0.22f, 1}, (y - cy + h / 2) / h), cover(roundBox(x, y, cx, cy, w / 2, h / 2, w * 0.12f)));
    // The ellipse is centred on the top edge, so its lower half forms the flap. It ends at cy -
    // 0.08h, the centre of the clasp; changing 0.42 or 0.08 alone pulls the two apart.
    float flap = ellipse(x, y, cx, cy - h * 0.5f, w * 0.56f, h * 0.42f);
    float inside = roundBox(x, y, cx, cy, w / 2, h / 2, w * 0.12f);
    blend(p, {0.72f, 0.10f, 0.10f, 1}, cover(std::max(flap, inside)));
    blend(p, kDeepGold, cover(circle(x, y, cx, cy - h * 0.08f, w * 0.17f)));
    blend(p, kGold, cover(circle(x, y, cx, cy - h * 0.08f, w * 0.13f)));
}

// ---------------------------------------------------------------- reel symbols

engine::Image symbol(int k) {
    const int s = 160;
    engine::Image img(s, s);
    each(img, [&](float x, float y, uint8_t* p) {
        switch (k) {
        case 1:  // cherries
            blend(p, {0.25f, 0.55f, 0.15f, 1}, cover(std::fabs(circle(x, y, 110, 120, 70)) - 4) * (x > 60 && y < 95 ? 1.f : 0.f));
            blend(p, {0.35f, 0.65f, 0.20f, 1}, cover(ellipse(x, y, 104, 36, 22, 11)));
            for (float cx : {52.f, 104.f}) {
                blend(p, {0.55f, 0.05f, 0.08f, 1}, cover(circle(x, y, cx, 112, 30)));
                blend(p, {0.90f, 0.15f, 0.20f, 1}, cover(circle(x, y, cx - 2, 109, 26)));
                blend(p, {1, 1, 1, 0.7f}, cover(circle(x, y, cx - 11, 100, 6)));
            }
            break;
        case 2: {  // a golden bell
            // y - 116 is negative above that row, so the ellipse is cut flat there; it would
            // otherwise reach down to 134.
            float body = std::max(ellipse(x, y, 80, 78, 46, 56), y - 116);
            blend(p, kDeepGold, cover(std::min(body, roundBox(x, y, 80, 118, 58, 9, 8)) - 3));
            blend(p, mix(kGold, {1, 0.66f, 0.18f, 1}, (y - 20) / 110), cover(std::min(body, roundBox(x, y, 80, 118, 55, 6, 6))));
            blend(p, kDeepGold, cover(circle(x, y, 80, 134, 12)));
            blend(p, kDeepGold, cover(circle(x, y, 80, 22, 9)));
            blend(p, {1, 1, 1, 0.55f}, cover(ellipse(x, y, 62, 62, 9, 24)));
            break;
        }
        case 3:  // a star
            blend(p, kDeepGold, cover(starDist(x, y, 80, 84, 72, 30)));
            blend(p, mix({1, 0.95f, 0.45f, 1}, {1, 0.70f, 0.15f, 1}, y / s), cover(starDist(x, y, 80, 84, 62, 25)));
            blend(p, {1, 1, 1, 0.5f}, cover(circle(x, y, 66, 66, 8)));
            break;
        case 4: {  // a coin with a square hole
            float r = std::hypot(x - 80, y - 80);
            blend(p, kDeepGold, cover(r - 66));
            blend(p, mix(kGold, {1, 0.68f, 0.2f, 1}, y / s), cover(r - 59));
            blend(p, kDeepGold, cover(std::fabs(r - 46) - 3));
            float hole = roundBox(x, y, 80, 80, 16, 16, 3);
            blend(p, kDeepGold, cover(hole + 4));
            // Clears the opacity already painted, so it has to come after the blends that cover
            // the middle. The sign test cuts a 32 px square with a hard edge.
            if (hole < 0) p[3] = 0;
            break;
        }
        case 5: {  // the big symbol: a gold ingot
            // -(y - 88) keeps the part below y = 88, which turns the ellipse into a bowl. The dome
            // and the two round ends are joined to it before the outline is drawn, so no outline
            // runs between the parts.
            float bottom = std::max(ellipse(x, y, 80, 96, 70, 40), -(y - 88));
            float top = ellipse(x, y, 80, 84, 34, 30);
            float rimL = circle(x, y, 26, 80, 18), rimR = circle(x, y, 134, 80, 18);
            float body = std::min(std::min(bottom, top), std::min(rimL, rimR));
            blend(p, kDeepGold, cover(body - 4));
            blend(p, mix({1, 0.92f, 0.42f, 1}, {0.96f, 0.62f, 0.12f, 1}, (y - 40) / 90), cover(body));
            blend(p, {1, 1, 1, 0.6f}, cover(ellipse(x, y, 68, 70, 10, 16)));
            blend(p, kDeepGold, cover(std::fabs(ellipse(x, y, 80, 96, 60, 14)) - 2) * (y > 96 ? 1.f : 0.f));
            break;
        }
        default:  // 6: the red symbol, a red envelope
            envelope(p, x, y, 80, 82, 104, 132);
            break;
        }
    });
    return img;
}

// ---------------------------------------------------------------- winner portraits

Rgba hsv(float h, float s, float v) {
    // Hue is counted in turns and whole turns are dropped, so callers can pass a growing value
    // such as k * 0.137; it must not be negative. After the scaling, the whole part picks one of
    // six sectors and f is the position inside it.
    h = std::fmod(h, 1.f) * 6;
    int i = int(h);
    // pp is the lowest channel, q falls across a sector and t rises. The background of portrait 1
    // has hue 0.137, so h = 0.822, i = 0 and f = 0.822, giving 0.98, 0.92 and 0.64: a pale yellow.
    float f = h - i, pp = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (i % 6) {
    case 0: return {v, t, pp, 1};
    case 1: return {q, v, pp, 1};
    case 2: return {pp, v, t, 1};
    case 3: return {pp, q, v, 1};
    case 4: return {t, pp, v, 1};
    default: return {v, pp, q, 1};
    }
}

engine::Image portrait(int k) {
    const int s = 96;
    engine::Image img(s, s);
    // In steps of 0.137 the hue repeats after 1000 portraits, so the 72 backgrounds have different
    // hues. The colours depend on k alone, so a rerun gives the same pictures.
    const Rgba bg = hsv(k * 0.137f, 0.35f, 0.98f);
    const Rgba shirt = hsv(0.5f + k * 0.071f, 0.55f, 0.85f);
    const Rgba skins[] = {{1, 0.86f, 0.72f, 1}, {0.98f, 0.80f, 0.64f, 1}, {0.92f, 0.72f, 0.56f, 1}};
    const Rgba hairs[] = {{0.15f, 0.10f, 0.08f, 1}, {0.35f, 0.20f, 0.10f, 1}, {0.55f, 0.30f, 0.12f, 1}, {0.10f, 0.10f, 0.12f, 1}};
    const Rgba skin = skins[k % 3];
    // The divisors make the traits change at different rates: skin with each k, hair colour after
    // 3, hair length after 12, which gives 24 combinations before they repeat. k = 20 gets the
    // third skin, the third hair colour, long hair and glasses.
    const Rgba hair = hairs[(k / 3) % 4];
    const bool longHair = (k / 12) % 2 == 1;
    const bool glasses = k % 5 == 0;
    each(img, [&](float x, float y, uint8_t* p) {
        float disc = circle(x, y, 48, 48, 46);
        if (disc > 1) return;
        float clip = cover(disc);
        blend(p, {1, 1, 1, 1}, clip);
        blend(p, bg, cover(circle(x, y, 48, 48, 43)));
        float inDisc = circle(x, y, 48, 48, 43);
        // Clips a shape to the coloured disc, so that nothing painted through it covers the white
        // ring. The shirt's ellipse, for one, reaches y = 122, but the disc ends it at 91.
        auto paint = [&](Rgba c, float d) { blend(p, c, cover(std::max(d, inDisc))); };
        if (longHair) paint(hair, roundBox(x, y, 48, 54, 26, 26, 16));
        paint(shirt, ellipse(x, y, 48, 96, 34, 26));
        paint(skin, ellipse(x, y, 48, 46, 19, 22));
        paint(hair, std::max(ellipse(x, y, 48, 38, 22, 17), y - 36));
        paint({0.2f, 0.15f, 0.12f, 1}, std::min(circle(x, y, 41, 47, 2.6f), circle(x, y, 55, 47, 2.6f)));
        paint({0.85f, 0.35f, 0.30f, 1}, std::max(std::fabs(circle(x, y, 48, 52, 7)) - 1.3f, 54 - y));
        paint({1, 0.6f, 0.6f, 0.5f}, std::min(circle(x, y, 37, 55, 4), circle(x, y, 59, 55, 4)));
        // The rims share the eyes' centres. With radius 6 and 1 px to either side, their outer
        // edges meet at x = 48, so no separate bridge is drawn.
        if (glasses) paint({0.2f, 0.2f, 0.25f, 1}, std::min(std::fabs(circle(x, y, 41, 47, 6)) - 1, std::fabs(circle(x, y, 55, 47, 6)) - 1));
    });
    return img;
}

// ---------------------------------------------------------------- slot machine

// The cabinet: a red body with a gold rim, a row of bulbs on the arch and a dark window.
engine::Image cabinet() {
    const int w = 800, h = 980;
    engine::Image img(w, h);
    each(img, [&](float x, float y, uint8_t* p) {
        // The arch is the upper half of the ellipse, starting at y = 30; its lower half disappears
        // into the box. Joined as one distance, both get the gold rim without a seam.
        float body = std::min(roundBox(x, y, 400, 560, 380, 400, 60), ellipse(x, y, 400, 200, 360, 170));
        blend(p, {0.35f, 0.05f, 0.04f, 0.4f}, cover(body - 6));
        blend(p, kDeepGold, cover(body));
        blend(p, mix({0.95f, 0.25f, 0.18f, 1}, {0.70f, 0.08f, 0.08f, 1}, y / h), cover(body + 16));
        // The gold plate at the top where the title sits.
        float plate = roundBox(x, y, 400, 150, 250, 62, 30);
        blend(p, kDeepGold, cover(plate));
        blend(p, mix({1, 0.9f, 0.5f, 1}, kGold, (y - 90) / 120), cover(plate + 5));
        // Bulbs on the arch.
        for (int i = 0; i < 15; ++i) {
            // The angle runs from 0.08 to 0.92 of a half turn, so the row stops short of the
            // arch's ends. Bulb 0 is at about (71, 178) and bulb 7 at the crown (400, 65);
            // subtracting the cosine puts i = 0 on the left.
            float a = 3.14159f * (0.08f + 0.84f * i / 14.f);
            float bx = 400 - std::cos(a) * 340, by = 215 - std::sin(a) * 150;
            blend(p, {1, 0.95f, 0.6f, 0.35f}, cover(circle(x, y, bx, by, 16)));
            blend(p, i % 2 ? kWhite : Rgba{1, 0.9f, 0.4f, 1}, cover(circle(x, y, bx, by, 10)));
        }
        // The reel window and its chrome frame.
        float win = roundBox(x, y, 400, 500, 330, 170, 28);
        // The window's shape grown by 12 px and then by 4 px: painted from the largest down, two
        // frame rings stay visible around the dark opening.
        blend(p, {0.85f, 0.85f, 0.88f, 1}, cover(win - 12));
        blend(p, {0.55f, 0.55f, 0.60f, 1}, cover(win - 4));
        blend(p, {0.20f, 0.08f, 0.06f, 1}, cover(win));
        // The pay line.
        blend(p, {1, 0.85f, 0.3f, 0.9f}, cover(std::fabs(y - 500) - 2.5f) * cover(std::fabs(x - 400) - 345));
        // The lower panel with its coin slot.
        float low = roundBox(x, y, 400, 800, 320, 110, 30);
        blend(p, {0.55f, 0.06f, 0.07f, 1}, cover(low));
        blend(p, kDeepGold, cover(std::fabs(low) - 3));
        blend(p, {0.15f, 0.05f, 0.04f, 1}, cover(roundBox(x, y, 400, 940, 120, 14, 10)));
    });
    return img;
}

// One reel strip: cream with a soft shade at its ends, as a drum would look.
engine::Image reelStrip() {
    const int w = 200, h = 320;
    engine::Image img(w, h);
    each(img, [&](float x, float y, uint8_t* p) {
        // The shade is 0 at middle height and 1 at both ends. The exponent keeps the middle
        // bright: halfway to an end it is 0.5 to the power 2.2, about 0.22.
        float shade = std::pow(std::fabs(y - h / 2.f) / (h / 2.f), 2.2f);
        blend(p, mix(kCream, {0.72f, 0.60f, 0.50f, 1}, shade), cover(roundBox(x, y, 100, 160, 98, 158, 14)));
    });
    return img;
}

engine::Image lever() {
    const int w = 90, h = 360;
    engine::Image img(w, h);
    each(img, [&](float x, float y, uint8_t* p) {
        blend(p, {0.6f, 0.6f, 0.65f, 1}, cover(roundBox(x, y, 45, 200, 9, 150, 8)));
        blend(p, {0.9f, 0.9f, 0.95f, 1}, cover(roundBox(x, y, 42, 200, 4, 150, 4)));
        blend(p, kDeepRed, cover(circle(x, y, 45, 42, 40)));
        blend(p, {0.95f, 0.22f, 0.2f, 1}, cover(circle(x, y, 43, 40, 35)));
        blend(p, {1, 1, 1, 0.6f}, cover(circle(x, y, 32, 28, 9)));
        blend(p, kDeepGold, cover(roundBox(x, y, 45, 340, 40, 18, 10)));
    });
    return img;
}

// ---------------------------------------------------------------- piggy bank and sign-in

engine::Image pig() {
    const int w = 420, h = 360;
    engine::Image img(w, h);
    const Rgba pink{1, 0.70f, 0.75f, 1}, dark{0.85f, 0.45f, 0.52f, 1};
    each(img, [&](float x, float y, uint8_t* p) {
        blend(p, {0.4f, 0.2f, 0.2f, 0.25f}, cover(ellipse(x, y, 210, 336, 150, 16)));
        // The legs come before the body, which hides their upper ends: they run from y = 266 to
        // 334, while the body ends at 320.
        for (float lx : {130.f, 180.f, 250.f, 300.f}) blend(p, dark, cover(roundBox(x, y, lx, 300, 20, 34, 12)));
        float body = ellipse(x, y, 210, 200, 165, 120);
        blend(p, dark, cover(body));
        blend(p, mix({1, 0.80f, 0.84f, 1}, pink, (y - 90) / 220), cover(body + 6));
        // Ears.
        blend(p, dark, cover(std::max(ellipse(x, y, 120, 96, 34, 44), y - 110)));
        blend(p, dark, cover(std::max(ellipse(x, y, 290, 96, 34, 44), y - 110)));
        // The snout and its nostrils, on the left.
        float snout = ellipse(x, y, 62, 210, 38, 48);
        blend(p, dark, cover(snout));
        blend(p, {1, 0.62f, 0.68f, 1}, cover(snout + 5));
        blend(p, {0.6f, 0.25f, 0.32f, 1}, cover(std::min(ellipse(x, y, 54, 195, 7, 12), ellipse(x, y, 54, 226, 7, 12))));
        // Eye, cheek and the coin slot on the back.
        blend(p, {0.2f, 0.1f, 0.1f, 1}, cover(circle(x, y, 120, 165, 11)));
        blend(p, kWhite, cover(circle(x, y, 116, 161, 4)));
        blend(p, {1, 0.45f, 0.5f, 0.45f}, cover(ellipse(x, y, 128, 225, 22, 13)));
        blend(p, {0.55f, 0.22f, 0.3f, 1}, cover(roundBox(x, y, 235, 92, 48, 8, 7)));
        // The tail's curl on the right.
        blend(p, dark, cover(std::fabs(circle(x, y, 388, 176, 18)) - 4) * (x > 380 ? 1.f : 0.f));
        // A shine on the back.
        blend(p, {1, 1, 1, 0.45f}, cover(ellipse(x, y, 250, 130, 50, 18)));
    });
    return img;
}

// A coin stack for the piggy bank's amount.
engine::Image coins() {
    const int w = 160, h = 140;
    engine::Image img(w, h);
    each(img, [&](float x, float y, uint8_t* p) {
        for (int i = 0; i < 4; ++i) {
            // Coins are stacked from the bottom, at y = 112, 92, 72 and 52, so a higher coin
            // covers part of the one below. The darker copy 6 px lower gives the thickness.
            float cy = 112 - i * 20.f;
            blend(p, kDeepGold, cover(ellipse(x, y, 80, cy + 6, 62, 20)));
            blend(p, mix(kGold, {1, 0.95f, 0.6f, 1}, i / 4.f), cover(ellipse(x, y, 80, cy, 60, 18)));
        }
        blend(p, kDeepGold, cover(std::fabs(ellipse(x, y, 80, 52, 40, 11)) - 2));
    });
    return img;
}

// The sign-in choice cards: cream for the small reward, gold for the big one.
engine::Image card(bool big) {
    const int w = 300, h = 400;
    engine::Image img(w, h);
    const Rgba rim = big ? Rgba{0.85f, 0.35f, 0.10f, 1} : Rgba{0.80f, 0.55f, 0.30f, 1};
    const Rgba top = big ? Rgba{1, 0.88f, 0.45f, 1} : Rgba{1, 0.98f, 0.92f, 1};
    const Rgba bottom = big ? Rgba{1, 0.66f, 0.22f, 1} : Rgba{1, 0.90f, 0.76f, 1};
    each(img, [&](float x, float y, uint8_t* p) {
        blend(p, {0.4f, 0.2f, 0.05f, 0.3f}, cover(roundBox(x, y, 150, 206, 144, 192, 30)));
        blend(p, rim, cover(roundBox(x, y, 150, 200, 144, 192, 30)));
        blend(p, mix(top, bottom, y / h), cover(roundBox(x, y, 150, 200, 134, 182, 24)));
        if (big) {
            blend(p, {1, 1, 0.85f, 0.35f}, cover(circle(x, y, 150, 170, 100)));
            envelope(p, x, y, 150, 170, 120, 150);
        } else {
            float r = std::hypot(x - 150, y - 170);
            blend(p, kDeepGold, cover(r - 66));
            blend(p, kGold, cover(r - 58));
            blend(p, kDeepGold, cover(std::fabs(r - 42) - 3));
        }
    });
    return img;
}

engine::Image bigEnvelope() {
    const int w = 460, h = 560;
    engine::Image img(w, h);
    each(img, [&](float x, float y, uint8_t* p) {
        // The envelope hides this glow above and below, so it shows at the left and right, where
        // it reaches 228 px from the centre against the envelope's 190.
        blend(p, {1, 0.9f, 0.5f, 0.35f}, cover(circle(x, y, 230, 280, 228)));
        envelope(p, x, y, 230, 290, 380, 480);
    });
    return img;
}

engine::Image closeButton() {
    const int s = 96;
    engine::Image img(s, s);
    each(img, [&](float x, float y, uint8_t* p) {
        blend(p, {0.4f, 0.2f, 0.1f, 0.3f}, cover(circle(x, y, 48, 51, 42)));
        blend(p, {0.98f, 0.93f, 0.82f, 1}, cover(circle(x, y, 48, 48, 42)));
        blend(p, {0.80f, 0.45f, 0.20f, 1}, cover(std::fabs(circle(x, y, 48, 48, 42)) - 2.5f));
        float dx = x - 48, dy = y - 48;
        // a and b are the distances to the two diagonals; dividing by the square root of 2 turns
        // the sums into pixels.
        float a = std::fabs(dx + dy) / 1.4142f, b = std::fabs(dx - dy) / 1.4142f;
        // Each bar lies within 5 px of one diagonal and ends 20 px from the centre; min joins the
        // two into a cross.
        float bar = std::min(std::max(a - 5, b - 20), std::max(b - 5, a - 20));
        blend(p, {0.78f, 0.36f, 0.16f, 1}, cover(bar));
    });
    return img;
}

// A soft round spark for the particle effects.
engine::Image spark() {
    const int s = 64;
    engine::Image img(s, s);
    each(img, [&](float x, float y, uint8_t* p) {
        float r = std::hypot(x - 32, y - 32) / 32;
        // The light fades to 0 where the circle touches the picture's edges, so no square outline
        // shows. Squaring concentrates it: halfway out the opacity is 0.25.
        float a = std::clamp(1 - r, 0.f, 1.f);
        blend(p, {1, 0.9f, 0.45f, 1}, a * a);
        blend(p, kWhite, cover(starDist(x, y, 32, 32, 22, 6)) * 0.8f);
    });
    return img;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <asset dir>\n", argv[0]);
        return 2;
    }
    const std::string root = argv[1];
    const std::string daily = root + "/Texture/daily/";
    bool ok = true;
    // The save stands left of &&, so it runs even after an earlier failure and the remaining
    // pictures are still written.
    ok = artkit::savePicture(cabinet(), daily + "cabinet.png") && ok;
    ok = artkit::savePicture(reelStrip(), daily + "reel.png") && ok;
    ok = artkit::savePicture(lever(), daily + "lever.png") && ok;
    ok = artkit::savePicture(pig(), daily + "pig.png") && ok;
    ok = artkit::savePicture(coins(), daily + "coins.png") && ok;
    ok = artkit::savePicture(card(false), daily + "card_small.png") && ok;
    ok = artkit::savePicture(card(true), daily + "card_big.png") && ok;
    ok = artkit::savePicture(bigEnvelope(), daily + "envelope.png") && ok;
    ok = artkit::savePicture(closeButton(), daily + "close.png") && ok;
    ok = artkit::savePicture(spark(), daily + "spark.png") && ok;
    for (int k = 1; k <= 6; ++k)
        ok = artkit::savePicture(symbol(k), root + "/Texture/Ui/Lottery/" + std::to_string(k) + ".png") && ok;
    for (int k = 1; k <= 72; ++k)
        ok = artkit::savePicture(portrait(k), root + "/Texture/Guoqi/" + std::to_string(k) + ".png") && ok;
    return ok ? 0 : 1;
}
