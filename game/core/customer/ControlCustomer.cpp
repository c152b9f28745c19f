/*
 * Runs a level's customer queue by moving customer nodes between parents: MakeCustomer creates
 * them under MoveObj, they wait in places under WaitObj, and Customereffect sends them out under
 * BackObj. The queue is read from the node tree whenever it is needed instead of being kept in a
 * list. Init comes first, because it finds the parts, builds the places and sets the counts that
 * CreatCustomer reads. An order is finished through GetsynthesisNumber, the landing callback,
 * CustormerBack and a timed Customereffect, which refills the queue.
 */
#include "game/core/customer/ControlCustomer.h"

#include "engine/anim/ParticleEffect.h"
#include "engine/anim/SkeletonAnimation.h"
#include "engine/loop/Engine.h"
#include "engine/res/Resources.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SpriteRenderer.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Text.h"
#include "game/config/ShopConfig.h"
#include "game/core/board/EffectPool.h"
#include "game/core/board/MatchGame.h"
#include "game/core/customer/CounterScene.h"
#include "game/core/customer/Customer.h"
#include "game/core/customer/CustomerTask.h"
#include "game/core/customer/FlayTrack.h"
#include "game/core/level/GameMng.h"
#include "game/data/DataManager.h"
#include "game/data/UserNetData.h"
#include "game/framework/audio/AudioController.h"
#include "game/framework/msg/MsgDispatcher.h"
#include "game/framework/msg/MsgNames.h"
#include "game/framework/util/DebugUtil.h"
#include "game/framework/util/SingletonSupport.h"
#include "game/framework/util/Singletons.h"
#include "game/services/DotManager.h"

ControlCustomer* ControlCustomer::instance = nullptr;

namespace {
constexpr const char* kTag = "ControlCustomer";
engine::NodeRef gInstanceNode;

// Clears the pointer and its node reference together, because Ins() judges the pointer by that
// reference.
void resetInstance() {
    ControlCustomer::instance = nullptr;
    gInstanceNode = {};
}

void playEffects(engine::Node& root) {
    for (auto* fx : root.getComponentsInChildren<engine::ParticleEffect>()) fx->play();
}

void playSound(const char* name) {
    if (engine::Engine::current()) AudioController::Ins().PlayEffect(name);
}

Customer* customerOf(engine::Node* node) { return node ? node->getComponent<Customer>() : nullptr; }
}  // namespace

const std::vector<std::string>& ControlCustomer::AngryPhrases() {
    static const std::vector<std::string> phrases = {"太慢了", "没余粮了", "下次再来", "有点热", "不想买了",
                                                     "人太多了", "先不等了", "着急回家", "备点货"};
    return phrases;
}

ControlCustomer* ControlCustomer::Ins() {
    return singleton_detail::componentAlive(gInstanceNode, instance) ? instance : nullptr;
}

void ControlCustomer::onDestroy() {
    // Another counter may have taken over instance by now, and the end of this one must not clear
    // it.
    if (instance == this) resetInstance();
}

// ---------------------------------------------------------------- level start

