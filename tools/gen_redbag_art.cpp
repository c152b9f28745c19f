// Draws the red-envelope dialog: its pictures into assets/Texture/Ui/ (the closed envelope with
// its flap, the level-pass envelope with a gold flap and band, the opened envelope with the cream
// letter showing above the front pocket, the gold and copper open buttons, a button, a glow) and
// its skin assets/Panel/Panel_RedBag.json, laid out on those pictures.
//   gen_redbag_art <asset dir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/render/Image.h"
#include "tools/ArtKit.h"

namespace {

using artkit::Rgba;
using artkit::blend;
using artkit::each;
using artkit::roundBox;
using artkit::mix;

float cover(float d) { return artkit::softCover(d); }

constexpr Rgba kRedTop{0.93f, 0.26f, 0.18f, 1};
constexpr Rgba kRedBottom{0.76f, 0.13f, 0.11f, 1};
constexpr Rgba kFlapTop{0.98f, 0.38f, 0.25f, 1};
constexpr Rgba kFlapBottom{0.89f, 0.24f, 0.17f, 1};
constexpr Rgba kGold{1.0f, 0.83f, 0.42f, 1};
constexpr Rgba kGoldDeep{0.93f, 0.62f, 0.20f, 1};
constexpr Rgba kShadow{0.35f, 0.04f, 0.02f, 0.45f};
constexpr Rgba kCream{1.0f, 0.97f, 0.90f, 1};

// Distance above the flap's lower edge, which dips toward the middle: positive below it.
float flapEdge(float x, float w, float h, float top, float dip) {
    float u = (x - w / 2) / (w / 2);
    // The result is a row in pixels, not a distance, so callers compare it with y. With h = 720,
    // top = 0.30 and dip = 0.12 it is 216 at the sides and 302.4 in the middle.
    return h * (top + dip * (1 - u * u));
}

// Four-lobed gold flourishes in the corners, as printed on paper envelopes.
void cornerFlourish(float x, float y, float cx, float cy, float s, uint8_t* p, Rgba c) {
    float dx = x - cx, dy = y - cy;
    float r = std::hypot(dx, dy);
    float ang = std::atan2(dy, dx);
    // The absolute cosine of twice the angle peaks four times per turn, at the right, bottom, left
    // and top, which makes the four lobes. For s = 26 the radius swings between 14.3 and 26.
    float petal = s * (0.55f + 0.45f * std::fabs(std::cos(2 * ang)));
    blend(p, c, cover(r - petal) * 0.85f);
    // The centre dot takes the colour of the body's lower end, so it looks like a hole in the
    // print; that match holds near the bottom corners, where the callers place it.
    blend(p, kRedBottom, cover(r - s * 0.28f));
}

// The closed envelope: the body, its folded-down flap with a soft shadow under its edge, a gold
// inner rim and flourishes. `pass` gives the level-pass look: a gold flap and a cream band
// across the lower part for the brown description.
engine::Image closedEnvelope(bool pass) {
    const int w = 540, h = 720;
    engine::Image img(w, h);
    each(img, [&](float x, float y, uint8_t* p) {
        // The 6 px margin leaves room for the shadow, which is shifted 5 px down and so ends 1 px
        // above the picture's bottom.
        float body = roundBox(x, y, w / 2.f, h / 2.f, w / 2.f - 6, h / 2.f - 6, 42);
        blend(p, {0.3f, 0.02f, 0.0f, 0.35f}, cover(roundBox(x, y, w / 2.f, h / 2.f + 5, w / 2.f - 6, h / 2.f - 6, 42)));
        blend(p, mix(kRedTop, kRedBottom, y / h), cover(body));
        // What follows belongs inside the body; leaving here keeps it from being painted over the
        // shadow around it.
        if (body > 0) return;
        // Gold rim inside the edge.
        blend(p, kGold, cover(std::fabs(body + 16) - 2.0f) * 0.9f);
        if (pass) {
            float band = roundBox(x, y, w / 2.f, h * 0.80f, w / 2.f - 40, h * 0.085f, 26);
            blend(p, mix(kCream, {1.0f, 0.90f, 0.70f, 1}, (y - h * 0.72f) / (h * 0.17f)), cover(band));
            blend(p, kGoldDeep, cover(std::fabs(band) - 2.5f));
        } else {
            cornerFlourish(x, y, 52, h - 52, 26, p, kGold);
            cornerFlourish(x, y, w - 52, h - 52, 26, p, kGold);
        }
        // The shadow fades from 0.6 at this row to nothing 22 px below it, passing 0.3 at 11 px.
        // It goes on before the flap, so that it stays underneath.
        float edge = flapEdge(x, w, h, 0.30f, 0.12f);
        // Shadow the flap casts on the body, then the flap itself.
        if (y > edge) blend(p, kShadow, std::clamp(1 - (y - edge) / 22.f, 0.f, 1.f) * 0.6f);
        float inFlap = cover(y - edge);
        Rgba flap = pass ? mix({1.0f, 0.86f, 0.45f, 1}, {0.96f, 0.63f, 0.22f, 1}, y / edge)
                         : mix(kFlapTop, kFlapBottom, y / edge);
        // body + 1 holds the flap 1 px inside the body's outline, so that its colour does not show
        // past the red edge.
        blend(p, flap, inFlap * cover(body + 1));
        blend(p, pass ? Rgba{0.70f, 0.30f, 0.08f, 1} : kGold, cover(std::fabs(y - edge) - 1.6f) * cover(body + 10));
        if (!pass && y < edge) {
            // A faint shine on the flap.
            float shine = roundBox(x, y, w * 0.32f, h * 0.08f, w * 0.14f, h * 0.025f, h * 0.025f);
            blend(p, {1, 1, 1, 0.12f}, cover(shine));
        }
    });
    return img;
}

// The envelope torn open: its flap folded up behind, a cream letter rising out of it (where the
// amount is written) and the front pocket with a curved mouth.
engine::Image openedEnvelope() {
    const int w = 570, h = 750;
    engine::Image img(w, h);
    const float bodyTop = h * 0.20f;
    each(img, [&](float x, float y, uint8_t* p) {
        // The flap standing up behind the letter: a rounded triangle above the body.
        float u = (x - w / 2.f) / (w / 2.f - 8);
        // An arch that peaks at y = 22.5 in the middle and comes down to bodyTop, 150, at u = -1
        // and u = 1.
        float flapTop = bodyTop - h * 0.17f * (1 - u * u);
        // Past |u| = 1 the curve drops below bodyTop and would paint slivers at the sides. The
        // second cover lets the flap run to y = 160, 2 px past the top of the back at 158, so no
        // gap opens between them.
        if (std::fabs(u) <= 1) blend(p, mix({0.80f, 0.16f, 0.12f, 1}, {0.70f, 0.12f, 0.10f, 1}, y / bodyTop),
                                     cover(flapTop - y) * cover(y - bodyTop - 10));
        // The back of the body.
        float back = roundBox(x, y, w / 2.f, (bodyTop + h) / 2.f, w / 2.f - 8, (h - bodyTop) / 2.f - 8, 14);
        blend(p, {0.3f, 0.02f, 0.0f, 0.35f}, cover(back - 4));
        blend(p, {0.72f, 0.12f, 0.10f, 1}, cover(back));
        // The letter.
        float card = roundBox(x, y, w / 2.f, h * 0.36f, w * 0.40f, h * 0.27f, 26);
        // The letter spans rows 67.5 to 472.5. The pocket is painted later and hides it from the
        // mouth down, at row 375 near the sides and 420 in the middle.
        blend(p, {0.55f, 0.20f, 0.05f, 0.25f}, cover(card - 3));
        blend(p, mix(kCream, {1.0f, 0.93f, 0.80f, 1}, (y - h * 0.09f) / (h * 0.54f)), cover(card));
        blend(p, {0.95f, 0.75f, 0.45f, 1}, cover(std::fabs(card + 12) - 1.2f));
        // The front pocket, its mouth dipping in the middle.
        float mouth = flapEdge(x, w, h, 0.50f, 0.06f);
        // The larger distance keeps the part of the back that lies below the mouth.
        float front = std::max(back, mouth - y);
        // Darkens the 18 px above the mouth, where the letter slips into the pocket. Below the
        // mouth the clamped value stays at 1, and the y test sets it to 0.
        blend(p, kShadow, std::clamp(1 - (mouth - y) / 18.f, 0.f, 1.f) * 0.5f * cover(back) * (y < mouth ? 1.f : 0.f));
        blend(p, mix(kRedTop, kRedBottom, (y - mouth) / (h - mouth)), cover(front));
        blend(p, kGold, cover(std::fabs(y - mouth - 8) - 1.8f) * cover(back + 14));
        // This rim follows the whole back; the middle factor drops it above the pocket, so that it
        // does not cross the letter.
        blend(p, kGold, cover(std::fabs(back + 16) - 2.0f) * cover(mouth + 6 - y) * 0.9f);
        cornerFlourish(x, y, 58, h - 58, 26, p, kGold);
        cornerFlourish(x, y, w - 58, h - 58, 26, p, kGold);
    });
    return img;
}

// The round open button: a raised coin with a rim and an inner ring, gold or copper.
engine::Image coinButton(Rgba light, Rgba deep, Rgba rim) {
    const int s = 300;
    engine::Image img(s, s);
    each(img, [&](float x, float y, uint8_t* p) {
        float r = std::hypot(x - 150, y - 150);
        // The shadow sits 8 px lower than the coin. Its bottom, 158 + 142 = 300, just reaches the
        // picture's edge, so a larger radius or shift would be cut off.
        blend(p, {0.35f, 0.08f, 0.0f, 0.45f}, cover(std::hypot(x - 150, y - 158) - 142));
        blend(p, rim, cover(r - 142));
        blend(p, mix(light, deep, (y - 20) / 260), cover(r - 128));
        blend(p, rim, cover(std::fabs(r - 108) - 3) * 0.8f);
        float shine = roundBox(x, y, 150, 70, 70, 22, 22);
        blend(p, {1, 1, 1, 0.30f}, cover(shine) * cover(r - 120));
    });
    return img;
}

engine::Image button() {
    const int w = 480, h = 130;
    engine::Image img(w, h);
    each(img, [&](float x, float y, uint8_t* p) {
        // The dark plate ends at y = 126 and the bright face at 118, so 8 px stay visible below as
        // the button's thickness.
        blend(p, {0.72f, 0.30f, 0.06f, 1}, cover(roundBox(x, y, w / 2.f, h / 2.f + 5, w / 2.f - 4, h / 2.f - 9, 56)));
        blend(p, mix({1.0f, 0.90f, 0.45f, 1}, {1.0f, 0.66f, 0.20f, 1}, y / h),
              cover(roundBox(x, y, w / 2.f, h / 2.f - 2, w / 2.f - 4, h / 2.f - 10, 54)));
        blend(p, {1, 1, 1, 0.35f}, cover(roundBox(x, y, w / 2.f, h * 0.30f, w / 2.f - 50, 12, 12)));
    });
    return img;
}

engine::Image glow() {
    const int s = 512;
    engine::Image img(s, s);
    each(img, [&](float x, float y, uint8_t* p) {
        float dx = x - 256, dy = y - 256;
        float r = std::hypot(dx, dy) / 256;
        // band swings 14 times per turn, which gives 14 rays. With a whole number they stay evenly
        // spaced across the left side, where atan2 jumps from pi to -pi.
        float band = 0.5f + 0.5f * std::cos(std::atan2(dy, dx) * 14);
        // The first clamp gives the rays flat tops and steep sides: 0 up to a band of 0.40, full
        // from about 0.73. The second fades them to 0 at r = 1, before the square's corners.
        float rays = std::clamp((band - 0.40f) * 3, 0.f, 1.f) * std::clamp(1 - r, 0.f, 1.f);
        blend(p, {1, 0.90f, 0.55f, 0.55f}, rays);
        // The halo ends at r = 1 / 1.6 = 0.625, which is 160 px from the centre.
        float halo = std::clamp(1 - r * 1.6f, 0.f, 1.f);
        blend(p, {1, 0.95f, 0.75f, 0.7f}, halo * halo);
    });
    return img;
}

// ---- the skin ----

using Json = nlohmann::ordered_json;

// nlohmann turns a braced list of pairs that start with a string into an object, and {w, h} into
// an array.
Json rect(float w, float h) { return {{"type", "RectTransform"}, {"sizeDelta", {w, h}}}; }

Json node(const std::string& name, float x, float y, float w, float h, Json components = Json::array(),
          Json children = Json::array()) {
    Json n = {{"name", name}, {"layer", 5}, {"position", {x, y}}};
    // The RectTransform goes in front of the given components, so callers pass just the rest and
    // give the size as w and h.
    Json comps = Json::array({rect(w, h)});
    for (auto& c : components) comps.push_back(c);
    n["components"] = comps;
    if (!children.empty()) n["children"] = children;
    return n;
}

Json image(const std::string& sprite, bool raycast = false, const char* color = "#FFFFFF") {
    return {{"type", "Image"}, {"sprite", sprite}, {"color", color}, {"raycastTarget", raycast}};
}

Json text(const std::string& t, int size, const char* color, const char* outline = nullptr) {
    Json j = {{"type", "Text"},
              {"text", t},
              {"fontSize", size},
              {"color", color},
              {"alignment", "MiddleCenter"},
              {"horizontalOverflow", "Overflow"},
              {"verticalOverflow", "Overflow"},
              {"richText", false},
              {"raycastTarget", false},
              {"fontStyle", "Bold"}};
    // Without an outline colour both outline keys are left out rather than written empty.
    if (outline) {
        j["outlineColor"] = outline;
        j["outlineDistance"] = {3, -3};
    }
    return j;
}

Json button(const std::string& name, float x, float y, const std::string& label) {
    // The picture takes the taps and the label does not, as text() sets raycastTarget to false.
    // 480 x 130 is the size red_btn.png is drawn at, so it is not stretched.
    return node(name, x, y, 480, 130, Json::array({image("Texture/Ui/red_btn", true), {{"type", "Button"}}}),
                Json::array({node("Text", 0, 6, 480, 130, Json::array({text(label, 52, "#8A2E08")}))}));
}

// A plain text that can be tapped.
Json textButton(const std::string& name, float x, float y, const std::string& label) {
    // The last two digits of the colour set alpha to 00: the picture is invisible but still marks
    // the area that can be tapped.
    return node(name, x, y, 360, 80, Json::array({image("Texture/Ui/red_btn", true, "#FFFFFF00"), {{"type", "Button"}}}),
                Json::array({node("Text", 0, 0, 360, 80, Json::array({text(label, 38, "#FFE2B0")}))}));
}

Json skin() {
    // Above the native ad, which takes the bottom third of the screen.
    Json closed = node("RedNormal", 0, 200, 720, 960, Json::array({image("Texture/Ui/red_bag", true), {{"type", "Button"}}}),
                       Json::array({
                           node("Title", 0, 350, 700, 90, Json::array({text("恭喜获得现金红包", 60, "#FFE6A8", "#8A1A0E")})),
                           node("Sub", 0, 262, 700, 60, Json::array({text("看视频 开红包", 40, "#FFD9A0")})),
                           node("Btn_Open", 0, 96, 250, 250,
                                Json::array({image("Texture/Ui/red_kai", true), {{"type", "Button"}}}),
                                Json::array({node("Text", 0, 4, 250, 250, Json::array({text("开", 120, "#9A3A0A")}))})),
                           node("RedDesc", 0, -290, 620, 80, Json::array({text("", 36, "#FFE6A8")})),
                           textButton("Btn_Normal_Close", 0, -525, "放弃红包"),
                       }));
    // 760 x 1000 is the 570 x 750 of red_open.png times 4/3, so the picture keeps its proportions.
    // Btn_With_Draw and Btn_Open_Close have the same position and size, so they overlap if both
    // are shown.
    Json opened = node("RedOpen", 0, 190, 760, 1000, Json::array({image("Texture/Ui/red_open")}),
                       Json::array({
                           node("Title", 0, 330, 600, 70, Json::array({text("恭喜获得", 46, "#B0502A")})),
                           node("CurrentValue", 0, 210, 600, 170, Json::array({text("0", 150, "#E8401E")})),
                           node("Unit", 0, 105, 600, 60, Json::array({text("红包券", 40, "#B0502A")})),
                           node("TotalValue", 0, -120, 700, 70, Json::array({text("总金额:0.00元", 46, "#FFE6A8", "#8A1A0E")})),
                           button("Btn_With_Draw", 0, -260, "去提现"),
                           button("Btn_Open_Close", 0, -260, "开心收下"),
                           textButton("Btn_With_Draw_Close", 0, -395, "直接收下"),
                       }));
    // Has to be set before `opened` is copied into the root's children below. RedOpen and RedNew
    // are both switched off, which leaves RedNormal as the envelope shown at first.
    opened["active"] = false;
    Json fresh = node("RedNew", 0, 190, 760, 1000, Json::array({image("Texture/Ui/red_open")}),
                      Json::array({
                          node("Title", 0, 330, 600, 70, Json::array({text("新人专享红包", 46, "#B0502A")})),
                          node("NewCurrentValue", 0, 210, 600, 170, Json::array({text("0", 150, "#E8401E")})),
                          node("Unit", 0, 105, 600, 60, Json::array({text("红包券", 40, "#B0502A")})),
                          node("Note", 0, -120, 700, 70, Json::array({text("红包券可兑换现金 随时提现", 40, "#FFE6A8", "#8A1A0E")})),
                          button("Btn_New_Get", 0, -260, "立即领取"),
                      }));
    fresh["active"] = false;
    Json root = {{"name", "Panel_RedBag"}, {"layer", 5}, {"components", Json::array({rect(1080, 1920)})}};
    root["children"] = Json::array({
        node("bgImag", 0, 290, 1300, 1300, Json::array({image("Texture/Ui/red_glow")})),
        closed,
        opened,
        fresh,
    });
    return root;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <asset dir>\n", argv[0]);
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/Texture/Ui/";
    // skin() refers to pictures in this folder without the ".png", so renaming one it uses means
    // changing it there too.
    bool ok = artkit::savePicture(closedEnvelope(false), dir + "red_bag.png");
    // The save comes before `&& ok`, so an earlier failure does not skip it.
    ok = artkit::savePicture(closedEnvelope(true), dir + "pop_red_tong.png") && ok;
    ok = artkit::savePicture(openedEnvelope(), dir + "red_open.png") && ok;
    ok = artkit::savePicture(coinButton({1.0f, 0.92f, 0.55f, 1}, {0.98f, 0.70f, 0.22f, 1}, {0.80f, 0.45f, 0.10f, 1}),
                             dir + "red_kai.png") && ok;
    ok = artkit::savePicture(coinButton({0.98f, 0.72f, 0.45f, 1}, {0.78f, 0.42f, 0.18f, 1}, {1.0f, 0.82f, 0.40f, 1}),
                             dir + "red_kai_tong.png") && ok;
    ok = artkit::savePicture(button(), dir + "red_btn.png") && ok;
    ok = artkit::savePicture(glow(), dir + "red_glow.png") && ok;
    const std::string panel = std::string(argv[1]) + "/Panel/Panel_RedBag.json";
    std::ofstream out(panel);
    // dump throws on text that is not valid UTF-8, so the Chinese labels need this source to stay
    // in that encoding.
    out << skin().dump(1) << "\n";
    // A failed open also makes this test true, and writing to such a stream does nothing, so one
    // check covers both steps.
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", panel.c_str());
        ok = false;
    }
    return ok ? 0 : 1;
}
