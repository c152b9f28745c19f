/*
 * Publishes the enabled mask in its node's RectTransform, where the first one keeps the slot and
 * only its holder clears it.
 */
#include "engine/ui/RectMask.h"

#include "engine/scene/Node.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

void RectMask::onEnable() {
    auto& rt = node().getOrAddComponent<RectTransform>();
    if (!rt.mask_) rt.mask_ = this;
}

void RectMask::onDisable() {
    if (auto* rt = node().getComponent<RectTransform>(); rt && rt->mask_ == this) rt->mask_ = nullptr;
}

}  // namespace engine::ui
