#include "game/core/customer/CustomerTask.h"

#include "engine/loop/Engine.h"
#include "game/config/LevelConfig.h"
#include "game/config/ShopConfig.h"
#include "game/core/level/GameMng.h"
#include "game/data/DataManager.h"
#include "game/framework/util/DebugUtil.h"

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

    int r = rng().range(0, int(level.random.size()));
    if (DataManager::IsGuideComplete()) {
        if (level.random.empty()) {
            DebugUtil::LogError("CustomerTask", "level " + std::to_string(level.id) + " has no goods kinds; kind 1 stands in");
            task_.TaskIndex = 1;
        } else {
            task_.TaskIndex = level.random[std::size_t(r)];
        }
        const std::vector<int>& range = customer == CustomerType::TheRich ? level.richPro : level.taskPro;
        if (range.empty()) {
            DebugUtil::LogError("CustomerTask", "level " + std::to_string(level.id) + " has no order size; 1 stands in");
            task_.TaskNumber = 1;
        } else if (level.taskPro.size() > 1 && range.size() > 1) {
            task_.TaskNumber = rng().range(range[0], range[1] + 1);
        } else {
            task_.TaskNumber = range[0];
        }
    } else {
        task_.TaskIndex = mng.taskId;
        task_.TaskNumber = 3;
    }
    task_.TaskSprit = "Texture/" + std::to_string(shop.id) + "/" + std::to_string(task_.TaskIndex);
    task_.LeveComplete = level.clientNum;
    task_.StepNum = level.stepNum;
    task_.reviveStep = level.reviveStep;
    task_.level_id = level.id;
    task_.shopid = shop.id;
    task_.shoplevel = mng.gModel.Level;
    return task_;
}
