/*
 * Sends coin images to a target node and then rolls the balance text up to the stored money. awake
 * gathers the images and hides the object; fly shows it again and starts one tween per image. The
 * tweens share landed_, and the arrival that completes the count starts Roll. Roll sends the
 * closing message on each of its paths, so a listener is told even when there are no coins, no
 * target or no text.
 */
#include "game/core/home/MoneyFly.h"

#include <cstdio>
#include <cstdlib>

#include "engine/loop/Engine.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/data/CommDataManager.h"
#include "game/framework/audio/AudioController.h"
#include "game/framework/msg/MsgDispatcher.h"
#include "game/framework/msg/MsgNames.h"

namespace {
// Adds the images below n in depth-first order, without n's own. This order sets each coin's index
// and so its flight time.
void collect(engine::Node& n, std::vector<engine::ui::Image*>& out) {
    for (std::size_t i = 0; i < n.childCount(); ++i) {
        if (auto* img = n.child(i)->getComponent<engine::ui::Image>()) out.push_back(img);
        collect(*n.child(i), out);
    }
}
std::string moneyText(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f元", v);
    return buf;
}
}  // namespace

void MoneyFly::awake() {
    // The list holds raw pointers, so it is rebuilt from this object's own tree when it wakes.
    children.clear();
    collect(node(), children);
    if (engine::Node* f = flash()) f->setActive(false);
    node().setActive(false);
}

void MoneyFly::remapAfterClone(const engine::Node& sourceRoot, engine::Node& cloneRoot) {
    targetEnd = engine::Node::counterpart(sourceRoot, cloneRoot, targetEnd.get());
    mHomeMoney = engine::Node::counterpart(sourceRoot, cloneRoot, mHomeMoney.get());
}

engine::Node* MoneyFly::flash() const { return targetEnd ? targetEnd->find("Image") : nullptr; }

double MoneyFly::ShownAmount(const std::string& text) {
    if (text.empty()) return 0;
    // The text ends with the one character "元" (three bytes in UTF-8).
    std::string number = text;
    while (!number.empty() && (static_cast<unsigned char>(number.back()) & 0x80)) number.pop_back();
    char* end = nullptr;
    const double v = std::strtod(number.c_str(), &end);
    // When strtod reads no digits it leaves end at the start of the text, which is how "abc"
    // becomes 0.
    return end && end != number.c_str() ? v : 0;
}

void MoneyFly::fly() {
    if (!targetEnd) {
        engine::Log::warn("MoneyFly", "no targetEnd in " + node().name() + ", the balance rolls at once");
        Roll();
        return;
    }
    node().setActive(true);
    // Also here: the scene may set targetEnd after this component woke.
    if (engine::Node* f = flash()) f->setActive(false);
    // The count restarts with each flight, because Roll waits for it to equal the number of coins.
    landed_ = 0;
    const engine::Vec3 to = targetEnd->position();
    const int count = static_cast<int>(children.size());
    // Without coins no tween would ever complete, so the roll has to be started here.
    if (count == 0) {
        Roll();
        return;
    }
    for (int i = 0; i < count; ++i) {
        engine::Node& coin = children[static_cast<std::size_t>(i)]->node();
        coin.setPosition({0, 0, 0});
        // Three coins take 0.3, 0.4 and 0.5 s, so they leave together and land one after another.
        engine()->tweens().move(coin, to, 0.3 + 0.1 * i).setEase(engine::Ease::Linear).onComplete([this, count] {
            if (engine::Node* f = flash()) f->setActive(true);
            AudioController::Ins().PlayEffect("money");
            if (++landed_ == count) {
                node().setActive(false);
                if (engine::Node* f = flash()) f->setActive(false);
                Roll();
            }
        });
    }
}

void MoneyFly::Roll() {
    engine::ui::Text* text = mHomeMoney ? mHomeMoney->getComponent<engine::ui::Text>() : nullptr;
    const double target = CommDataManager::Instance().getCurrentMoney().toDouble();
    if (!text) {
        // With no text to animate, the message goes out at once rather than after the 1 s roll.
        MsgDispatcher::SendMsg(this, msg::EventFlyCgg, {});
        return;
    }
    // The tween's getter and setter outlive this call and both need the running value, so it is
    // held in shared storage.
    auto value = std::make_shared<double>(ShownAmount(text->text()));
    engine::NodeRef money = mHomeMoney;
    engine()->tweens()
        .to<double>(
            node(), [value] { return *value; },
            [value, money](const double& v) {
                *value = v;
                // Node and text are looked up again on each update, because the balance display
                // may vanish during the roll.
                if (money)
                    if (auto* t = money->getComponent<engine::ui::Text>()) t->setText(moneyText(v));
            },
            target, 1.0)
        .onComplete([this] { MsgDispatcher::SendMsg(this, msg::EventFlyCgg, {}); });
}
