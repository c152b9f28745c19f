/*
 * Runs one counter figure from arrival to departure. Start draws an order and hangs the figure
 * under a free waiting place, and later updates walk it toward local x 0 there while patience
 * counts down. When patience ends, BadTemper starts a delayed routine that turns the figure, moves
 * it under BackObj and asks the controller for new customers; update then walks it out and
 * destroys it. NowAnimtion is more than a picture: patience, anger and walking out are all decided
 * by it, so states should be changed through PlaySpine.
 */
#include "game/core/customer/Customer.h"

#include <algorithm>
#include <cstdlib>

#include "engine/anim/SkeletonAnimation.h"
#include "engine/loop/Engine.h"
#include "engine/scene/SpriteRenderer.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/core/board/BoardArt.h"
#include "game/core/customer/ControlCustomer.h"
#include "game/core/customer/CustomerTask.h"
#include "game/data/DataManager.h"
#include "game/framework/util/DebugUtil.h"

namespace {
constexpr float kGoodsSize = 0.78f;  // goods picture in the bubble, world units

// Scales evenly so that the longer side equals the box: a 1.56 x 1.04 picture in a 0.78 box gets
// scale 0.5 and shows as 0.78 x 0.52. A null sprite leaves the old picture and scale.
void setSpriteFitted(engine::Node& node, const std::shared_ptr<engine::Sprite>& sprite, float box) {
    auto* renderer = node.getComponent<engine::SpriteRenderer>();
    if (!renderer || !sprite) return;
    renderer->setSprite(*sprite);
    node.setLocalScale({1, 1, 1});
    engine::Vec2 size = renderer->size();
    float longest = std::max(size.x, size.y);
    if (longest > 0) {
        float s = box / longest;
        node.setLocalScale({s, s, 1});
    }
}
}  // namespace

// Carries over only the settings and flags. The part pointers and the drawn order stay at their
// defaults, because the source's pointers lead into its own nodes; awake finds the copy's parts.
Customer::Customer(const Customer& o)
    : Cloneable<Customer>(o),
      customerType(o.customerType),
      MoveSpeed(o.MoveSpeed),
      isMove(o.isMove),
      GameStop(o.GameStop),
      Number(o.Number) {}

void Customer::awake() { FindParts(); }

void Customer::FindParts() {
    engine::Node& n = node();
    NeedCommodity = n.find("NeedCommodity");
    Taskimg = n.find("NeedCommodity/Taskimg");
    CheckSign = n.find("NeedCommodity/CheckSign");
    qingzhu = n.find("qingzhu");
    auto text = [&](const char* path) -> engine::ui::Text* {
        engine::Node* t = n.find(path);
        return t ? t->getComponent<engine::ui::Text>() : nullptr;
    };
    TaskNumberText = text("NeedCommodity/Canvas/CommodityNum");
    GetAngryText = text("NeedCommodity/Canvas/GetAngry");
    engine::Node* slider = n.find("NeedCommodity/Canvas/patienceSlider");
    patienceSlider = slider ? slider->getComponent<engine::ui::Slider>() : nullptr;
    // The figure is taken by position, not by name, here and in DrawBehind, so the order of the
    // template's children must not change.
    engine::Node* figure = n.child(1);
    mspin = figure ? figure->findComponentInChildren<engine::SkeletonAnimation>() : nullptr;
    if (!NeedCommodity || !Taskimg || !TaskNumberText || !patienceSlider || !mspin)
        DebugUtil::LogWarn("Customer", "figure \"" + n.name() + "\" lacks parts (bubble, goods picture, units text, patience slider or skeleton)");
    if (figure)
        for (auto* r : figure->getComponentsInChildren<engine::SpriteRenderer>()) r->setSortingOrder(kFigureOrder);
    if (CheckSign) CheckSign->setActive(false);
    if (GetAngryText) GetAngryText->node().setActive(false);
}

void Customer::start() {
    if (ControlCustomer* control = ControlCustomer::Ins()) TakeOrder(*control);
    PlaySpine(AnimationType::移动);
}

