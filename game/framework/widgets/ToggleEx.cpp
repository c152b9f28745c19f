/*
 * Keeps the check item's graphic enabled only while the toggle is on and CheckItemShow is set.
 * Clicks, enabling, InChildOn and the late update all end in ApplyCheckItem, which runs after the
 * base toggle's own handling so that this rule has the last word.
 */
#include "game/framework/widgets/ToggleEx.h"

#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "game/framework/util/DebugUtil.h"

void ToggleEx::InChildOn(bool on) {
    setIsOn(on);
    ApplyCheckItem();
}

void ToggleEx::SetChildSprite(const engine::Sprite& sprite) {
    auto* image = dynamic_cast<engine::ui::Image*>(graphic());
    if (!image) {
        DebugUtil::LogWarn("ToggleEx", "no check item image on \"" + node().path() + "\"; the picture stays");
        return;
    }
    image->setSprite(sprite);
}

void ToggleEx::onPointerClick(engine::PointerEventData& e) {
    Toggle::onPointerClick(e);
    ApplyCheckItem();
}

void ToggleEx::onEnable() {
    Toggle::onEnable();
    ApplyCheckItem();
}

void ToggleEx::lateUpdate(double) { ApplyCheckItem(); }

void ToggleEx::ApplyCheckItem() {
    const bool show = CheckItemShow && isOn();
    // Writes only on a difference, as this also runs from every late update.
    if (engine::ui::Graphic* g = graphic(); g && g->enabled() != show) g->setEnabled(show);
}
