/*
 * Drives a level from choosing it to deciding it. EnterGame settles on a playable shop and level,
 * saves and announces it, then calls ReStartGame, which clears the flags and sets up the board and
 * the order side. NextLevel only asks for the following level number and leaves the move to
 * another shop to CheckModel. The end has two halves, the decision and the board's clear, which
 * are joined through levelEnd and matchEnd. The board is reached through match(), which checks
 * that it still exists.
 */
#include "game/core/level/GameMng.h"

#include <algorithm>

#include "engine/loop/Engine.h"
#include "game/config/ShopConfig.h"
#include "game/core/board/BoardArt.h"
#include "game/core/board/MatchGame.h"
#include "game/core/level/GameDataManager.h"
#include "game/core/level/ModeSelection.h"
#include "game/data/DataManager.h"
#include "game/data/UserNetData.h"
#include "game/framework/audio/AudioController.h"
#include "game/framework/msg/MsgDispatcher.h"
#include "game/framework/msg/MsgNames.h"
#include "game/framework/util/DebugUtil.h"
#include "game/framework/util/ResourceMgr.h"
#include "game/framework/util/SingletonSupport.h"
#include "game/net/CommConfigBean.h"
#include "game/net/CommHttpDataManager.h"
#include "game/net/OfflineManager.h"
#include "game/services/DotManager.h"

namespace {
const char* flag(bool b) { return b ? "True" : "False"; }

// The bus wants a sender; the level flow has no object of its own on it.
struct FlowSender : IMsgSender {
    // The sender has only this text as identity and lives on the stack for the length of one
    // SendMsg call.
    std::string MsgSenderText() const override { return "GameMng"; }
};
}  // namespace

std::vector<int> GameMng::ShopOrder() {
    std::optional<std::vector<int>> listed = CommHttpDataManager::Instance().getCommConfig().shop_config;
    // An empty server list counts as none, so it falls back just like a missing one.
    if (!listed || listed->empty()) listed = shippedCommConfig().shop_config;
    std::vector<int> order;
    if (listed)
        for (int id : *listed) {
            if (ShopConfig::Get(id)) order.push_back(id);
            else DebugUtil::LogError("CheckModel==error", "shop_config names shop " + std::to_string(id) + ", which the shop table lacks");
        }
    // This also catches a list whose ids were all dropped above.
    if (order.empty())
        for (const ShopConfig& shop : ShopConfig::Datas()) order.push_back(shop.id);
    return order;
}

GameModel GameMng::CheckModel(std::optional<GameModel> model, const std::vector<int>& order) {
    if (order.empty()) {
        DebugUtil::LogError("CheckModel==error", "no shop to play");
        return model.value_or(GameModel{});
    }
    // The order is known to be non-empty from here on, so front() is valid.
    if (!model) return GameModel(order.front(), 1);
    auto at = std::find(order.begin(), order.end(), model->shopId);
    if (at == order.end()) return GameModel(order.front(), 1);
    const ShopConfig* shop = ShopConfig::Get(model->shopId);
    if (!shop) {
        DebugUtil::LogError("CheckModel==error", "no shop row for " + model->ToString());
        return *model;
    }
    if (model->Level >= 1 && model->Level <= int(shop->levelCount.size())) return *model;
    if (model->Level < 1) return GameModel(model->shopId, 1);
    // Only a level past the shop's end gets here. In a shop with 10 levels, level 11 becomes level
    // 1 of the next shop in the order, and after the last shop play wraps round to the first.
    ++at;
    return GameModel(at == order.end() ? order.front() : *at, 1);
}

int GameMng::LevelId() const {
    const ShopConfig* shop = ShopConfig::Get(gModel.shopId);
    if (!shop || gModel.Level < 1 || gModel.Level > int(shop->levelCount.size())) return 0;
    // Levels count from 1 and the list from 0, so level 1 reads entry 0.
    return shop->levelCount[std::size_t(gModel.Level - 1)];
}