void Customer::TakeOrder(ControlCustomer& control) {
    // This refers to the one shared record that the next draw overwrites, so what is needed later
    // is copied into the customer here.
    const CustomerTaskBase& task = CustomerTask::Instance().GetCustomerTask(customerType);
    if (Taskimg) setSpriteFitted(*Taskimg.get(), BoardArt::TilePicture(task.TaskSprit, task.TaskIndex), kGoodsSize);
    SetShownNumber(task.TaskNumber);
    CommodityNumber = task.TaskNumber;
    CommodityIndex = task.TaskIndex;

    // Only GaiLiuzi gets control.Seconds; the other three types get RichSeconds.
    Seconds = float(customerType == CustomerType::GaiLiuzi ? control.Seconds : control.RichSeconds);
    if (patienceSlider) {
        patienceSlider->setMinValue(0);
        patienceSlider->setMaxValue(Seconds);
        patienceSlider->setValueWithoutNotify(Seconds);
    }
    // A negative result means no place is free, and the figure then stays under its present
    // parent. Otherwise it keeps its world position, so its local x becomes the distance left to
    // walk.
    int free = control.FirstEmptyPlace();
    if (free >= 0) node().setParent(*control.Place(free), true);
}

int Customer::ShownNumber() const { return TaskNumberText ? std::atoi(TaskNumberText->text().c_str()) : 0; }

void Customer::SetShownNumber(int units) {
    if (TaskNumberText) TaskNumberText->setText(std::to_string(units));
}

int Customer::FigureNumber() const {
    const std::string& name = node().name();
    // "3(Clone)" gives 3. Without a bracket the whole name is parsed, and a name that does not
    // begin with a number gives 0.
    return std::atoi(name.substr(0, name.find('(')).c_str());
}

void Customer::PlaySpine(AnimationType type) {
    // Set before the skeleton check, so a figure without a skeleton still goes through its states.
    NowAnimtion = type;
    if (!mspin) return;
    mspin->setToSetupPose();
    mspin->clearTracks();
    mspin->setAnimation(0, AnimationName(type), true);
}

void Customer::DrawBehind() {
    if (engine::Node* figure = node().child(1))
        for (auto* r : figure->getComponentsInChildren<engine::SpriteRenderer>()) r->setSortingOrder(0);
}

void Customer::Walk(double dt, bool clampAtZero) {
    engine::Node& n = node();
    // The figure's own left, seen in its parent's space, so turning the figure by 180 degrees
    // makes the same code walk it right. Dividing by the length takes the scale out: at scale 0.8,
    // speed 5 and dt 0.02, d is 0.125 and the step 0.8 * 0.125 = 0.1.
    engine::Vec2 left = n.localMatrix().applyVector({-1, 0});
    float len = left.length();
    if (len <= 0) return;
    engine::Vec3 p = n.localPosition();
    float d = float(MoveSpeed * dt) / len;
    p.x += left.x * d;
    p.y += left.y * d;
    // Walking onto a place stops on it rather than a frame's step past it.
    if (clampAtZero && p.x < 0 && left.x < 0) p.x = 0;
    n.setLocalPosition(p);
}

void Customer::update(double dt) {
    ControlCustomer* control = ControlCustomer::Ins();
    engine::Node& n = node();
    // Walking in needs isMove cleared, and isMove starts true. The first update therefore takes
    // the other branch, which enters the waiting state, and steps begin on a later frame with
    // patience already running.
    if (n.localPosition().x > 0 && GameStop && isCreatTIme && !isMove) {
        Walk(dt, true);
    } else if (isMove) {
        isMove = false;
        isopnRemove = true;
        PlaySpine(AnimationType::等待);
    }

    if (isBackHome && NowAnimtion == AnimationType::移动) {
        Walk(dt, false);
        engine::Node* back = control ? control->BackObj.get() : nullptr;
        if (back) {
            // The x is measured in BackObj's space whether or not the figure hangs under it; above
            // 0 means it has passed BackObj. Returning after destroy keeps Patience from running
            // on a dying figure.
            float x = n.parent() == back ? n.localPosition().x : back->inverseTransformPoint({n.position().x, n.position().y}).x;
            if (x > 0) {
                n.destroy();
                return;
            }
        }
    }

    // TheRich can turn angry during the tutorial too. Other types stay at zero patience until it
    // is complete and turn angry on the next update that finds them waiting.
    if (GameStop) Patience(dt, customerType != CustomerType::TheRich);
}

