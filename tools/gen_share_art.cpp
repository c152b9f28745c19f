// Draws the invitation pictures: the home poster "single_1" (720 x 1280, a white card where the
// 270-pixel QR code lands 90 px from the right and 74 px above the bottom), five carousel posters
// (540 x 960, the code's card 60 px from the right and 52 px above the bottom), the avatar
// stand-ins ("default", "share/1"), the empty grid cell ("share/fir_add"), the ranking medals
// ("pop_no0" to "pop_no2"), the share panel's pieces under Texture/Share/ and the earlier share
// screen's (its pop-up poster, the prize pool, a progress bar).
//   gen_share_art <asset dir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "engine/backend/sdl/FontLocator.h"
#include "engine/backend/sdl/TtfFontRenderer.h"
#include "engine/render/Image.h"
#include "tools/ArtKit.h"

namespace {

struct Rgb {
    float r, g, b;
};

Rgb mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

void blend(engine::Image& img, int x, int y, Rgb c, float a) {
    if (x < 0 || y < 0 || x >= img.width || y >= img.height || a <= 0) return;
    uint8_t* p = img.pixel(x, y);
    const float da = p[3] / 255.f, oa = a + da * (1 - a);
    auto ch = [&](uint8_t& d, float s) {
        d = static_cast<uint8_t>(std::lround(oa > 0 ? (s * a + d * da * (1 - a)) / oa : 0));
    };
    ch(p[0], c.r);
    ch(p[1], c.g);
    ch(p[2], c.b);
    p[3] = static_cast<uint8_t>(std::lround(oa * 255));
}

// Fills every pixel whose signed distance (negative inside) `sdf` gives, in colour c.
void fill(engine::Image& img, const std::function<float(float, float)>& sdf, Rgb c, float alpha = 1.f) {
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) blend(img, x, y, c, alpha * artkit::softCover(sdf(x + 0.5f, y + 0.5f)));
}

auto disc(float cx, float cy, float r) {
    return [=](float x, float y) { return std::hypot(x - cx, y - cy) - r; };
}
auto box(float x0, float y0, float w, float h, float r) {
    return [=](float x, float y) {
        const float qx = std::fabs(x - x0 - w / 2) - (w / 2 - r), qy = std::fabs(y - y0 - h / 2) - (h / 2 - r);
        return std::hypot(std::max(qx, 0.f), std::max(qy, 0.f)) + std::min(std::max(qx, qy), 0.f) - r;
    };
}

// A warm vertical gradient with soft light circles and scattered coins.
engine::Image posterBase(int w, int h, Rgb top, Rgb bottom, unsigned seed) {
    engine::Image img(w, h);
    for (int y = 0; y < h; ++y) {
        const Rgb c = mix(top, bottom, float(y) / float(h - 1));
        for (int x = 0; x < w; ++x) {
            uint8_t* p = img.pixel(x, y);
            p[0] = uint8_t(c.r), p[1] = uint8_t(c.g), p[2] = uint8_t(c.b), p[3] = 255;
        }
    }
    unsigned s = seed;
    auto rnd = [&s] {
        s = s * 1103515245u + 12345u;
        return float((s >> 8) & 0xffff) / 65535.f;
    };
    for (int i = 0; i < 6; ++i) fill(img, disc(rnd() * w, rnd() * h * 0.6f, w * (0.12f + rnd() * 0.2f)), {255, 255, 255}, 0.08f);
    for (int i = 0; i < 14; ++i) {
        const float cx = rnd() * w, cy = h * 0.08f + rnd() * h * 0.5f, r = w * (0.02f + rnd() * 0.025f);
        fill(img, disc(cx, cy, r), {255, 196, 48});
        fill(img, disc(cx, cy, r * 0.68f), {255, 224, 120});
        fill(img, box(cx - r * 0.12f, cy - r * 0.45f, r * 0.24f, r * 0.9f, r * 0.1f), {230, 150, 20});
    }
    return img;
}

// A red envelope with a gold clasp centred at (cx, cy), wh wide.
void envelope(engine::Image& img, float cx, float cy, float wh) {
    const float w = wh, h = wh * 1.3f;
    fill(img, box(cx - w / 2, cy - h / 2, w, h, w * 0.1f), {214, 48, 39});
    fill(img, [=](float x, float y) { return std::hypot((x - cx) / w * 1.1f, (y - cy + h * 0.42f) / h * 2.2f) * w - w * 0.55f; },
         {236, 72, 56});
    fill(img, disc(cx, cy - h * 0.08f, w * 0.17f), {255, 200, 64});
    fill(img, disc(cx, cy - h * 0.08f, w * 0.11f), {255, 226, 130});
}

