#pragma once
// Node: the unit of the scene. A name, a parent, owned children, an active flag, a local
// transform (position x, y, z; scale; Euler rotation in degrees) and owned components.
//
// Tree changes made while the engine walks the tree are safe: destruction during a frame is
// deferred to its end (see destroy() for when it is not deferred); added children and components
// join the walk from the next frame on.
//
// Transform model: the scene is drawn flat. Rotation about z turns the node; rotation about x or
// y foreshortens it (cos of the angle), so "turn 180 degrees about y" mirrors it, as a side view
// of the 3D turn would.

#include <cassert>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {

class Engine;
class Node;

// Weak handle to a node: empty once the node is gone. Cheap to copy.
class NodeRef {
public:
    NodeRef() = default;
    NodeRef(const Node* node);  // NOLINT: implicit on purpose
    // Nodes live and die on the main thread, so a look at the count does what lock() would,
    // without its atomic read-modify-write on every call; the slot lives in the count's block.
    Node* get() const { return life_.expired() ? nullptr : *slot_; }
    Node* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const NodeRef& o) const { return get() == o.get(); }

private:
    std::weak_ptr<Node*> life_;
    Node* const* slot_ = nullptr;  // the node's entry in the shared block; read only while alive
};

class Node {
public:
    explicit Node(std::string name = "GameObject");
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // ---- identity ----
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    uint64_t id() const { return id_; }  // never reused within the process
    int layer() const { return layer_; }      // 5 is "UI", as the game's layer names go
    void setLayer(int layer) { layer_ = layer; }
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }

    // ---- hierarchy ----
    Node* parent() const { return parent_; }
    Node& root();
    std::size_t childCount() const { return children_.size(); }
    Node* child(std::size_t index) const { return index < children_.size() ? children_[index].get() : nullptr; }
    const std::vector<std::unique_ptr<Node>>& children() const { return children_; }
    Node& addChild(std::unique_ptr<Node> child);
    Node& createChild(std::string name);
    // Moves this node under newParent (null: detaches is not allowed here; use detach()).
    // keepWorld keeps the world position, scale and rotation as the engine's SetParent does.
    void setParent(Node& newParent, bool keepWorld = false);
    std::unique_ptr<Node> detach();
    int siblingIndex() const;
    void setSiblingIndex(int index);
    void setAsFirstSibling() { setSiblingIndex(0); }
    void setAsLastSibling() { setSiblingIndex(static_cast<int>(parent_ ? parent_->children_.size() : 0) - 1); }
    bool isChildOf(const Node& ancestor) const;

    // ---- lookup ----
    // Slash path relative to this node ("BG/Steps/Canvas/Text"); null when absent. First match in
    // child order; inactive nodes included.
    Node* find(std::string_view path) const;
    // Depth-first search of the subtree (this node included) by name; inactive nodes included.
    Node* findInChildren(std::string_view name) const;
    // Loud lookups: log what failed and where, return null.
    Node* get(std::string_view path) const;
    template <class T> T* get(std::string_view path) const;
    std::string path() const;  // "Root/A/B" for logs

    // ---- activity ----
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);

    // ---- transform ----
    const Vec3& localPosition() const { return position_; }
    void setLocalPosition(Vec3 p) { position_ = p; markDirty(); }
    const Vec3& localScale() const { return scale_; }
    void setLocalScale(Vec3 s) { scale_ = s; markDirty(); }
    const Vec3& localEulerAngles() const { return euler_; }
    void setLocalEulerAngles(Vec3 e) { euler_ = e; markDirty(); }
    // Local 2D matrix (parent space <- node space) and world matrix (scene space <- node space).
    Affine2 localMatrix() const;
    const Affine2& worldMatrix() const;
    Vec3 position() const;                 // world position (z summed along the chain)
    void setPosition(Vec3 world);
    Vec3 lossyScale() const;
    float worldRotation() const;           // degrees about z
    Vec2 inverseTransformPoint(Vec2 world) const { return worldMatrix().inverse().apply(world); }
    Vec2 transformPoint(Vec2 local) const { return worldMatrix().apply(local); }

    // ---- components ----
    template <class T, class... Args> T& addComponent(Args&&... args);
    Component& addComponent(std::unique_ptr<Component> component);
    template <class T> T* getComponent() const;
    template <class T> T& getOrAddComponent();
    template <class T> std::vector<T*> getComponents() const;
    // Depth-first over the subtree, this node first; inactive nodes included.
    template <class T> T* findComponentInChildren() const;
    template <class T> std::vector<T*> getComponentsInChildren() const;
    template <class T> T* getComponentInParent() const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    void visit(const std::function<void(Node&)>& fn);  // depth-first, this node first

    // ---- life ----
    // When the node goes (onDisable, then onDestroy, then freed, the subtree with it):
    //  - called during a frame (anything run by engine.step/run: updates, waits, tweens, input,
    //    network callbacks): at the end of that frame; until then it stays in the tree with
    //    destroyRequested() set;
    //  - called outside a frame (set-up, a test between steps, setPaused from outside): at once,
    //    before destroy() returns, together with whatever its onDestroy hooks destroy;
    //  - called from an onDestroy: queued, and applied by the destruction already running (so
    //    still within the same destroy() or end of frame); during engine shutdown it simply dies
    //    with the rest;
    //  - not under an engine's scene (a free subtree): at once, without life-cycle calls; a free
    //    root only logs a warning, as its owner deletes it.
    // So a raw pointer may dangle as soon as destroy() returns, and the freed memory may hold the
    // next node made: keep a NodeRef (or compare id()) to tell whether it is still the same node.
    void destroy();
    bool destroyRequested() const { return destroyRequested_; }
    // Survives scene switches (moved to the engine's persistent root when it is a scene root).
    void markPersistent();
    bool persistent() const { return persistent_; }
    Engine* engine() const { return engine_; }

    // Copy of the subtree: names, flags, transforms and every clonable component. The copy's
    // root gets the "(Clone)" suffix and belongs to no parent.
    std::unique_ptr<Node> clone() const;
    // The node of a clone that stands where `source` stands in the original subtree (used by
    // Component::remapAfterClone); nodes outside the original subtree map to themselves.
    static Node* counterpart(const Node& sourceRoot, Node& cloneRoot, const Node* source);

    // Change counter bumped by every transform change in this node or an ancestor; renderers
    // and layout use it to skip work.
    uint64_t transformVersion() const;

