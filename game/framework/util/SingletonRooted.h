#pragma once
// Single instance of a component living on the shared persistent node "SingletonRoot". The root
// is looked up by name first (a scene may already hold one), else made and marked persistent;
// the component is taken from the root or added to it. Both are found again after destruction.
//
//   class SoundMgr : public SingletonRooted<SoundMgr> {
//       void OnAwake() override { ... }
//   };
//   SoundMgr::Instance().foo();
//
// Needs a current engine. Main thread only.

#include <cassert>
#include <memory>
#include <string>

#include "engine/loop/Engine.h"
#include "engine/scene/Component.h"
#include "game/framework/util/SingletonSupport.h"
#include "game/framework/util/Singletons.h"

template <class T>
class SingletonRooted : public engine::Component {
public:
    static inline const std::string RootObjectName = "SingletonRoot";

    static T& Instance() {
        if (!singleton_detail::nodeAlive(RootObject)) {
            engine::Engine* e = engine::Engine::current();
            assert(e && "SingletonRooted<T>::Instance() needs a running engine (engine::Engine::current())");
            engine::Node* root = e->findObject(RootObjectName);
            if (!root || !singleton_detail::nodeAlive(root)) {
                root = &e->createNode(RootObjectName);
                root->markPersistent();
            }
            RootObject = root;
            Singletons::registerReset(&ResetInstance);
        }
        if (!singleton_detail::componentAlive(RootObject, instance)) {
            engine::Node& root = *RootObject.get();
            if (T* existing = root.getComponent<T>()) {
                instance = existing;
            } else {
                auto owned = std::unique_ptr<T>(new T());
                // Published before awake so OnAwake() asking for Instance() finds it.
                instance = owned.get();
                root.addComponent(std::move(owned));
            }
        }
        return *instance;
    }

    static T* Existing() { return singleton_detail::componentAlive(RootObject, instance) ? instance : nullptr; }

    // Destroys this type's component and forgets the root (which other types may share, so it
    // stays). For tests (Singletons::resetAll).
    static void ResetInstance() {
        if (singleton_detail::componentAlive(RootObject, instance) && RootObject->engine()) instance->destroy();
        RootObject = {};
        instance = nullptr;
    }

    std::string_view typeName() const override { return typeNameStorage(); }

protected:
    virtual void OnAwake() {}
    virtual void OnStart() {}
    void awake() override { OnAwake(); }
    void start() override { OnStart(); }

    static inline engine::NodeRef RootObject;
    static inline T* instance = nullptr;

private:
    static const std::string& typeNameStorage() {
        static const std::string name = singleton_detail::className<T>();
        return name;
    }
};