void GameMng::EnterGame(std::optional<GameModel> model) {
    UserNetInfo info = UserNetData::Instance().getUserNetInfo();
    GameDataManager::Instance().resetMoney();
    const std::vector<int> order = ShopOrder();
    // The saved position is used only when its shop is still in the order; otherwise the model
    // stays empty and CheckModel picks the first shop. A model passed in takes precedence over the
    // saved one.
    if (!model && std::find(order.begin(), order.end(), info.shopId) != order.end())
        model = GameModel(info.shopId, info.levelId);
    gModel = CheckModel(model, order);
    DebugUtil::Log("EnterGame", gModel.ToString());

    // The checked position is stored, not the requested one, so a level number past the end is
    // never saved for a shop in the order.
    info.shopId = gModel.shopId;
    info.levelId = gModel.Level;
    UserNetData::Instance().saveUserInfo(info);

    const ShopConfig& shop = ShopConfig::GetOrFallback(gModel.shopId);
    FlowSender sender;
    MsgDispatcher::SendMsg(&sender, msg::EventShopChange, {gModel.shopId, shop.name});

    const int levelId = LevelId();
    DotManager& dot = DotManager::Instance();
    dot.timeEvent("Level_Finish");
    if (!shop.effect.empty()) AudioController::Ins().PlayBgm(shop.effect);
    dot.sendEvent("Level_Start", DottingType::Tga, {{"level_ID", levelId}});
    DataManager::SetLevelNum(levelId);
    // Comes last, so the board is set up after gModel, the saved position and the level number are
    // all in place.
    ReStartGame();
}

void GameMng::NextLevel() {
    DataManager::PassCount(DataManager::PassCount() + 1);
    // Level + 1 may lie past the shop's end; CheckModel inside EnterGame resolves that.
    EnterGame(GameModel(gModel.shopId, gModel.Level + 1));
}

MatchGame* GameMng::match() const {
    // match_ is a raw pointer that may outlast its board, so it is returned only while the node
    // reference confirms the component is alive.
    return singleton_detail::componentAlive(matchNode_, match_) ? match_ : nullptr;
}

void GameMng::SetMatch(MatchGame* board) {
    match_ = board;
    // Pointer and node reference are set together, because match() judges one by the other.
    matchNode_ = board ? &board->node() : nullptr;
}

void GameMng::ReStartGame() {
    // The flags are cleared before the board is set up, so an end left from the previous level
    // cannot count for this one.
    taskEnd = false;
    levelEnd = false;
    matchEnd = false;
    LoadGame();
    LoadTopGame();
    // The start reward needs the server: an offline new user keeps isNewUser for a later start.
    if (newUserReward && !OfflineManager::Instance().isOffLine() && UserNetData::Instance().getUserNetInfo().isNewUser)
        newUserReward();
}

void GameMng::LoadGame() {
    MatchGame* board = match();
    if (!board) {
        engine::Engine* e = engine::Engine::current();
        if (!e) {
            DebugUtil::LogError("GameMng", "LoadGame needs a running engine");
            return;
        }
        engine::Node* parent = gameParent ? gameParent.get() : &e->scene();
        std::unique_ptr<engine::Node> obj;
        if (e->resources().exists(kGameObjPath)) obj = e->resources().instantiate(kGameObjPath);
        // Covers both a prefab that does not exist and one that gave no object, so addChild gets a
        // real node.
        if (!obj) obj = BoardArt::MakeGameObj(*e);
        engine::Node& node = parent->addChild(std::move(obj));
        board = &node.getOrAddComponent<MatchGame>();
        // Stored before Init runs, so code reached from Init can already find the board through
        // match().
        SetMatch(board);
    }
    board->Init();
}

void GameMng::LoadTopGame() {
    if (ModeSelection* mode = ModeSelection::Ins()) mode->Init();
}

void GameMng::LevelEnd(bool win) {
    levelEnd = true;
    isWin = win;
    DebugUtil::Log("g_LevelEnd ", std::string("taskEnd:") + flag(taskEnd) + " levelEnd:" + flag(levelEnd) +
                                      " matchEnd:" + flag(matchEnd) + " isWin:" + flag(win));
    // If the board is still clearing, only the flags are kept here and the dialog is left to the
    // board's side.
    if (matchEnd)
        if (MatchGame* board = match()) board->ChangeLevel();
}

void GameMng::CarryOn() {
    levelEnd = false;
    taskEnd = false;
    // The revive's moves are worth nothing on a board without a chain: it is reshuffled, as
    // after a refill, and play waits for the tiles to settle.
    MatchGame* board = match();
    if (!board || board->HasMove()) {
        // With no board, or with a chain available, there is nothing to wait for and input opens
        // at once.
        canOperate = true;
        return;
    }
    // Input is closed before the reshuffle is requested, so that the callback, whenever it runs,
    // has the last word.
    canOperate = false;
    board->EnsureMove([this] { canOperate = true; });
}