void ControlCustomer::Init() {
    // Later steps use the engine without testing it (timers, resources, random numbers), so a
    // counter without one stops here.
    if (!node().engine()) {
        DebugUtil::LogError(kTag, "Init on a counter outside a running scene is ignored");
        return;
    }
    if (instance != this) {
        instance = this;
        gInstanceNode = &node();
        Singletons::registerReset(&resetInstance);
    }
    CompleteCustomer = 0;
    // The level data; the order drawn with it is not used.
    const CustomerTaskBase level = CustomerTask::Instance().GetCustomerTask(CustomerType::Normal);

    // isUpdate doubles as the mark that the scene is set up. Running BuildPlaces a second time
    // would append another set of children to WaitObj.
    bool first = !isUpdate;
    if (!first) SendPreviousAway(level.level_id);
    if (first) {
        // Comes before the other setup steps: BuildPlaces needs WaitObj, ShopownewSpin needs the
        // owner figures and FitCameras needs the effect camera.
        FindParts();
        BuildPlaces();
        ShopownewSpin(1);
        FitCameras();
        isUpdate = true;
    }

    // Both values must be in place before CreatCustomer runs, since it makes no customer unless
    // CompleteCustomer is below Levelok.
    MaxSteps = level.StepNum;
    Levelok = level.LeveComplete;
    ShowSteps();
    // The sign shows the level being played, one above the stored count: passLevel 4 shows 5.
    if (guan) guan->setText(std::to_string(UserNetData::Instance().getUserNetInfo().passLevel + 1));

    UpdateScence();

    // A restart drops what the previous run still had pending.
    spawnWait_.cancel();
    // Without this, a win counted just before a restart would still call LevelEnd(true) during the
    // new run.
    winWait_.cancel();
    if (first) {
        CreatCustomer();
    } else {
        isWaitNextLevel = true;
        spawnWait_ = node().engine()->after(node(), kNextLevelDelay, [this] {
            // Golevel has been up since SendPreviousAway and must drop before the call below,
            // because CreatCustomer returns at once while it is set.
            Golevel = false;
            isLoadGolevel = false;
            CreatCustomer();
        });
    }

    const ShopConfig* shop = ShopConfig::Get(level.shopid);
    bool fruitOwner = shop && shop->shoptype == 3;
    if (Shopowner) Shopowner->node().setActive(!fruitOwner);
    // The second figure shows exactly when the first is hidden. Without a first figure it shows
    // for shoptype 3 alone.
    if (shopowner1) shopowner1->node().setActive(Shopowner ? !Shopowner->node().activeSelf() : fruitOwner);
}

void ControlCustomer::SendPreviousAway(int newLevelId) {
    // Raised before anyone is moved, so that a Customereffect from the old queue cannot refill the
    // places until the next level's wait ends.
    Golevel = true;
    isLoadGolevel = true;
    for (int i = 0; i < mCustomerNum; ++i)
        DotManager::Instance().sendEvent("task_finish_number", DottingType::Tga,
                                         {{"level_ID", newLevelId}, {"taskNum", Levelok}});
    engine::Node* back = BackObj.get();
    if (!back) return;
    auto turnAndSend = [&](Customer& c) {
        engine::Node& n = c.node();
        engine::Vec3 r = n.localEulerAngles();
        n.setLocalEulerAngles({r.x, r.y + 180, r.z});
        n.setParent(*back, true);
        c.isBackHome = true;
    };
    // Waiting() returns a separate list, so reparenting customers inside the loop does not disturb
    // the iteration.
    for (Customer* c : Waiting()) {
        if (c->NeedCommodity) c->NeedCommodity->setActive(false);
        c->PlaySpine(AnimationType::移动);
        turnAndSend(*c);
    }
    // Customers that found no place yet go too; turned like the others so they walk out.
    for (Customer* c : Arriving()) turnAndSend(*c);
    // Leaving() reads BackObj afresh and so includes the customers moved there just above. This is
    // where those from MoveObj get their walking animation.
    for (Customer* c : Leaving()) c->PlaySpine(AnimationType::移动);
}

void ControlCustomer::FindParts() {
    engine::Node* root = node().parent();
    if (!root) {
        DebugUtil::LogError(kTag, "the counter has no parent to find its scene parts under");
        return;
    }
    // Fills empty references only, so a part assigned beforehand is kept.
    auto need = [&](engine::NodeRef& ref, const char* path) {
        if (!ref) ref = root->get(path);
    };
    need(MoveObj, "MoveObj");
    need(WaitObj, "WaitObj");
    need(BackObj, "BackObj");
    need(BG, "BG");
    need(Table, "BG/Table");
    need(Cumputer, "BG/Cumputer");
    need(Gift, "BG/Gift");
    need(Steps, "BG/Steps");
    need(EffectCamer, "EffectCamera");
    need(MahjongPass, "MahjongPass");
    need(UIcanves, "Canvas");
    if (!Shopowner) Shopowner = root->get<engine::SkeletonAnimation>("BG/Shopowner/syy1");
    if (!shopowner1) shopowner1 = root->get<engine::SkeletonAnimation>("BG/Shopowner/syy");
    if (!SeepsTex) SeepsTex = root->get<engine::ui::Text>("BG/Steps/Canvas/Text");
    if (!guan) guan = root->get<engine::ui::Text>("BG/Steps/Canvas/guan");
}

