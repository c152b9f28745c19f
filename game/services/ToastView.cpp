/*
 * Builds and drives the on-screen tip. create() makes the node and builds a hidden canvas with a
 * bar and a label; show() then fills in the text, fits the bar to it, makes the node active and
 * schedules the fade that hides it again. The node's active flag is the only record of whether a
 * tip is up, so it stays set during the fade.
 */
#include "game/services/ToastView.h"

#include <algorithm>
#include <cmath>

#include "engine/loop/Engine.h"
#include "engine/render/Image.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace {

constexpr int kCorner = 28;
constexpr int kFontSize = 40;

// Rounded dark picture for a sliced bar; drawn here so the tip needs no asset.
engine::Sprite barSprite(engine::Engine& engine) {
    // Two corners plus a 4-pixel middle, 60 in all; the middle is the part that slicing stretches.
    const int size = kCorner * 2 + 4;
    engine::Image img(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float qx = std::fabs(x + 0.5f - size / 2.f) - (size / 2.f - kCorner);
            float qy = std::fabs(y + 0.5f - size / 2.f) - (size / 2.f - kCorner);
            // Signed distance to the rounded outline, negative inside. The corner pixel (0, 0) has
            // qx = qy = 27.5, so d is about 10.9 and it is transparent; the edge pixel (0, 30) has
            // d = -0.5 and gets the full alpha of 215.
            float d = std::hypot(std::max(qx, 0.f), std::max(qy, 0.f)) + std::min(std::max(qx, qy), 0.f) - kCorner;
            uint8_t* p = img.pixel(x, y);
            p[0] = p[1] = p[2] = 24;
            p[3] = uint8_t(std::lround(std::clamp(0.5f - d, 0.f, 1.f) * 215));
        }
    engine::Sprite s;
    s.texture = engine.backend().createTexture(img);
    // The borders equal the corner radius, so the rounded parts are not stretched with the bar.
    for (float& b : s.border) b = float(kCorner);
    s.path = "HostToast/bar";
    return s;
}

}  // namespace

ToastView& ToastView::create(engine::Engine& engine) {
    engine::Node& node = engine.createNode("HostToast");
    node.markPersistent();
    auto& view = node.addComponent<ToastView>();
    view.build(engine);
    return view;
}

void ToastView::build(engine::Engine& engine) {
    engine::Node& root = node();
    root.setLayer(5);
    auto& canvas = root.addComponent<engine::ui::Canvas>();
    canvas.setSortingOrder(kSortingOrder);
    root.addComponent<engine::ui::RectTransform>();
    group_ = &root.addComponent<engine::ui::CanvasGroup>();
    // The tip lies above the other canvases, so it must let touches through to them.
    group_->setBlocksRaycasts(false);
    group_->setInteractable(false);

    engine::Node& panel = root.createChild("Panel");
    panel.setLayer(5);
    auto& rt = panel.addComponent<engine::ui::RectTransform>();
    rt.setAnchoredPosition({0, -560});
    auto& bar = panel.addComponent<engine::ui::Image>();
    bar.setSprite(barSprite(engine));
    bar.setType(engine::ui::ImageType::Sliced);
    bar.setRaycastTarget(false);

    engine::Node& labelNode = panel.createChild("Text");
    labelNode.setLayer(5);
    labelNode.addComponent<engine::ui::RectTransform>().stretchToParent();
    label_ = &labelNode.addComponent<engine::ui::Text>();
    label_->setFontSize(kFontSize);
    label_->setColor(engine::Color::white());
    label_->setAlignment(engine::ui::TextAnchor::MiddleCenter);
    label_->setHorizontalOverflow(engine::ui::HorizontalOverflow::Overflow);
    label_->setVerticalOverflow(engine::ui::VerticalOverflow::Overflow);
    label_->setRaycastTarget(false);

    panel_ = &panel;
    // Hidden until the first show(), since visible() reads this flag.
    root.setActive(false);
}

void ToastView::show(const std::string& text, double seconds) {
    engine::Engine* eng = engine();
    engine::Node* panel = panel_.get();
    // Without an engine, panel or label the call does nothing, and text() keeps its earlier value.
    if (!eng || !panel || !label_) return;
    text_ = text;
    label_->setText(text);
    // Measured text where a font is available; a CJK-width guess otherwise.
    float width = label_->preferredWidth();
    // Counts three bytes per character, as UTF-8 uses for common CJK: 10 characters are 30 bytes,
    // so 400 wide and 496 with the margin below.
    if (width <= 0) width = float(text.size()) / 3.f * kFontSize;
    width = std::min(width + 96.f, 960.f);
    panel->getComponent<engine::ui::RectTransform>()->setSizeDelta({width, 112});

    // The old wait and fade must go before the new tip appears, or they would dim it and hide it
    // early. The alpha is set back to 1 because an interrupted fade leaves it lower.
    wait_.cancel();
    eng->tweens().kill(node());
    group_->setAlpha(1);
    node().setActive(true);
    wait_ = eng->after(node(), seconds, [this] {
        engine()->tweens().fade(*group_, 0.f, kFadeSeconds).onComplete([this] { node().setActive(false); });
    });
}

bool ToastView::visible() const { return node().activeSelf(); }