void Customer::Patience(double dt, bool needsTutorialDone) {
    if (Seconds > 0 && NowAnimtion == AnimationType::等待) Seconds -= float(dt);
    if (Seconds > 0) return;
    ControlCustomer* control = ControlCustomer::Ins();
    engine::Node* back = control ? control->BackObj.get() : nullptr;
    if (back && node().parent() == back) return;
    // The angry state fails this test, which keeps BadTemper from starting another routine on each
    // frame of the delay.
    if (NowAnimtion != AnimationType::等待 && NowAnimtion != AnimationType::跳跃) return;
    if (needsTutorialDone && !DataManager::IsGuideComplete()) return;
    BadTemper();
}

void Customer::fixedUpdate(double dt) {
    if (patienceSlider) patienceSlider->setValueWithoutNotify(Seconds);
    if (CreatTime > 0) CreatTime -= float(dt);
    // Never set back here, so the delay holds up walking in only once; with CreatTime 0 it ends at
    // the first physics step.
    if (CreatTime <= 0) isCreatTIme = true;
}

namespace {
engine::Routine angerSequence(engine::Engine& e, Customer& self) {
    co_await e.wait(Customer::kAngerDelay);
    // A unit that arrived meanwhile gave the patience back and calmed the customer.
    if (self.Seconds > 0 || self.NowAnimtion != AnimationType::生气) co_return;
    // Fetched again after each wait, since the controller may have gone in the meantime.
    ControlCustomer* control = ControlCustomer::Ins();
    engine::Node& n = self.node();

    const std::vector<std::string>& phrases = control ? control->GetAngryStr : ControlCustomer::AngryPhrases();
    if (self.GetAngryText && !phrases.empty()) {
        self.GetAngryText->setText(phrases[std::size_t(e.random().range(0, int(phrases.size())))]);
        self.GetAngryText->node().setActive(true);
    }
    if (self.Taskimg) self.Taskimg->setActive(false);
    if (self.TaskNumberText) self.TaskNumberText->node().setActive(false);
    // The moving state together with isBackHome is what lets update walk the figure out.
    self.PlaySpine(AnimationType::移动);
    engine::Vec3 p = n.localPosition();
    n.setLocalPosition({p.x, p.y + 1, p.z});
    n.setLocalScale({0.8f, 0.8f, 0.8f});
    engine::Vec3 r = n.localEulerAngles();
    n.setLocalEulerAngles({r.x, r.y + 180, r.z});
    // The bubble turns back so the phrase reads the right way round on the turned figure.
    if (self.NeedCommodity) {
        engine::Vec3 b = self.NeedCommodity->localEulerAngles();
        self.NeedCommodity->setLocalEulerAngles({b.x, b.y + 180, b.z});
    }
    // Leaving the waiting place empties it, so the count of occupied places below drops. The world
    // position is kept, and the walk out starts where the customer stood.
    if (control && control->BackObj) n.setParent(*control->BackObj.get(), true);
    self.isBackHome = true;
    self.DrawBehind();
    if (!control) co_return;

    // Keep the queue moving while this customer walks out; the routine dies with the figure.
    control->mCustomer += 1;
    while (true) {
        control = ControlCustomer::Ins();
        if (!control) co_return;
        control->CreatCustomer();
        // Keeps the pause short for high numbers: with mCustomerNum 3, a Number of 5 becomes 2 and
        // the wait is two intervals. Numbers up to 3 stay as they are.
        if (self.Number > 3) self.Number %= control->mCustomerNum;
        co_await e.wait(control->IntervalTime * self.Number);
        control = ControlCustomer::Ins();
        if (!control || !control->WaitObj) co_return;
        int occupied = 0;
        // A place counts as occupied once it has a child, even if that customer is still walking
        // toward it. The loop ends when mCustomer places are taken.
        for (auto& child : control->WaitObj->children()) occupied += child->childCount() > 0 ? 1 : 0;
        if (occupied >= control->mCustomer) co_return;
    }
}
}  // namespace

void Customer::BadTemper() {
    PlaySpine(AnimationType::生气);
    if (ControlCustomer* control = ControlCustomer::Ins()) control->ShopownewSpin(2);
    if (engine::Engine* e = node().engine()) e->startRoutine(node(), angerSequence(*e, *this));
}
