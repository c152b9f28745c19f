/*
 * Combines the CanvasGroups met on the way from a node up through its parents: alphas multiply,
 * and a single switch that is off settles the answer for the whole walk. Enabling a group
 * registers it in the node's RectTransform, where the walks look before they search the
 * components.
 */
#include "engine/ui/CanvasGroup.h"

#include <algorithm>

#include "engine/scene/Node.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {
namespace {
// Enabled group of a node: the registered one when the node is live, else a search (templates).
const CanvasGroup* groupOf(const Node& n) {
    if (auto* rt = n.getComponent<RectTransform>(); rt && rt->canvasGroup()) return rt->canvasGroup();
    auto* g = n.getComponent<CanvasGroup>();
    return g && g->enabled() ? g : nullptr;
}
}  // namespace

void CanvasGroup::setAlpha(float a) { alpha_ = std::clamp(a, 0.f, 1.f); }

float CanvasGroup::alphaOf(const Node& node) {
    float a = 1;
    for (const Node* n = &node; n; n = n->parent()) {
        if (const CanvasGroup* g = groupOf(*n)) {
            a *= g->alpha_;
            // The break follows the multiplication, so an ignoring group at 0.5 under a parent at
            // 0.2 yields 0.5, not 0.1.
            if (g->ignoreParent_) break;
        }
    }
    return a;
}

bool CanvasGroup::interactableOf(const Node& node) {
    for (const Node* n = &node; n; n = n->parent()) {
        if (const CanvasGroup* g = groupOf(*n)) {
            if (!g->interactable_) return false;
            if (g->ignoreParent_) break;
        }
    }
    return true;
}

bool CanvasGroup::blocksRaycastsOf(const Node& node) {
    for (const Node* n = &node; n; n = n->parent()) {
        if (const CanvasGroup* g = groupOf(*n)) {
            if (!g->blocksRaycasts_) return false;
            if (g->ignoreParent_) break;
        }
    }
    return true;
}

void CanvasGroup::onEnable() {
    auto& rt = node().getOrAddComponent<RectTransform>();
    if (!rt.group_) rt.group_ = this;
}

void CanvasGroup::onDisable() {
    // A second group on the node must not clear the first one's registration, hence the identity
    // check.
    if (auto* rt = node().getComponent<RectTransform>(); rt && rt->group_ == this) rt->group_ = nullptr;
}

}  // namespace engine::ui