void ControlCustomer::BuildPlaces() {
    engine::Node* wait = WaitObj.get();
    if (!wait) return;
    // The order of creation matters, because Place and Anchor find these nodes by child index.
    // With three places, Place(1) is child 1 and Anchor(1) is child 4. WaitObj must therefore have
    // no children before this, and mCustomerNum must not change afterwards.
    for (int i = 0; i < mCustomerNum; ++i)
        wait->createChild("Pos_" + std::to_string(i)).setLocalPosition({MoveDistance * float(i), 0, 0});
    for (int i = 0; i < mCustomerNum; ++i)
        wait->createChild("Pos_r" + std::to_string(i)).setLocalPosition({MoveDistance * float(i), 0, 0});
}

void ControlCustomer::FitCameras() {
    MatchGame* board = GameMng::Instance().match();
    engine::Camera* boardCamera = board ? board->gameCamera : nullptr;
    if (!boardCamera) return;
    // The board camera's size is copied to the effect and main cameras, so the three views keep
    // one scale.
    float size = boardCamera->orthographicSize();
    if (engine::Node* fx = EffectCamer.get())
        if (auto* cam = fx->getComponent<engine::Camera>()) cam->setOrthographicSize(size);
    if (engine::Camera* main = engine::Camera::main(*node().engine())) main->setOrthographicSize(size);
}

void ControlCustomer::ShowSteps() {
    if (SeepsTex) SeepsTex->setText(std::to_string(MaxSteps));
}

// A path that does not exist hides the node whatever `visible` says, so a shop without such an
// item does not show the previous shop's picture.
void ControlCustomer::SetPicture(engine::NodeRef& target, const std::string& path, bool visible) {
    engine::Node* n = target.get();
    if (!n) return;
    engine::Resources& res = node().engine()->resources();
    if (!res.exists(path)) {
        n->setActive(false);
        return;
    }
    if (auto* r = n->getComponent<engine::SpriteRenderer>())
        if (auto sprite = res.loadSprite(path)) r->setSprite(*sprite);
    n->setActive(visible);
}

void ControlCustomer::UpdateScence() {
    const CustomerTaskBase& level = CustomerTask::Instance().Current();
    std::string s = std::to_string(level.shopid);
    int n = level.shoplevel;
    std::string goods = std::string(kSceneryRoot) + "BGGoods_" + s + "/";
    // The items appear as the shop grows: at shoplevel 1 neither shows, at 2 the gift, at 3 both.
    SetPicture(Cumputer, goods + "home_cumputer", n > 2);
    SetPicture(Gift, goods + "home_gift", n > 1);

    engine::Resources& res = node().engine()->resources();
    auto show = [&](engine::NodeRef& target, const std::string& path) {
        engine::Node* t = target.get();
        auto* r = t ? t->getComponent<engine::SpriteRenderer>() : nullptr;
        if (!r) return;
        if (auto sprite = res.loadSprite(path)) r->setSprite(*sprite);
        else DebugUtil::LogWarn(kTag, "no scenery picture \"" + path + "\"");
    };
    show(Table, goods + "hoem_zhuozi");
    std::string bg = std::string(kSceneryRoot) + "BG_" + s + "/home_bg_";
    // A shop level without a background of its own uses picture 1 of the same shop.
    show(BG, res.exists(bg + std::to_string(n)) ? bg + std::to_string(n) : bg + "1");
}

// ---------------------------------------------------------------- the queue

engine::Node* ControlCustomer::Place(int index) const {
    engine::Node* wait = WaitObj.get();
    // An index out of range gives null, as does a counter without WaitObj, so callers test the
    // result.
    return wait && index >= 0 && index < mCustomerNum ? wait->child(std::size_t(index)) : nullptr;
}

engine::Node* ControlCustomer::Anchor(int index) const {
    engine::Node* wait = WaitObj.get();
    return wait && index >= 0 && index < mCustomerNum ? wait->child(std::size_t(index + mCustomerNum)) : nullptr;
}

Customer* ControlCustomer::WaitingCustomer(int index) const {
    engine::Node* place = Place(index);
    // Looks at the first child alone. A place whose first child has no Customer gives null here
    // but still counts as occupied in FirstEmptyPlace.
    return place && place->childCount() > 0 ? customerOf(place->child(0)) : nullptr;
}

int ControlCustomer::FirstEmptyPlace() const {
    for (int i = 0; i < mCustomerNum; ++i)
        if (engine::Node* p = Place(i); p && p->childCount() == 0) return i;
    return -1;
}