// One line of text centred on (cx, cy).
void caption(engine::Image& img, engine::FontRenderer& fonts, const std::string& text, int size, bool bold, float cx,
             float cy, Rgb c) {
    engine::Image glyphs;
    if (!fonts.available() || !fonts.render(text, size, bold, glyphs) || glyphs.empty()) {
        std::fprintf(stderr, "no font for the poster caption \"%s\"\n", text.c_str());
        return;
    }
    const int ox = int(std::lround(cx - glyphs.width / 2.f)), oy = int(std::lround(cy - glyphs.height / 2.f));
    for (int y = 0; y < glyphs.height; ++y)
        for (int x = 0; x < glyphs.width; ++x) blend(img, ox + x, oy + y, c, glyphs.pixel(x, y)[3] / 255.f);
}

// The white card a QR code lands on: qr pixels square, its lower-left corner at
// (w - qr - right, h - bottom) in texture rows from the top; beside it, a panel that says what
// the code is for.
void qrCard(engine::Image& img, engine::FontRenderer& fonts, int qr, int right, int bottom) {
    const float x0 = float(img.width - qr - right), y1 = float(img.height - bottom), pad = qr * 0.08f;
    fill(img, box(x0 - pad, y1 - qr - pad, qr + 2 * pad, qr + 2 * pad, pad), {0, 0, 0}, 0.18f);
    fill(img, box(x0 - pad + 3, y1 - qr - pad - 3, qr + 2 * pad - 6, qr + 2 * pad - 4, pad), {255, 255, 255});
    const float tw = x0 - pad * 3, ty = y1 - qr - pad;
    if (tw <= qr * 0.4f) return;
    fill(img, box(pad * 1.5f, ty, tw - pad, qr + 2 * pad, pad), {255, 248, 230}, 0.92f);
    const float cx = pad * 1.5f + (tw - pad) / 2, cy = ty + qr / 2.f + pad;
    caption(img, fonts, "扫码领红包", int(qr * 0.17f), true, cx, cy - qr * 0.2f, {200, 44, 30});
    caption(img, fonts, "邀请好友 一起赚", int(qr * 0.105f), false, cx, cy + qr * 0.05f, {120, 66, 30});
    caption(img, fonts, "长按识别二维码 →", int(qr * 0.095f), false, cx, cy + qr * 0.27f, {160, 100, 60});
}

engine::Image avatar(Rgb bg, Rgb fg) {
    engine::Image img(96, 96);
    fill(img, disc(48, 48, 46), bg);
    fill(img, disc(48, 38, 17), fg);
    fill(img, [](float x, float y) { return std::max(std::hypot((x - 48) / 30, (y - 92) / 26) * 28 - 28, std::hypot(x - 48, y - 48) - 46); }, fg);
    return img;
}

