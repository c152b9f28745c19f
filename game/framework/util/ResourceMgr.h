#pragma once
// Assets by path with an optional cache of the game's own, on top of the engine's Resources.
//
// One instance, on the persistent node "_ResourceMgr", made by the first GetInstance().
// Load<T>(path, cache):
//   - a cached path answers from the cache: the asset when it is a T, else null (no load);
//   - otherwise the engine loads it; a miss writes the warning "Resources中找不到资源：>>>>path";
//   - with cache set the result is kept under the path, a miss included (so the next Load of
//     that path answers null at once), and "Asset对象被缓存,Resource'path=>>>>path" is written.
// T is an engine asset type: engine::Prefab, Sprite, Texture, AudioClip or TextAsset.

#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>

#include "engine/loop/Engine.h"
#include "engine/res/Resources.h"
#include "game/framework/util/DebugUtil.h"
#include "game/framework/util/SingletonObject.h"

class ResourceMgr : public SingletonObject<ResourceMgr> {
public:
    static constexpr const char* ClassName = "_ResourceMgr";

    struct CachedAsset {
        std::type_index type;
        std::shared_ptr<void> asset;  // null: the path was looked up and is not there
    };

    static ResourceMgr& GetInstance() { return Ins(); }

    template <class T>
    std::shared_ptr<T> Load(const std::string& path, bool cache = false);

    // A new copy of the prefab at the top of the current scene; null when there is no such
    // prefab (the miss warning above is the report).
    engine::Node* CreateSceneObject(const std::string& path, bool cache = false);
    // The same node; the game's code names it by its transform.
    engine::Node* CreateTransform(const std::string& path, bool cache = false) { return CreateSceneObject(path, cache); }

    std::unordered_map<std::string, CachedAsset> hashtable;
};

template <class T>
std::shared_ptr<T> ResourceMgr::Load(const std::string& path, bool cache) {
    if (auto it = hashtable.find(path); it != hashtable.end()) {
        if (it->second.type != std::type_index(typeid(T))) return nullptr;
        return std::static_pointer_cast<T>(it->second.asset);
    }
    engine::Engine* e = engine();
    std::shared_ptr<T> asset = e ? e->resources().load<T>(path) : nullptr;
    if (!asset) DebugUtil::LogWarn("Resources中找不到资源：", path);
    if (cache) {
        hashtable.insert_or_assign(path, CachedAsset{std::type_index(typeid(T)), asset});
        DebugUtil::Log("Asset对象被缓存,Resource'path=", path);
    }
    return asset;
}