std::vector<Customer*> ControlCustomer::Arriving() const {
    std::vector<Customer*> out;
    if (engine::Node* move = MoveObj.get())
        for (auto& ch : move->children())
            if (Customer* c = customerOf(ch.get())) out.push_back(c);
    return out;
}

std::vector<Customer*> ControlCustomer::Waiting() const {
    std::vector<Customer*> out;
    for (int i = 0; i < mCustomerNum; ++i)
        if (Customer* c = WaitingCustomer(i)) out.push_back(c);
    return out;
}

std::vector<Customer*> ControlCustomer::Leaving() const {
    std::vector<Customer*> out;
    if (engine::Node* back = BackObj.get())
        for (auto& ch : back->children())
            if (Customer* c = customerOf(ch.get())) out.push_back(c);
    return out;
}

void ControlCustomer::CreatCustomer() {
    // One pass from left to right both closes gaps and orders newcomers. If place 0 empties while
    // 1 and 2 are taken, step 0 may make a customer under MoveObj, step 1 moves the second
    // customer to place 0, and step 2 moves the third to place 1, which leaves place 2 free.
    if (Golevel) return;
    engine::Node* move = MoveObj.get();
    for (int i = 0; i < mCustomerNum; ++i) {
        engine::Node* place = Place(i);
        if (!place) continue;
        if (place->childCount() > 0) {
            Customer* c = customerOf(place->child(0));
            int j = FirstEmptyPlace();
            // j < i lets customers move left only. A cheering customer keeps its place until it
            // leaves.
            if (c && j >= 0 && j < i && c->NowAnimtion != AnimationType::跳跃) c->node().setParent(*Place(j), true);
            continue;
        }
        if (!move) continue;
        int moving = int(move->childCount());
        int clientNum = CustomerTask::Instance().Current().LeveComplete;
        // A newcomer goes under MoveObj and leaves the place empty, so the count of arrivals is
        // what limits creation. It is read again at each place: with three free places and
        // LeveComplete 2, the steps see 0, 1 and 2 arrivals and make two customers.
        if (moving <= 3 && CompleteCustomer < Levelok && moving < clientNum) MakeCustomer(DrawFigureNumber());
    }
}

int ControlCustomer::DrawFigureNumber() {
    const ShopConfig* shop = ShopConfig::Get(CustomerTask::Instance().Current().shopid);
    int kind = shop ? shop->shoptype : 0;
    // The shop type picks the figure range: 10 to 13 for type 3, 7 to 9 for type 4, and 1 to 6 for
    // others or when the shop has no config.
    int lo = kind == 3 ? 10 : kind == 4 ? 7 : 1;
    int hi = kind == 3 ? 13 : kind == 4 ? 9 : 6;
    engine::Random& rng = node().engine()->random();
    int n = rng.range(lo, hi + 1);
    std::vector<Customer*> others = Arriving();
    for (Customer* c : Waiting()) others.push_back(c);
    for (Customer* c : others)
        while (n == c->FigureNumber()) n = rng.range(lo, hi + 1);
    return n;
}

Customer* ControlCustomer::MakeCustomer(int figure) {
    engine::Engine& e = *node().engine();
    // The Customer reader must be registered before a template that carries this component is
    // instantiated.
    RegisterCustomerReaders(e.resources());
    std::string path = figurePath + std::to_string(figure);
    std::unique_ptr<engine::Node> made = e.resources().instantiate(path);
    if (!made) {
        DebugUtil::LogError(kTag, "no customer figure \"" + path + "\"; a plain one stands in");
        made = MakePlaceholderCustomer(std::to_string(figure) + "(Clone)");
    }
    // MoveObj is used untested here; CreatCustomer has already checked it.
    engine::Node& n = MoveObj->addChild(std::move(made));
    Customer* c = n.getComponent<Customer>();
    if (!c) {
        DebugUtil::LogError(kTag, "figure \"" + path + "\" has no Customer component; one is added");
        c = &n.addComponent<Customer>();
    }
    // Staggers customers made in the same pass. The new node is already counted, so with
    // IntervalTime 0.8 the first gets 0, the second 0.8 and the third 1.6.
    c->CreatTime = IntervalTime * float(MoveObj->childCount() - 1);
    return c;
}

// ---------------------------------------------------------------- deliveries

