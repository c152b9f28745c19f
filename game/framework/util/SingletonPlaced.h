#pragma once
// Single instance of a component placed in a scene by hand (or by a prefab). The first one to
// wake registers itself; later ones still run OnAwake/OnStart but do not replace it. Instance()
// is null until one has woken, and again after the registered one is destroyed.
//
//   class ShopCounter : public SingletonPlaced<ShopCounter> { void OnAwake() override; };
//   if (auto* c = ShopCounter::Instance()) c->foo();

#include "engine/scene/Component.h"
#include "engine/scene/Node.h"
#include "game/framework/util/SingletonSupport.h"
#include "game/framework/util/Singletons.h"

template <class T>
class SingletonPlaced : public engine::Component {
public:
    static T* Instance() { return singleton_detail::componentAlive(node_, instance) ? instance : nullptr; }

    // Forgets the registration (the scene owns the component). For tests (Singletons::resetAll).
    static void ResetInstance() {
        instance = nullptr;
        node_ = {};
    }

    std::string_view typeName() const override { return typeNameStorage(); }

protected:
    virtual void OnAwake() {}
    virtual void OnStart() {}

    void awake() override {
        if (!Instance()) {
            instance = static_cast<T*>(this);
            node_ = &node();
            Singletons::registerReset(&ResetInstance);
        }
        OnAwake();
    }
    void start() override { OnStart(); }
    void onDestroy() override {
        if (instance == this) ResetInstance();
    }

    static inline T* instance = nullptr;

private:
    static const std::string& typeNameStorage() {
        static const std::string name = singleton_detail::className<T>();
        return name;
    }

    static inline engine::NodeRef node_;
};
