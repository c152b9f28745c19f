/*
 * Fills the shared order record from the current shop level, with a fixed order during the
 * tutorial and random draws after it. The returned reference is always to the same record, so a
 * later call changes what an earlier caller still holds.
 */
#include "game/core/customer/CustomerTask.h"

#include "engine/loop/Engine.h"
#include "game/config/LevelConfig.h"
#include "game/config/ShopConfig.h"
#include "game/core/level/GameMng.h"
#include "game/data/DataManager.h"

namespace {
// Draws from the engine's random so a seeded engine gives the same orders; without an engine
// (tools) a fixed generator stands in.
engine::Random& rng() {
    if (engine::Engine* e = engine::Engine::current()) return e->random();
    static engine::Random fallback;
    return fallback;
}
}  // namespace

CustomerTaskBase& CustomerTask::GetCustomerTask(CustomerType customer) {
    GameMng& mng = GameMng::Instance();
    const ShopConfig& shop = ShopConfig::GetOrFallback(mng.gModel.shopId);
    const LevelConfig& level = shop.LevelAt(mng.gModel.Level);

    // After the tutorial each call uses up random draws, even when the caller wants only the level
    // data, so an extra call shifts the later orders of a seeded run.
    if (DataManager::IsGuideComplete()) {
        task_.TaskIndex = level.RandomKind(rng());
        task_.TaskNumber = customer == CustomerType::TheRich ? level.RandomRichOrderSize(rng()) : level.RandomOrderSize(rng());
    } else {
        task_.TaskIndex = mng.taskId;
        task_.TaskNumber = 3;
    }
    // Shop 2 and kind 5 give "Texture/2/5".
    task_.TaskSprit = "Texture/" + std::to_string(shop.id) + "/" + std::to_string(task_.TaskIndex);
    task_.LeveComplete = level.clientNum;
    task_.StepNum = level.stepNum;
    task_.reviveStep = level.reviveStep;
    task_.level_id = level.id;
    task_.shopid = shop.id;
    task_.shoplevel = mng.gModel.Level;
    return task_;
}
