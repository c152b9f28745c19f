/*
 * Hands out effect objects by name and keeps them for reuse: GetEffect finds or makes one, arms
 * its EffectBase and plays it, and RecoverEffect or the EffectBase timer gives it back.
 */
#include "game/core/board/EffectPool.h"

#include "game/core/board/BoardArt.h"
#include "game/core/board/EffectBase.h"

engine::Node* EffectPool::GetEffect(const std::string& effName, float recoverTime) {
    auto& list = effects[effName];
    // References to destroyed objects go first, as the search below uses the rest without a null
    // check.
    std::erase_if(list, [](const engine::NodeRef& r) { return !r; });
    engine::Node* obj = nullptr;
    EffectBase* base = nullptr;
    for (auto& ref : list) {
        engine::Node* n = ref.get();
        auto* b = n->getComponent<EffectBase>();
        // Being inactive is not enough: an object waiting out its interval is hidden while
        // isRecover is still false.
        if (!n->activeSelf() && b && b->isRecover) {
            obj = n;
            base = b;
            break;
        }
    }
    if (!obj) {
        auto made = BoardArt::Instantiate("Prefabs/Effect/" + effName);
        if (!made) return nullptr;
        made->setActive(false);
        obj = &node().addChild(std::move(made));
        base = &obj->getOrAddComponent<EffectBase>();
        list.push_back(obj);
    }
    obj->setName(effName);
    obj->setActive(true);
    base->timer = recoverTime;
    base->interval = 0;
    base->isRecover = false;
    // A recoverTime of 0 leaves the effect out until RecoverEffect is called.
    base->autoRecover = recoverTime > 0;
    EffectBase::Play(*obj);
    return obj;
}

std::vector<engine::Node*> EffectPool::GetEffects(const std::string& effName, int count) {
    std::vector<engine::Node*> out;
    for (int i = 0; i < count; ++i)
        if (engine::Node* n = GetEffect(effName, 0)) out.push_back(n);
    return out;
}

void EffectPool::RecoverEffect(engine::Node& obj) {
    if (auto* b = obj.getComponent<EffectBase>()) b->Recover();
    else obj.setActive(false);
}

void EffectPool::RecoverEffect(const std::vector<engine::Node*>& list) {
    for (engine::Node* n : list)
        if (n) RecoverEffect(*n);
}

std::size_t EffectPool::CreatedCount(const std::string& effName) const {
    auto it = effects.find(effName);
    return it == effects.end() ? 0 : it->second.size();
}