engine::Image medal(Rgb c, Rgb rim) {
    engine::Image img(56, 56);
    fill(img, box(17, 0, 9, 24, 2), {214, 48, 39});
    fill(img, box(30, 0, 9, 24, 2), {236, 72, 56});
    fill(img, disc(28, 34, 20), rim);
    fill(img, disc(28, 34, 15), c);
    return img;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <asset dir>\n", argv[0]);
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    bool ok = true;
    engine::TtfFontRenderer fonts(engine::fonts::locateTextFaces(""));

    engine::Image single = posterBase(720, 1280, {255, 120, 72}, {255, 196, 120}, 7);
    envelope(single, 360, 430, 300);
    qrCard(single, fonts, 270, 90, 74);
    ok = artkit::savePicture(single, dir + "single_1.png") && ok;

    const Rgb themes[5][2] = {{{250, 92, 70}, {255, 170, 110}},
                              {{255, 140, 60}, {255, 214, 120}},
                              {{232, 64, 96}, {255, 150, 140}},
                              {{80, 170, 120}, {190, 234, 160}},
                              {{90, 120, 230}, {170, 200, 255}}};
    for (int i = 0; i < 5; ++i) {
        engine::Image p = posterBase(540, 960, themes[i][0], themes[i][1], 11u + unsigned(i) * 17u);
        envelope(p, 270, 330, 200 - float(i % 2) * 30);
        qrCard(p, fonts, 180, 60, 52);
        ok = artkit::savePicture(p, dir + "Texture/Share/poster_" + std::to_string(i) + ".png") && ok;
    }

    // The earlier share pop-up's poster: its 180-pixel code lands 65 px from the right and 37 px
    // above the bottom.
    {
        engine::Image p = posterBase(540, 960, {246, 86, 60}, {255, 190, 120}, 97);
        envelope(p, 270, 330, 190);
        qrCard(p, fonts, 180, 65, 37);
        ok = artkit::savePicture(p, dir + "Texture/Share/pop_poster.png") && ok;
    }
    // The earlier screen: the prize pool's heap of envelopes and coins, a progress bar.
    {
        engine::Image pool(300, 240);
        fill(pool, [](float x, float y) { return std::hypot((x - 150) / 140, (y - 205) / 30) * 30 - 30; }, {230, 150, 20}, 0.5f);
        envelope(pool, 95, 140, 100);
        envelope(pool, 205, 136, 108);
        envelope(pool, 150, 124, 118);
        for (int i = 0; i < 7; ++i) {
            const float cx = 40 + i * 37.f, cy = 200 - float(i % 2) * 14, r = 22;
            fill(pool, disc(cx, cy, r), {240, 160, 20});
            fill(pool, disc(cx, cy, r * 0.72f), {255, 214, 80});
        }
        ok = artkit::savePicture(pool, dir + "Texture/Share/pool.png") && ok;
        engine::Image barBg(64, 32);
        fill(barBg, box(0, 0, 64, 32, 16), {160, 40, 30});
        fill(barBg, box(2, 2, 60, 28, 14), {255, 226, 200});
        ok = artkit::savePicture(barBg, dir + "Texture/Share/bar_bg.png", 15) && ok;
        // Drawn at the size it is shown: a filled image is cut, not stretched.
        engine::Image barFill(560, 36);
        fill(barFill, box(3, 3, 554, 30, 15), {255, 170, 40});
        fill(barFill, box(12, 7, 536, 9, 4), {255, 230, 150}, 0.8f);
        ok = artkit::savePicture(barFill, dir + "Texture/Share/bar_fill.png") && ok;
    }

    ok = artkit::savePicture(avatar({214, 219, 228}, {255, 255, 255}), dir + "default.png") && ok;
    ok = artkit::savePicture(avatar({255, 196, 120}, {255, 245, 230}), dir + "share/1.png") && ok;
    {
        engine::Image add(96, 96);
        fill(add, disc(48, 48, 46), {255, 240, 226});
        fill(add, [](float x, float y) { return std::fabs(std::hypot(x - 48, y - 48) - 42) - 2; }, {246, 150, 110});
        fill(add, box(45, 28, 6, 40, 3), {246, 120, 80});
        fill(add, box(28, 45, 40, 6, 3), {246, 120, 80});
        ok = artkit::savePicture(add, dir + "share/fir_add.png") && ok;
    }
    ok = artkit::savePicture(medal({255, 206, 64}, {230, 160, 20}), dir + "pop_no0.png") && ok;
    ok = artkit::savePicture(medal({214, 222, 232}, {160, 172, 188}), dir + "pop_no1.png") && ok;
    ok = artkit::savePicture(medal({232, 160, 110}, {180, 110, 70}), dir + "pop_no2.png") && ok;

    // Panel pieces: a cream sheet and white card (nine-slice), red and orange buttons, a coin.
    {
        engine::Image sheet(96, 96);
        fill(sheet, box(0, 0, 96, 96, 28), {255, 246, 232});
        ok = artkit::savePicture(sheet, dir + "Texture/Share/sheet.png", 32) && ok;
        engine::Image card(64, 64);
        fill(card, box(0, 0, 64, 64, 16), {255, 255, 255});
        ok = artkit::savePicture(card, dir + "Texture/Share/card.png", 20) && ok;
        engine::Image red(96, 64);
        fill(red, box(0, 0, 96, 64, 32), {206, 40, 34});
        fill(red, box(2, 2, 92, 56, 28), {246, 82, 58});
        ok = artkit::savePicture(red, dir + "Texture/Share/btn_red.png", 31) && ok;
        engine::Image orange(96, 64);
        fill(orange, box(0, 0, 96, 64, 32), {226, 128, 20});
        fill(orange, box(2, 2, 92, 56, 28), {255, 178, 48});
        ok = artkit::savePicture(orange, dir + "Texture/Share/btn_orange.png", 31) && ok;
        engine::Image coin(64, 64);
        fill(coin, disc(32, 32, 30), {240, 160, 20});
        fill(coin, disc(32, 32, 23), {255, 214, 80});
        fill(coin, box(28, 18, 8, 28, 3), {230, 140, 20});
        ok = artkit::savePicture(coin, dir + "Texture/Share/coin.png") && ok;
        engine::Image tick(40, 40);
        fill(tick, disc(20, 20, 19), {76, 175, 80});
        fill(tick, [](float x, float y) {
            auto seg = [&](float ax, float ay, float bx, float by) {
                const float dx = bx - ax, dy = by - ay;
                const float t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.f, 1.f);
                return std::hypot(x - ax - t * dx, y - ay - t * dy);
            };
            return std::min(seg(11, 21, 17, 27), seg(17, 27, 29, 13)) - 3;
        }, {255, 255, 255});
        ok = artkit::savePicture(tick, dir + "Texture/Share/tick.png") && ok;
    }
    return ok ? 0 : 1;
}