void ControlCustomer::GetsynthesisNumber(int Commodity, int number, engine::Node* Mapobj) {
    // The leftmost matching customer takes the whole delivery and the loop ends there. A surplus
    // is not passed on: 3 units for an order of 2 give -1, which is set back to 0 below.
    for (int i = 0; i < mCustomerNum; ++i) {
        Customer* c = WaitingCustomer(i);
        if (!c || c->CommodityIndex != Commodity || c->CommodityNumber <= 0 || c->isBackHome || !c->isopnRemove) continue;
        // The real count drops at once, while the number in the bubble waits for the goods to
        // land. A second delivery made during the flight therefore sees what is truly still
        // wanted.
        c->CommodityNumber -= number;
        // The landing callback runs later, when the customer may be gone, so it holds a node
        // reference and looks the customer up again.
        engine::NodeRef who = &c->node();
        engine::Node* target = c->Taskimg ? c->Taskimg.get() : &c->node();
        bool complete = c->CommodityNumber <= 0;
        std::function<void()> arrive;
        if (!complete) {
            // A partial delivery refills the customer's patience.
            c->Seconds = float(Seconds);
            if (c->NowAnimtion != AnimationType::等待) c->PlaySpine(AnimationType::等待);
            arrive = [this, who] {
                Customer* at = customerOf(who.get());
                if (!at) return;
                if (at->ShownNumber() > 0) {
                    playSound("taskjian");
                    at->SetShownNumber(at->ShownNumber() - 1);
                }
                if (at->NeedCommodity) Pulse(*at->NeedCommodity.get());
            };
        } else {
            c->CommodityNumber = 0;
            arrive = [this, who] {
                Customer* at = customerOf(who.get());
                if (!at) return;
                playSound("taskok");
                CustormerBack(*at);
                if (at->NeedCommodity) Pulse(*at->NeedCommodity.get());
            };
            CompleteCustomer += 1;
            // The order is counted before its goods land. Testing for equality starts the win
            // timer once, as the count reaches Levelok.
            if (CompleteCustomer == Levelok) {
                GameMng::Instance().taskEnd = true;
                // The handle is kept so that Init can cancel the report if the level is restarted
                // within the delay.
                winWait_ = node().engine()->after(node(), kWinDelay, [] { GameMng::Instance().LevelEnd(true); });
            }
        }
        if (Mapobj) Mapobj->getOrAddComponent<FlayTrack>().Fly(*target, std::move(arrive));
        return;
    }
    // Reached when no waiting customer wants this kind. The object has no target to fly to, so it
    // goes to the effect pool.
    if (Mapobj) EffectPool::Ins().RecoverEffect(*Mapobj);
}

void ControlCustomer::Pulse(engine::Node& bubble) {
    engine::TweenManager& tweens = node().engine()->tweens();
    // Ends a pulse still running on this bubble so that two do not fight over its scale. The new
    // one starts from the current scale and still ends at 1, after 0.5 s in total.
    tweens.kill(bubble);
    tweens.sequence(bubble).append(tweens.scale(bubble, 1.3f, kPulseTime)).append(tweens.scale(bubble, 1.f, kPulseTime));
}

