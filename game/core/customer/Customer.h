#pragma once
// Customer: one figure at the counter. Made by ControlCustomer from "CustomerObj/<n>" under
// MoveObj; before its first frame it takes an order and the leftmost free waiting place, then
// walks left until it stands on it. From its first frame it may be served and its patience
// runs (also while it still walks). It leaves served (cheering) or angry, walking out to the
// right under BackObj, and is destroyed once past it.
//
// Parts, found by path under the figure when it wakes (missing ones are logged and skipped):
//   "NeedCommodity"                                  order bubble
//   "NeedCommodity/Taskimg"                          goods picture (flights aim here)
//   "NeedCommodity/Canvas/CommodityNum"              units still shown
//   "NeedCommodity/Canvas/patienceSlider"            patience left
//   "NeedCommodity/Canvas/GetAngry"                  the angry phrase
//   "NeedCommodity/CheckSign"                        served mark
//   "qingzhu"                                        cheer effect
//   the second child                                 the figure (SkeletonAnimation, mspin)
//
// GameStop is true while the counter runs and false while it is paused (no walking, no
// patience).

#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Node.h"
#include "game/core/customer/AnimationType.h"
#include "game/core/customer/CustomerType.h"

namespace engine {
class SkeletonAnimation;
namespace ui {
class Slider;
class Text;
}
}  // namespace engine

class ControlCustomer;

class Customer : public engine::Cloneable<Customer> {
public:
    static constexpr double kAngerDelay = 1.5;

    CustomerType customerType = CustomerType::Normal;
    int CommodityIndex = 0;
    int CommodityNumber = 0;
    AnimationType NowAnimtion = AnimationType::移动;
    float Seconds = 0;
    float MoveSpeed = 5;
    bool isMove = true;
    bool isopnRemove = false;
    bool isBackHome = false;
    bool GameStop = true;
    float CreatTime = 0;
    bool isCreatTIme = false;
    int Number = 0;

    engine::NodeRef NeedCommodity;
    engine::NodeRef Taskimg;
    engine::ui::Text* TaskNumberText = nullptr;
    engine::ui::Slider* patienceSlider = nullptr;
    engine::ui::Text* GetAngryText = nullptr;
    engine::NodeRef CheckSign;
    engine::NodeRef qingzhu;
    engine::SkeletonAnimation* mspin = nullptr;

    Customer() = default;
    Customer(const Customer& o);

    // Resets the figure to its set-up pose and loops the state's animation.
    void PlaySpine(AnimationType type);
    // Patience ran out: angry now, and 1.5 s later it leaves unserved unless a unit came.
    void BadTemper();
    // Its figure template number: the object name up to the first "(".
    int FigureNumber() const;
    // The figure drawn at order 0 from now on (behind the waiting customers).
    void DrawBehind();
    // The units shown in the bubble.
    int ShownNumber() const;
    void SetShownNumber(int units);

    std::string_view typeName() const override { return "Customer"; }

    // Drawing order of a figure standing in the queue; leaving figures draw at 0.
    static constexpr int kFigureOrder = 4;

protected:
    void awake() override;
    void start() override;
    void update(double dt) override;
    void fixedUpdate(double dt) override;

private:
    void FindParts();
    void TakeOrder(ControlCustomer& control);
    void Patience(double dt, bool needsTutorialDone);
    void Walk(double dt, bool clampAtZero);
};
