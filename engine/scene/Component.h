#pragma once
// Component: behaviour attached to a Node. The engine calls the life-cycle hooks:
//   awake()            once, when the node first becomes active inside a live scene
//   onEnable()         each time the component becomes active and enabled
//   start()            once, before its first update
//   fixedUpdate(dt)    every fixed step of 0.02 s
//   update(dt)         every frame, with the frame time
//   lateUpdate(dt)     every frame, after all updates
//   onDisable()        each time it stops being active and enabled
//   onDestroy()        once, when the node or the component is destroyed (if it was awake)
//   onApplicationPause(paused), onApplicationQuit()
// Components of nodes outside a live scene (prefab templates, detached trees) get no calls.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>

namespace engine {

class Node;
class Engine;

class Component {
public:
    Component() = default;
    virtual ~Component() = default;
    // Copying copies the data only; the copy belongs to no node and has seen no life-cycle call.
    Component(const Component&) : Component() {}
    Component& operator=(const Component&) = delete;

    Node& node() const { return *node_; }
    Engine* engine() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isActiveAndEnabled() const { return live_; }

    // Goes when Node::destroy would (at the end of a frame, or at once outside one); on a node
    // outside a scene it is only hidden from lookups and goes with the node.
    void destroy();
    bool destroyed() const { return destroyRequested_; }

    // A copy for prefab cloning; null means "not clonable" (the clone leaves it out and warns).
    virtual std::unique_ptr<Component> clone() const { return nullptr; }
    // Called on the clone after the whole subtree was copied, so references into the source
    // subtree can be mapped to the copy (source root and clone root given).
    virtual void remapAfterClone(const Node& /*sourceRoot*/, Node& /*cloneRoot*/) {}

    // Readable type name for logs ("Image", "Button", ...).
    virtual std::string_view typeName() const { return "Component"; }

protected:
    virtual void awake() {}
    virtual void start() {}
    virtual void update(double /*dt*/) {}
    virtual void lateUpdate(double /*dt*/) {}
    virtual void fixedUpdate(double /*dt*/) {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onApplicationPause(bool /*paused*/) {}
    virtual void onApplicationQuit() {}

private:
    friend class Node;
    friend class Engine;

    Node* node_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool live_ = false;  // registered with the engine: active in hierarchy and enabled
    bool destroyRequested_ = false;
    bool destroyedCalled_ = false;
    // Which of fixedUpdate/update/lateUpdate this component's type overrides (found when it first
    // goes live); the engine calls only those, so the many components without them cost nothing
    // per frame.
    std::uint8_t frameHooks_ = 0;
    bool frameHooksKnown_ = false;
    std::size_t slot_ = static_cast<std::size_t>(-1);  // index in the engine's live list
    std::size_t hookSlot_[3] = {static_cast<std::size_t>(-1), static_cast<std::size_t>(-1),
                                static_cast<std::size_t>(-1)};  // index in each frame-hook list
    // Index in the engine's start list while listed there, so a destroy clears its entry
    // without searching a list that grows with every node made between frames.
    std::size_t startSlot_ = static_cast<std::size_t>(-1);
};

// CRTP helper: a component whose copy constructor is its clone.
template <class T, class Base = Component>
class Cloneable : public Base {
public:
    using Base::Base;
    std::unique_ptr<Component> clone() const override {
        return std::make_unique<T>(static_cast<const T&>(*this));
    }
};

}  // namespace engine
