/*
 * Shows a shop's name and number in two child texts, driven by the shop change message or by a
 * direct call to Show. awake has to run first, as it finds the texts.
 */
#include "game/core/home/ShopName.h"

#include "engine/scene/Node.h"
#include "engine/ui/Text.h"
#include "game/framework/msg/MsgDispatcher.h"
#include "game/framework/msg/MsgNames.h"

void ShopName::awake() {
    if (engine::Node* n = node().find("Image/LevelNum")) mNum = n->getComponent<engine::ui::Text>();
    if (engine::Node* n = node().find("LevelName")) mName = n->getComponent<engine::ui::Text>();
    MsgDispatcher::RegisterMsg(this, msg::EventShopChange, [this](const ParamList& p) {
        // The count is checked before the parameters are read by index.
        if (p.size() != 2) return;
        Show(p.get<int>(0), p.get<std::string>(1));
    });
}

void ShopName::Show(int shopId, const std::string& shopName) {
    // A skin may lack either text; the other one is still updated.
    if (mName) mName->setText(shopName);
    if (mNum) mNum->setText(std::to_string(shopId));
}

void ShopName::onDestroy() { MsgDispatcher::CancelLogicMsg(this, msg::EventShopChange, true); }
