#pragma once
// Single instance of a component, on a node of its own that survives scene switches. The node
// is named after T (T::ClassName when T declares one, else its type name without namespace).
// Made on first Ins(), and made again when the node or the component has been destroyed.
//
//   class TimerManager : public SingletonObject<TimerManager> {
//       void Spawn() override { ... }   // once, right after creation
//   };
//   TimerManager::Ins().foo();
//
// Needs a current engine (engine::Engine::current()). Main thread only, like every component;
// syslock only keeps a stray call from another thread from making a second node.

#include <cassert>
#include <memory>
#include <mutex>

#include "engine/loop/Engine.h"
#include "engine/scene/Component.h"
#include "game/framework/util/SingletonSupport.h"
#include "game/framework/util/Singletons.h"

template <class T>
class SingletonObject : public engine::Component {
public:
    static T& Ins() {
        if (!singleton_detail::componentAlive(node_, _instance)) {
            std::lock_guard lock(syslock);
            if (!singleton_detail::componentAlive(node_, _instance)) create();
        }
        return *_instance;
    }

    // The instance when it exists, without making one.
    static T* Existing() { return singleton_detail::componentAlive(node_, _instance) ? _instance : nullptr; }

    // Destroys the node this base made and forgets it. For tests (Singletons::resetAll).
    static void ResetInstance() {
        if (engine::Node* n = node_.get(); n && n->engine()) n->destroy();
        node_ = {};
        _instance = nullptr;
    }

    std::string_view typeName() const override { return typeNameStorage(); }

protected:
    // Called once right after the instance was made and its node set up.
    virtual void Spawn() {}

    static inline T* _instance = nullptr;
    static inline std::mutex syslock;

private:
    static void create() {
        engine::Engine* e = engine::Engine::current();
        assert(e && "SingletonObject<T>::Ins() needs a running engine (engine::Engine::current())");
        engine::Node& node = e->createNode(singleton_detail::className<T>());
        auto owned = std::unique_ptr<T>(new T());
        // Published before the component joins the node, so awake() asking for Ins() finds it.
        _instance = owned.get();
        node_ = &node;
        node.addComponent(std::move(owned));
        node.markPersistent();
        Singletons::registerReset(&ResetInstance);
        static_cast<SingletonObject&>(*_instance).Spawn();
    }

    static const std::string& typeNameStorage() {
        static const std::string name = singleton_detail::className<T>();
        return name;
    }

    static inline engine::NodeRef node_;
};
