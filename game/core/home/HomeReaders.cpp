/*
 * Maps the component names found in prefab JSON to factories that add the matching component to a
 * node. Each factory returns the component it added. Components without scene links share one
 * template, while the others also pass each JSON key to the load context with a setter that stores
 * the node found. EnsureRegistered is the entry that may be called repeatedly; Register itself
 * does no check.
 */
#include "game/core/home/HomeReaders.h"

#include "engine/res/ComponentRegistry.h"
#include "engine/res/LoadContext.h"
#include "engine/res/Resources.h"
#include "game/core/home/FlyRed.h"
#include "game/core/home/HomeTipProgress.h"
#include "game/core/home/LevelProgress.h"
#include "game/core/home/Meteor.h"
#include "game/core/home/MoneyFly.h"
#include "game/core/home/MoneyTip.h"
#include "game/core/home/ShopName.h"

namespace HomeReaders {

using engine::Component;
using engine::LoadContext;
using engine::Node;
using json = nlohmann::json;

template <class T>
void plain(engine::ComponentRegistry& r, const char* name) {
    // The lambda captures nothing, since T alone decides what is added; the JSON and the context
    // are ignored.
    r.add(name, [](Node& n, const json&, LoadContext&) -> Component* { return &n.addComponent<T>(); });
}

void Register(engine::ComponentRegistry& r) {
    plain<HomeTipProgress>(r, "HomeTipProgress");
    plain<ShopName>(r, "ShopName");
    plain<FlyRed>(r, "FlyRed");
    plain<MoneyTip>(r, "MoneyTip");
    r.add("MoneyFly", [](Node& n, const json& j, LoadContext& c) -> Component* {
        auto* m = &n.addComponent<MoneyFly>();
        // The setter writes through the raw pointer m, so the component has to stay on its node
        // until the setter has run.
        c.reference(j, "targetEnd", [m](Node* t) { m->targetEnd = t; });
        c.reference(j, "mHomeMoney", [m](Node* t) { m->mHomeMoney = t; });
        return m;
    });
    r.add("LevelProgress", [](Node& n, const json& j, LoadContext& c) -> Component* {
        auto* m = &n.addComponent<LevelProgress>();
        c.reference(j, "mCenterTip", [m](Node* t) { m->mCenterTip = t; });
        return m;
    });
    r.add("Meteor", [](Node& n, const json& j, LoadContext& c) -> Component* {
        auto* m = &n.addComponent<Meteor>();
        c.reference(j, "P1Path", [m](Node* t) { m->P1Path = t; });
        c.reference(j, "P1Path_2", [m](Node* t) { m->P1Path_2 = t; });
        c.reference(j, "EndPath", [m](Node* t) { m->EndPath = t; });
        c.reference(j, "obj", [m](Node* t) { m->obj = t; });
        return m;
    });
}

void EnsureRegistered(engine::Resources& resources) {
    // One name stands for the whole set, because Register adds them all in one go.
    if (!resources.components().contains("HomeTipProgress")) Register(resources.components());
}

}  // namespace HomeReaders