private:
    friend class Engine;
    friend class Component;
    friend class NodeRef;

    std::unique_ptr<Node> cloneImpl(bool suffix, bool parentActive) const;
    // getComponentsInChildren's walk, into one list.
    template <class T> void collectComponentsInChildren(std::vector<T*>& out) const;
    // Takes the node out of its parent without the live-state bookkeeping of detach(): the
    // engine has already run onDisable/onDestroy.
    std::unique_ptr<Node> detachForDestroy();
    void attachEngine(Engine* engine);
    void refreshActive(bool parentActive);
    void markDirty();
    void detachComponentsFromEngine();
    Component* logComponentMiss(std::string_view path, std::string_view type) const;

    std::string name_;
    std::string tag_;
    uint64_t id_;
    int layer_ = 0;
    Node* parent_ = nullptr;
    Engine* engine_ = nullptr;
    std::vector<std::unique_ptr<Node>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;  // true only inside a live scene... see refreshActive
    bool destroyRequested_ = false;
    bool persistent_ = false;
    Vec3 position_{};
    Vec3 scale_{1, 1, 1};
    Vec3 euler_{};
    mutable Affine2 world_{};
    mutable bool worldDirty_ = true;
    mutable uint64_t worldVersion_ = 0;
    std::shared_ptr<Node*> life_;
};

// ---------------------------------------------------------------- templates

template <class T, class... Args>
T& Node::addComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "components derive from engine::Component");
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *owned;
    addComponent(std::move(owned));
    return ref;
}

namespace detail {
// A final component type is matched by its type id alone, which is cheaper than the class
// hierarchy walk of dynamic_cast and gives the same answer.
template <class T>
T* componentAs(Component* c) {
    if constexpr (std::is_final_v<T> && std::is_base_of_v<Component, T>)
        return typeid(*c) == typeid(T) ? static_cast<T*>(c) : nullptr;
    else
        return dynamic_cast<T*>(c);
}
}  // namespace detail

template <class T>
T* Node::getComponent() const {
    for (auto& c : components_)
        if (auto* t = detail::componentAs<T>(c.get()); t && !c->destroyRequested_) return t;
    return nullptr;
}

template <class T>
T& Node::getOrAddComponent() {
    if (auto* t = getComponent<T>()) return *t;
    return addComponent<T>();
}

template <class T>
std::vector<T*> Node::getComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
        if (auto* t = detail::componentAs<T>(c.get()); t && !c->destroyRequested_) out.push_back(t);
    return out;
}

template <class T>
T* Node::findComponentInChildren() const {
    if (auto* t = getComponent<T>()) return t;
    for (auto& ch : children_)
        if (auto* t = ch->findComponentInChildren<T>()) return t;
    return nullptr;
}

template <class T>
std::vector<T*> Node::getComponentsInChildren() const {
    std::vector<T*> out;
    collectComponentsInChildren(out);
    return out;
}

template <class T>
void Node::collectComponentsInChildren(std::vector<T*>& out) const {
    for (auto& c : components_)
        if (auto* t = detail::componentAs<T>(c.get()); t && !c->destroyRequested_) out.push_back(t);
    for (auto& ch : children_) ch->collectComponentsInChildren(out);
}

template <class T>
T* Node::getComponentInParent() const {
    for (const Node* n = this; n; n = n->parent_)
        if (auto* t = n->getComponent<T>()) return t;
    return nullptr;
}

template <class T>
T* Node::get(std::string_view path) const {
    Node* n = get(path);
    if (!n) return nullptr;
    if (auto* t = n->getComponent<T>()) return t;
    logComponentMiss(path, typeid(T).name());
    return nullptr;
}

}  // namespace engine
