#pragma once
// EffectPool: visual effects by name ("movexing", "zha", "jian1", ...), made from
// "Prefabs/Effect/<name>" on demand under the pool's own object and reused, never destroyed.
//
// GetEffect takes the first inactive, returned object of that name (else makes one), activates
// and plays it; with recoverTime > 0 it returns to the pool by itself after that many seconds.
// A missing prefab is logged once and a built-in stand-in is used, so callers always get an
// object.
//
// One instance on the persistent node "EffectPool" (EffectPool::Ins()).

#include <map>
#include <string>
#include <vector>

#include "engine/scene/Node.h"
#include "game/framework/util/SingletonObject.h"

class EffectBase;

class EffectPool : public SingletonObject<EffectPool> {
public:
    static constexpr const char* ClassName = "EffectPool";

    std::map<std::string, std::vector<engine::NodeRef>> effects;

    engine::Node* GetEffect(const std::string& effName, float recoverTime);
    // `count` effects with no automatic return.
    std::vector<engine::Node*> GetEffects(const std::string& effName, int count);
    void RecoverEffect(engine::Node& obj);
    void RecoverEffect(const std::vector<engine::Node*>& list);

    // Objects made so far under that name (in use or not).
    std::size_t CreatedCount(const std::string& effName) const;
};