void ControlCustomer::CustormerBack(Customer& customer) {
    // The first customer served completes the guide. The flag is set here, so the event is not
    // sent again for later customers.
    if (!DataManager::IsGuideComplete()) {
        DotManager::Instance().sendEvent("first_task_finish", DottingType::None);
        DataManager::IsGuideComplete(true);
    }
    // A customer who is already cheering does not start a second cheer, coin shower and leave
    // timer.
    if (customer.NowAnimtion != AnimationType::跳跃) {
        customer.PlaySpine(AnimationType::跳跃);
        if (customer.qingzhu) playEffects(*customer.qingzhu.get());
        ShopownewSpin(3);
        engine::Node* place = customer.node().parent();
        // Confirms that the customer stands in a place under WaitObj. Only then does the sibling
        // index equal the place number that Anchor expects.
        if (place && place->name().find('_') != std::string::npos && place->parent() == WaitObj.get()) {
            if (engine::Node* anchor = Anchor(place->siblingIndex())) {
                // The shower is created once per anchor and stays there; later orders at the same
                // place replay its effects.
                if (anchor->childCount() == 0) {
                    if (auto shower = node().engine()->resources().instantiate(kCoinShowerPath)) {
                        engine::Node& s = anchor->addChild(std::move(shower));
                        s.setLocalPosition({0, 2, 0});
                    } else {
                        DebugUtil::LogWarn(kTag, std::string("no coin shower \"") + kCoinShowerPath + "\"");
                    }
                } else {
                    playEffects(*anchor->child(0));
                }
            }
        }
        MsgDispatcher::SendMsg(this, msg::MoneyTip, {});
        if (engine::Node* bubble = customer.NeedCommodity.get()) {
            if (engine::Node* check = bubble->find("CheckSign")) check->setActive(true);
            if (engine::Node* canvas = bubble->find("Canvas")) canvas->setActive(false);
        }
        engine::NodeRef who = &customer.node();
        // The wait is started on the customer's node, not the counter's, and the callback resolves
        // the reference again before touching the customer.
        node().engine()->after(customer.node(), kCheerTime, [this, who] {
            Customer* c = customerOf(who.get());
            if (!c) return;
            if (c->NeedCommodity) c->NeedCommodity->setActive(false);
            // Must run before the walking animation starts, because Customereffect does not move a
            // customer whose animation is already 移动.
            Customereffect(*c);
            c->PlaySpine(AnimationType::移动);
            c->isBackHome = true;
        });
    }
    customer.DrawBehind();
}

void ControlCustomer::Customereffect(Customer& customer) {
    engine::Node& n = customer.node();
    engine::Node* back = BackObj.get();
    // Keeps a customer from being turned, shrunk and counted twice: one already under BackObj or
    // already walking is left as it is. The queue is refilled in either case.
    if (back && n.parent() != back && customer.NowAnimtion != AnimationType::移动) {
        engine::Vec3 p = n.localPosition();
        n.setLocalPosition({p.x, p.y + 1, p.z});
        n.setLocalScale({0.8f, 0.8f, 0.8f});
        engine::Vec3 r = n.localEulerAngles();
        n.setLocalEulerAngles({r.x, r.y + 180, r.z});
        n.setParent(*back, true);
        mCustomer += 1;
    }
    CreatCustomer();
}

// ---------------------------------------------------------------- moves, pause, owner

void ControlCustomer::UpdateSteps(int step) {
    // -1 uses up one move. Any other argument adds the level's reviveStep, not the argument
    // itself.
    MaxSteps += step == -1 ? -1 : CustomerTask::Instance().Current().reviveStep;
    if (MaxSteps > 0) {
        ShowSteps();
    } else if (CompleteCustomer < Levelok) {
        // Out of moves with orders still open, the level is lost. If every order is already
        // served, neither branch runs and the win timer from GetsynthesisNumber ends the level.
        ShowSteps();
        DebugUtil::Log(kTag, "没有步数了");
        GameMng::Instance().LevelEnd(false);
    }
}

std::vector<int> ControlCustomer::GetWaitCustomerList() const {
    std::vector<int> kinds;
    // One entry per occupied place from left to right, so two customers wanting the same kind list
    // it twice.
    for (Customer* c : Waiting()) kinds.push_back(c->CommodityIndex);
    return kinds;
}

void ControlCustomer::GameStop() {
    isGameStop = true;
    // The customer's flag reads the other way round from its name: false while the game is
    // stopped, true while it runs. GameGo sets it back.
    for (Customer* c : Waiting()) c->GameStop = false;
}

void ControlCustomer::GameGo() {
    isGameStop = false;
    for (Customer* c : Waiting()) c->GameStop = true;
    for (Customer* c : Leaving()) c->GameStop = true;
}

void ControlCustomer::CloseNextLevel() {
    // Lowers the flags that Init raised for the level change, so CreatCustomer can work again
    // without waiting for the spawn timer.
    isWaitNextLevel = false;
    Golevel = false;
    isLoadGolevel = false;
}

void ControlCustomer::ShopownewSpin(int type) {
    // Both figures get the mood, including the hidden one, so whichever Init shows is already in
    // step. Resetting the pose and clearing the tracks keeps the old animation from leaving bones
    // displaced under the new one.
    for (engine::SkeletonAnimation* owner : {Shopowner, shopowner1}) {
        if (!owner) continue;
        owner->setToSetupPose();
        owner->clearTracks();
        owner->setAnimation(0, "animation0" + std::to_string(type), true);
    }
}
