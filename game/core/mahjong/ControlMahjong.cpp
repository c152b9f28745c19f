/*
 * Runs the mahjong table: two seats at a time hold orders, and deliveries from the board fill
 * them. Init loads the move budget and goal and calls PlayGame, which deals a turn;
 * GetMajiangSynthesis books each delivery at once and sends its effect flying, with the visible
 * change left to the arrival callback. A completed seat schedules the next turn, and turn_ lets
 * late arrivals from an old turn be ignored. The level is won in GetMajiangSynthesis on reaching
 * Levelok and lost in UpdetSetp when the moves run out first.
 */
#include "game/core/mahjong/ControlMahjong.h"

#include "engine/anim/SkeletonAnimation.h"
#include "engine/loop/Engine.h"
#include "engine/scene/SpriteRenderer.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Text.h"
#include "game/core/board/BoardArt.h"
#include "game/core/board/EffectPool.h"
#include "game/core/customer/CustomerTask.h"
#include "game/core/customer/FlayTrack.h"
#include "game/core/level/GameMng.h"
#include "game/core/mahjong/MajiangTask.h"
#include "game/data/DataManager.h"
#include "game/data/UserNetData.h"
#include "game/framework/audio/AudioController.h"
#include "game/framework/msg/MsgDispatcher.h"
#include "game/framework/msg/MsgNames.h"
#include "game/framework/util/DebugUtil.h"
#include "game/framework/util/SingletonSupport.h"
#include "game/framework/util/Singletons.h"
#include "game/services/DotManager.h"

namespace {
constexpr std::string_view kTag = "ControlMahjong";

ControlMahjong* gInstance = nullptr;
engine::NodeRef gInstanceNode;

void resetInstance() {
    gInstance = nullptr;
    gInstanceNode = {};
}

void playSound(const std::string& name) {
    // Without a running engine the sound is skipped.
    if (engine::Engine::current()) AudioController::Ins().PlayEffect(name);
}

// Null when either the node or its Text is absent, so callers check before writing.
engine::ui::Text* textAt(engine::Node& root, std::string_view path) {
    engine::Node* n = root.find(path);
    return n ? n->getComponent<engine::ui::Text>() : nullptr;
}
}  // namespace

ControlMahjong* ControlMahjong::Ins() {
    return singleton_detail::componentAlive(gInstanceNode, gInstance) ? gInstance : nullptr;
}

void ControlMahjong::onDestroy() {
    if (gInstance == this) resetInstance();
}

void ControlMahjong::FindParts() {
    if (!Majiangzhuo) {
        Majiangzhuo = node().find("mahjongTable");
        if (!Majiangzhuo) DebugUtil::LogError(kTag, "no \"mahjongTable\" under " + node().name());
    }
    if (!Bushu) Bushu = textAt(node(), "BG/Steps/Canvas/Text");
    if (!guan) guan = textAt(node(), "BG/Steps/Canvas/guan");
}

void ControlMahjong::Init() {
    if (!Ins()) {
        gInstance = this;
        gInstanceNode = &node();
        Singletons::registerReset(&resetInstance);
    }
    FindParts();
    // A new turn still pending from the previous level would otherwise deal over the fresh seats.
    turnWait_.cancel();
    CompleteCustomer = 0;
    const CustomerTaskBase& level = CustomerTask::Instance().GetCustomerTask(CustomerType::Normal);
    MaxBushu = level.StepNum;
    Levelok = level.LeveComplete;
    ShowSteps();
    PlayGame();
    // The label shows passed levels plus one, so a player who has passed 4 sees 5.
    if (guan) guan->setText(std::to_string(UserNetData::Instance().getUserNetInfo().passLevel + 1));
}

// Seats are the table's direct children that carry a MajiangTask, in child order; children without
// one are skipped.
std::vector<MajiangTask*> ControlMahjong::Seats() const {
    std::vector<MajiangTask*> out;
    if (engine::Node* table = Majiangzhuo.get())
        for (std::size_t i = 0; i < table->childCount(); ++i)
            if (auto* seat = table->child(i)->getComponent<MajiangTask>()) out.push_back(seat);
    return out;
}

