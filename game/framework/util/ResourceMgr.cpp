/*
 * Each call puts a new copy into the scene; the cache flag keeps the loaded prefab, not the copy.
 */
#include "game/framework/util/ResourceMgr.h"

engine::Node* ResourceMgr::CreateSceneObject(const std::string& path, bool cache) {
    std::shared_ptr<engine::Prefab> prefab = Load<engine::Prefab>(path, cache);
    engine::Engine* e = engine();
    if (!prefab || !e) return nullptr;
    return &e->scene().addChild(e->resources().instantiate(*prefab));
}
