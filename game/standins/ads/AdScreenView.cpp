/*
 * Builds a full-screen mock ad in awake(), then runs it from update(): each frame takes time off
 * the countdown, redraws the label and decides whether the close button is shown. The owner hears
 * about progress only through the callbacks in Setup, and the view never destroys itself; closing
 * just reports. The end of the countdown is reported before a scripted close in the same update,
 * because the owner must know the ad was earned when the close arrives.
 */
#include "game/standins/ads/AdScreenView.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

using engine::Color;
using engine::Node;
using engine::Vec2;
namespace ui = engine::ui;

namespace {

ui::RectTransform& place(Node& node, Vec2 size, Vec2 pos) {
    auto& rt = node.getOrAddComponent<ui::RectTransform>();
    rt.setSizeDelta(size);
    rt.setAnchoredPosition(pos);
    return rt;
}

Node& panel(Node& parent, const std::string& name, Vec2 size, Vec2 pos, Color color) {
    Node& n = parent.createChild(name);
    place(n, size, pos);
    n.addComponent<ui::Image>().setColor(color);
    return n;
}

ui::Text& label(Node& parent, const std::string& name, const std::string& text, int fontSize, Vec2 size, Vec2 pos,
                Color color = Color::white()) {
    Node& n = parent.createChild(name);
    place(n, size, pos);
    auto& t = n.addComponent<ui::Text>();
    t.setText(text);
    t.setFontSize(fontSize);
    t.setAlignment(ui::TextAnchor::MiddleCenter);
    t.setColor(color);
    t.setRaycastTarget(false);
    return t;
}

}  // namespace

void AdScreenView::awake() {
    // A zero or negative length starts at 0, but the countdown still ends in the first update
    // rather than here, so its callback never fires during construction of the view.
    remaining_ = setup_.seconds > 0 ? setup_.seconds : 0;
    Node& root = node();
    place(root, setup_.size, {0, 0});
    // The backdrop takes every tap, so nothing of the game underneath can be touched.
    root.addComponent<ui::Image>().setColor(Color::rgba8(24, 28, 40));

    // The design canvas's visible top is at +960 even when the window is taller; keep the
    // controls inside it.
    float top = std::min(setup_.size.y / 2, 960.f);

    Node& badge = panel(root, "AdBadge", {150, 70}, {-540 + 110, top - 70}, Color::rgba8(250, 200, 40));
    label(badge, "Text", "广告", 44, {150, 70}, {0, 0}, Color::black());

    label(root, "Title", setup_.rewarded ? "激励视频广告" : "插屏广告", 80, {900, 140}, {0, 260});
    label(root, "Hint", setup_.rewarded ? "看完视频即可领取奖励" : "模拟广告画面", 44, {900, 80}, {0, 140},
          Color::rgba8(200, 205, 220));

    Node& body = panel(root, "Body", {600, 150}, {0, -200}, Color::rgba8(60, 140, 250));
    auto& bodyButton = body.addComponent<ui::Button>();
    bodyButton.onClick.add([this] { click(); });
    label(body, "Text", "了解详情", 56, {600, 150}, {0, 0});

    countdown_ = &label(root, "Countdown", "", 44, {520, 70}, {140, top - 70});

    closeNode_ = &panel(root, "Close", {170, 80}, {540 - 110, top - 70}, Color::rgba8(90, 95, 110));
    closeButton_ = &closeNode_->addComponent<ui::Button>();
    closeButton_->onClick.add([this] { close(); });
    label(*closeNode_, "Text", "关闭", 44, {170, 80}, {0, 0});

    // Needs countdown_ and closeNode_ to be set; it hides an interstitial's button before the
    // first frame.
    refreshCountdown();
}

void AdScreenView::update(double dt) {
    if (closed_) return;
    // Closing at once waits for the first update, when the owner has already stored its reference
    // to this view.
    if (firstFrame_) {
        firstFrame_ = false;
        if (setup_.viewer == ShowOutcome::Viewer::ClosesAtOnce) {
            close();
            return;
        }
    }
    if (!ended_) {
        remaining_ -= dt;
        if (remaining_ <= 1e-9) {
            remaining_ = 0;
            ended_ = true;
            if (setup_.countdownEnded) setup_.countdownEnded();
            if (setup_.viewer == ShowOutcome::Viewer::WatchesToEnd) {
                refreshCountdown();
                close();
                return;
            }
        }
    }
    refreshCountdown();
}

bool AdScreenView::closeOffered() const { return setup_.rewarded || ended_; }

// closed_ is set before the callback runs, so a second close, even one made from inside the
// callback, does nothing.
void AdScreenView::close() {
    if (closed_ || !closeOffered()) {
        // A scripted viewer may close an interstitial early; a person has no button for it yet.
        if (closed_ || setup_.viewer == ShowOutcome::Viewer::Person) return;
    }
    closed_ = true;
    if (setup_.closed) setup_.closed();
}

void AdScreenView::click() {
    if (!closed_ && setup_.clicked) setup_.clicked();
}

const std::string& AdScreenView::countdownText() const {
    // A static string keeps the returned reference valid before awake() has made the label.
    static const std::string empty;
    return countdown_ ? countdown_->text() : empty;
}

void AdScreenView::refreshCountdown() {
    if (!countdown_) return;
    // Rounds up so that 14.2 shows 15 and 0.5 shows 1; the tiny subtraction stops float error from
    // turning 14.0000000001 into 15.
    int seconds = static_cast<int>(std::ceil(remaining_ - 1e-9));
    std::string text;
    if (setup_.rewarded)
        text = ended_ ? "已获得奖励" : std::to_string(seconds) + " 秒后获得奖励";
    else
        text = ended_ ? "可关闭" : std::to_string(seconds) + " 秒";
    // The text changes about once a second, so the label is left alone in the frames between.
    if (countdown_->text() != text) countdown_->setText(text);
    if (closeNode_) closeNode_->setActive(closeOffered());
}
