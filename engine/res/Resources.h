#pragma once
// Resources: assets loaded by path from the engine's asset folder, as a game engine's resource
// folder works. A path has no extension ("Panel/PanelTips", "Texture/1/3", "Sources/click",
// "Config/LevelConfig"); each kind tries its own extensions in order:
//   prefab / skin  .json  (a node tree, see Prefab.h)
//   sprite/texture .png .jpg   (optional sidecar "<file>.png.meta.json", see below)
//   audio clip     .wav .ogg
//   text asset     .json .txt .bytes
//
// Contract:
//   - a resource that is not there returns null and logs nothing (the caller decides whether a
//     miss is worth a warning); one that is there but cannot be read logs a warning with its path;
//   - a path that would leave the asset folder (".." parts, absolute paths) is refused with a
//     warning and returns null;
//   - prefabs are parsed once and shared while someone holds them; the most recently loaded
//     few stay parsed besides (their templates hold their pictures, so the templates of
//     everything ever opened would keep every picture decoded) until clearCache(); textures, sprites,
//     clips and text assets are shared while someone holds them (weak cache by path), so asking
//     twice for a used asset returns the same object and an unused one is freed.
//
// Sprite sidecar "<name>.png.meta.json" (all optional):
//   { "pixelsPerUnit": 100, "border": [left, bottom, right, top],
//     "sprites": [ {"name": "coin", "rect": [x, y, w, h], "border": [...], "pixelsPerUnit": 100} ] }
// rect is in texture pixels, y down from the top-left. A sub-sprite is loaded by the texture's
// path plus its name: "Texture/atlas/coin" when there is no "Texture/atlas/coin.png".
//
// Creating the service makes engine.loadScene(name) fall back to the prefab "Scene/<name>" for
// scenes without a registered builder: the children of that prefab's root become the scene's
// top-level nodes.

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <typeindex>
#include <type_traits>
#include <vector>

#include "engine/backend/AudioDevice.h"
#include "engine/loop/EngineService.h"
#include "engine/render/Texture.h"
#include "engine/res/ComponentRegistry.h"
#include "engine/res/Prefab.h"
#include "engine/res/TextAsset.h"

namespace engine {

class Engine;
class Node;

class Resources final : public EngineService {
public:
    explicit Resources(Engine& engine);
    ~Resources() override;
    Resources(const Resources&) = delete;
    Resources& operator=(const Resources&) = delete;

    Engine& engine() const { return engine_; }

    std::shared_ptr<Prefab> loadPrefab(const std::string& path);
    std::shared_ptr<Sprite> loadSprite(const std::string& path);
    // Every sub-sprite of a texture in its sidecar's order; the whole texture when it has none.
    std::vector<std::shared_ptr<Sprite>> loadSprites(const std::string& path);
    std::shared_ptr<Texture> loadTexture(const std::string& path);
    std::shared_ptr<AudioClip> loadAudio(const std::string& path);
    std::shared_ptr<TextAsset> loadText(const std::string& path);
    // load<Prefab>, load<Sprite>, load<Texture>, load<AudioClip>, load<TextAsset>.
    template <class T> std::shared_ptr<T> load(const std::string& path);

    // True when some kind of resource is at the path (sub-sprites included).
    bool exists(const std::string& path);

    // A copy of the prefab's template tree ("(Clone)" suffix on the root).
    std::unique_ptr<Node> instantiate(const Prefab& prefab) const;
    // loadPrefab + instantiate; null when there is no such prefab.
    std::unique_ptr<Node> instantiate(const std::string& path);

    // Builds a prefab from JSON text without touching the cache (the path names it in logs and
    // is where its nested prefabs are looked up from). Null when the text is not a node tree.
    std::shared_ptr<Prefab> parsePrefab(const std::string& path, const std::string& jsonText);

    // The readers prefab components are built with; game modules add theirs here.
    ComponentRegistry& components() { return registry_; }

    // Forgets the cached prefab templates (later loads read the files again).
    void clearCache();

    // The file behind an asset path with the first of the extensions that exists; empty when
    // none does or the path is refused (refusal is logged).
    std::filesystem::path locate(std::string_view path, std::initializer_list<std::string_view> extensions);

    // Shared-while-used cache for data parsed from assets by other modules (skeletons,
    // particle effects): returns the live object for (T, key) or makes one with make(); a null
    // result is not cached.
    template <class T>
    std::shared_ptr<T> cached(const std::string& key, const std::function<std::shared_ptr<T>()>& make);

private:
    // Asset path made safe: separators unified, "." parts dropped; empty (and a warning) when it
    // would leave the folder.
    std::string sanitize(std::string_view path);
    bool readFile(const std::filesystem::path& file, std::string& out, const std::string& path);
    std::shared_ptr<Sprite> loadSubSprite(const std::string& path);
    bool buildScene(const std::string& name, Node& sceneRoot);
    void prune();  // drops cache entries of freed objects

    Engine& engine_;
    std::filesystem::path root_;
    ComponentRegistry registry_;
    std::map<std::string, std::weak_ptr<Prefab>> prefabs_;
    std::vector<std::shared_ptr<Prefab>> recentPrefabs_;  // most recently loaded last
    static constexpr std::size_t kRecentPrefabs = 32;
    void keepRecent(const std::shared_ptr<Prefab>& prefab);
    std::map<std::pair<std::type_index, std::string>, std::weak_ptr<const void>> weak_;
    std::size_t pruneAt_ = 256;
    std::vector<std::string> loading_;  // prefabs being read, outermost first (cycle guard)
};

template <class T>
std::shared_ptr<T> Resources::cached(const std::string& key, const std::function<std::shared_ptr<T>()>& make) {
    std::pair<std::type_index, std::string> k{typeid(T), key};
    if (auto it = weak_.find(k); it != weak_.end()) {
        if (auto live = it->second.lock()) return std::const_pointer_cast<T>(std::static_pointer_cast<const T>(live));
    }
    std::shared_ptr<T> made = make();
    if (made) {
        weak_[k] = made;
        if (weak_.size() > pruneAt_) prune();
    }
    return made;
}

template <class T>
std::shared_ptr<T> Resources::load(const std::string& path) {
    if constexpr (std::is_same_v<T, Prefab>) return loadPrefab(path);
    else if constexpr (std::is_same_v<T, Sprite>) return loadSprite(path);
    else if constexpr (std::is_same_v<T, Texture>) return loadTexture(path);
    else if constexpr (std::is_same_v<T, AudioClip>) return loadAudio(path);
    else if constexpr (std::is_same_v<T, TextAsset>) return loadText(path);
    else static_assert(!sizeof(T*), "Resources::load: no loader for this type");
}

}  // namespace engine