std::vector<MajiangTask*> ControlMahjong::ShownSeats() const {
    std::vector<MajiangTask*> out;
    // PlayGame hides the seats not in the turn, so the node's own active flag is what marks a seat
    // as in play.
    for (MajiangTask* seat : Seats())
        if (seat->node().activeSelf()) out.push_back(seat);
    return out;
}

void ControlMahjong::PlayGame() {
    // Raising the number makes callbacks of effects still in flight stale, so they cannot change
    // the seats dealt below.
    ++turn_;
    turnWait_.cancel();
    if (engine::Node* table = Majiangzhuo.get())
        if (auto* sk = table->getComponent<engine::SkeletonAnimation>()) {
            sk->setToSetupPose();
            sk->clearTracks();
            if (sk->skeleton()) sk->setAnimation(0, "animation", true);
        }
    std::vector<MajiangTask*> seats = Seats();
    ShopLIst.clear();
    // Everything is hidden first, which also clears the seats of the last turn.
    for (MajiangTask* seat : seats) seat->node().setActive(false);
    // Only the first kSeatsInPlay seats take part in the draw, or fewer when the table has fewer.
    const int pool = std::min<int>(kSeatsInPlay, int(seats.size()));
    if (pool < 2) {
        DebugUtil::LogError(kTag, "the table needs two seats, it has " + std::to_string(seats.size()));
        // A single seat still plays, with one order per turn; with none there is nothing to deal.
        if (pool < 1) return;
    }
    engine::Random& rng = node().engine()->random();
    int a = rng.range(0, pool);
    int b = a;
    // Redraws until the two differ. With a pool of one this would loop forever, hence the check
    // above.
    if (pool >= 2)
        while (b == a) b = rng.range(0, pool);
    for (int index : pool >= 2 ? std::vector<int>{a, b} : std::vector<int>{a}) {
        MajiangTask& seat = *seats[std::size_t(index)];
        seat.node().setActive(true);
        // Asked once per seat, so the two seats can receive different orders.
        const CustomerTaskBase& order = CustomerTask::Instance().GetCustomerTask(CustomerType::Normal);
        if (engine::Node* img = seat.node().find("Taskimg"))
            if (auto* r = img->getComponent<engine::SpriteRenderer>())
                if (auto pic = BoardArt::TilePicture(order.TaskSprit, order.TaskIndex)) r->setSprite(*pic);
        // Three counts start equal. TaskNumber falls as soon as a delivery is booked, ShownNumber
        // falls when the effect lands, and AudioTaskNumber keeps the starting amount so the first
        // delivery can be recognised.
        seat.TaskNumber = seat.AudioTaskNumber = order.TaskNumber;
        seat.CommodityIndex = order.TaskIndex;
        seat.ShownNumber = order.TaskNumber;
        ShopLIst.push_back(order.TaskIndex);
        if (engine::Node* canvas = seat.node().find("Canvas")) canvas->setActive(true);
        if (engine::Node* check = seat.node().find("CheckSign")) check->setActive(false);
        ShowNumber(seat);
    }
}

void ControlMahjong::ShowNumber(MajiangTask& seat) {
    if (auto* t = textAt(seat.node(), "Canvas/CommodityNum")) t->setText(std::to_string(seat.ShownNumber));
}

void ControlMahjong::Pulse(engine::Node* bubble) {
    if (!bubble) return;
    engine::TweenManager& tweens = node().engine()->tweens();
    // Ending the running tweens first keeps a quick second pulse from competing with the first
    // over the same scale.
    tweens.kill(*bubble);
    tweens.sequence(*bubble).append(tweens.scale(*bubble, 1.3f, kPulseTime)).append(tweens.scale(*bubble, 1.f, kPulseTime));
}

