#pragma once
// Coins flying to the balance: fly() sends every image below the object from the world origin to
// targetEnd (the i-th in 0.3 + 0.1 i s, linear); each arrival flashes targetEnd's child "Image"
// and plays "money". After the last one the object and the flash hide and the balance text rolls
// from the amount it shows to the stored money in 1 s ("{0:F2}元"), then "EVENT_FLY_CGG" is sent.
// targetEnd and mHomeMoney come from the scene (prefab references "targetEnd", "mHomeMoney").

#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Node.h"
#include "game/framework/msg/IMsgSender.h"

namespace engine::ui {
class Text;
class Image;
}  // namespace engine::ui

class MoneyFly : public engine::Cloneable<MoneyFly>, public IMsgSender {
public:
    std::string_view typeName() const override { return "MoneyFly"; }

    engine::NodeRef targetEnd;
    engine::NodeRef mHomeMoney;  // node with the balance Text
    std::vector<engine::ui::Image*> children;

    void awake() override;
    void fly();
    void remapAfterClone(const engine::Node& sourceRoot, engine::Node& cloneRoot) override;

    // "12.50元" -> 12.5; unreadable text reads 0.
    static double ShownAmount(const std::string& text);

private:
    void Roll();
    engine::Node* flash() const;
    int landed_ = 0;
};
