/*
 * Picks the order side that fits the current shop and passes level events on to it. Init shows one
 * mode object, hides the other and starts its side; the later calls go through Current, which
 * works out the shop kind and searches the nodes afresh. The first live component is reachable
 * through Ins, backed by a node reference that tells when the pointer has gone stale.
 */
#include "game/core/level/ModeSelection.h"

#include "game/config/ShopConfig.h"
#include "game/core/board/EffectPool.h"
#include "game/core/level/GameMng.h"
#include "game/framework/util/DebugUtil.h"
#include "game/framework/util/SingletonSupport.h"
#include "game/framework/util/Singletons.h"

namespace {
ModeSelection* gInstance = nullptr;
engine::NodeRef gInstanceNode;

void resetInstance() {
    gInstance = nullptr;
    gInstanceNode = {};
}
}  // namespace

ModeSelection* ModeSelection::Ins() {
    return singleton_detail::componentAlive(gInstanceNode, gInstance) ? gInstance : nullptr;
}

void ModeSelection::awake() {
    // A second component that wakes while the first is alive does not replace it.
    if (!Ins()) {
        gInstance = this;
        gInstanceNode = &node();
        Singletons::registerReset(&resetInstance);
    }
    FindModes();
}

void ModeSelection::onDestroy() {
    // A component that never became the instance must not clear the one that did.
    if (gInstance == this) resetInstance();
}

void ModeSelection::FindModes() {
    // References that are already set are kept; only empty ones are looked up by name.
    if (!NomalTopGame) NomalTopGame = node().find("TopGame");
    if (!Majiang) Majiang = node().find("Majiang");
}

bool ModeSelection::IsMahjongShop() {
    const ShopConfig* shop = ShopConfig::Get(GameMng::Instance().gModel.shopId);
    // A shop without a config row counts as not mahjong and so gets the customer queue.
    return shop && shop->shoptype == 2;
}

ModeSelection::OrderSide* ModeSelection::SideOn(engine::Node* node) {
    if (!node) return nullptr;
    // OrderSide is not an engine component type, so the search goes through the components and
    // casts; the first match wins.
    for (auto* c : node->getComponentsInChildren<engine::Component>())
        if (auto* side = dynamic_cast<OrderSide*>(c)) return side;
    return nullptr;
}

ModeSelection::OrderSide* ModeSelection::Current() const {
    if (IsMahjongShop()) return SideOn(Majiang.get());
    engine::Node* top = NomalTopGame.get();
    engine::Node* customer = top ? top->find("Customer") : nullptr;
    // The search starts at the "Customer" child and falls back to the whole of "TopGame" when
    // there is no such child.
    return SideOn(customer ? customer : top);
}

void ModeSelection::Init() {
    FindModes();
    bool mahjong = IsMahjongShop();
    // The mode objects are switched before StartGame, so the side's Init runs with its object
    // already shown.
    if (engine::Node* m = Majiang.get()) m->setActive(mahjong);
    if (engine::Node* t = NomalTopGame.get()) t->setActive(!mahjong);
    StartGame();
}

void ModeSelection::StartGame() {
    if (OrderSide* side = Current()) side->Init();
    else DebugUtil::LogWarn("ModeSelection", "no order side for shop " + std::to_string(GameMng::Instance().gModel.shopId));
}

void ModeSelection::GetSynthesis(int commodity, int number, engine::Node* mapobj) {
    if (OrderSide* side = Current()) {
        side->GetSynthesis(commodity, number, mapobj);
        return;
    }
    // With no side to take the unit, the effect has to go back to the pool here or it would stay
    // on screen.
    if (mapobj) EffectPool::Ins().RecoverEffect(*mapobj);
}

void ModeSelection::UpdateStep(int step) {
    if (OrderSide* side = Current()) side->UpdateStep(step);
    else DebugUtil::Log("ModeSelection", "UpdateStep " + std::to_string(step) + " without an order side");
}

void ModeSelection::GameStop() {
    if (IsMahjongShop()) return;  // the table has no clock to stop
    if (OrderSide* side = Current()) side->GameStop();
}

void ModeSelection::PlayGame() {
    if (IsMahjongShop()) return;
    if (OrderSide* side = Current()) side->PlayGame();
}

std::vector<int> ModeSelection::WaitKinds() const {
    if (OrderSide* side = Current()) return side->WaitKinds();
    return {};
}