void ControlMahjong::GetMajiangSynthesis(int Commodity, int number, engine::Node* Mapobj) {
    // The first delivery before the tutorial is done reports the event and sets the flag, so later
    // ones skip this block.
    if (!DataManager::IsGuideComplete()) {
        DotManager::Instance().sendEvent("first_task_finish", DottingType::None);
        DataManager::IsGuideComplete(true);
    }
    for (MajiangTask* seat : ShownSeats()) {
        // A seat whose order is fully booked is passed over even if its last effect is still
        // flying, so a second seat wanting the same kind gets the next unit.
        if (seat->CommodityIndex != Commodity || seat->TaskNumber <= 0) continue;
        // True just for the first delivery to this seat. An order of 3 plays the sound at 3 and
        // stays quiet at 2 and 1.
        if (seat->TaskNumber == seat->AudioTaskNumber) playSound("majiang_" + std::to_string(Commodity));
        seat->TaskNumber -= number;
        // The callback holds a node reference rather than the seat pointer, because the seat may
        // be destroyed during the flight.
        engine::NodeRef who = &seat->node();
        engine::Node* img = seat->node().find("Taskimg");
        engine::Node& target = img ? *img : seat->node();
        const int turn = turn_;
        std::function<void()> arrive;
        if (seat->TaskNumber > 0) {
            arrive = [this, who, turn] {
                auto* at = who ? who->getComponent<MajiangTask>() : nullptr;
                // An arrival counts for nothing once its seat is gone or a new turn has been
                // dealt.
                if (!at || turn != turn_) return;
                if (at->ShownNumber > 0) {
                    playSound("taskjian");
                    at->ShownNumber -= 1;
                    ShowNumber(*at);
                }
                Pulse(at->node().find("Taskimg/NeedCommodity"));
            };
        } else {
            // A delivery larger than the rest overshoots, such as 2 units for 1 owed giving -1, so
            // the count is set back to zero.
            seat->TaskNumber = 0;
            arrive = [this, who, turn] {
                auto* at = who ? who->getComponent<MajiangTask>() : nullptr;
                if (!at || turn != turn_) return;
                playSound("taskok");
                // Completion sets the shown number to zero outright, whatever earlier arrivals
                // have taken off it.
                at->ShownNumber = 0;
                ShowNumber(*at);
                if (engine::Node* canvas = at->node().find("Canvas")) canvas->setActive(false);
                if (engine::Node* check = at->node().find("CheckSign")) check->setActive(true);
                Pulse(at->node().find("NeedCommodity"));
                // The first completed seat ends the turn; a second one within the second waits
                // for the same new turn.
                if (turnWait_.pending()) return;
                // The delay leaves the check mark on view before PlayGame hides the seats and
                // deals again.
                turnWait_ = node().engine()->after(node(), kTurnDelay, [this] {
                    MsgDispatcher::SendMsg(this, msg::MoneyTip, {});
                    PlayGame();
                });
            };
            // Counted at booking, not on arrival, so the level can be decided while the last
            // effect is still in the air.
            CompleteCustomer += 1;
            // Equality makes the win fire once: completions after the goal carry the count past
            // Levelok.
            if (CompleteCustomer == Levelok) {
                playSound("hula");
                DebugUtil::Log("LevelOk", "完成");
                // Set before LevelEnd; LevelBot::Ready refuses to drag while this flag is up.
                GameMng::Instance().taskEnd = true;
                GameMng::Instance().LevelEnd(true);
            }
        }
        // With an effect the change waits for its landing; without one it happens at once.
        if (Mapobj) Mapobj->getOrAddComponent<FlayTrack>().Fly(target, std::move(arrive));
        else arrive();
        // One delivery serves one seat, the first match in child order, even when both seats want
        // that kind.
        return;
    }
    // No seat wants the kind, so the effect goes straight back to the pool.
    if (Mapobj) EffectPool::Ins().RecoverEffect(*Mapobj);
}

void ControlMahjong::UpdetSetp(int setp) {
    // Besides -1, the argument's value is not used as an amount; the level's reviveStep is what
    // gets added.
    MaxBushu += setp == -1 ? -1 : CustomerTask::Instance().Current().reviveStep;
    if (MaxBushu > 0) {
        // Running out of moves loses the level only if the goal is still unmet; with Levelok
        // reached, neither branch runs and the win stands.
        ShowSteps();
    } else if (CompleteCustomer < Levelok) {
        ShowSteps();
        DebugUtil::Log(kTag, "没有步数了");
        GameMng::Instance().LevelEnd(false);
    }
}

void ControlMahjong::ShowSteps() {
    // A negative count is shown as 0.
    if (Bushu) Bushu->setText(std::to_string(std::max(0, MaxBushu)));
}
