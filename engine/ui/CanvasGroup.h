#pragma once
// CanvasGroup: alpha and interaction switches for a whole subtree. Alphas multiply down the
// chain; interactable and blocksRaycasts combine with AND; ignoreParentGroups stops the chain.

#include "engine/scene/Component.h"

namespace engine {
class Node;
}

namespace engine::ui {

class CanvasGroup final : public Cloneable<CanvasGroup> {
public:
    std::string_view typeName() const override { return "CanvasGroup"; }

    float alpha() const { return alpha_; }
    void setAlpha(float a);
    bool interactable() const { return interactable_; }
    void setInteractable(bool i) { interactable_ = i; }
    bool blocksRaycasts() const { return blocksRaycasts_; }
    void setBlocksRaycasts(bool b) { blocksRaycasts_ = b; }
    bool ignoreParentGroups() const { return ignoreParent_; }
    void setIgnoreParentGroups(bool i) { ignoreParent_ = i; }

    // Combined values of the enabled groups on `node` and above it.
    static float alphaOf(const Node& node);
    static bool interactableOf(const Node& node);
    static bool blocksRaycastsOf(const Node& node);

protected:
    void onEnable() override;
    void onDisable() override;

private:
    float alpha_ = 1;
    bool interactable_ = true;
    bool blocksRaycasts_ = true;
    bool ignoreParent_ = false;
};

}  // namespace engine::ui
