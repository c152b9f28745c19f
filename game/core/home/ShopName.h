#pragma once
// The shop title: on "event_shop_change" [shop id, shop name] the child "LevelName" shows the
// name and "Image/LevelNum" the id. A message with another number of parameters is ignored.

#include <string>

#include "engine/scene/Component.h"
#include "game/framework/msg/IMsgReceiver.h"

namespace engine::ui {
class Text;
}

class ShopName : public engine::Cloneable<ShopName>, public IMsgReceiver {
public:
    std::string_view typeName() const override { return "ShopName"; }
    engine::ui::Text* mNum = nullptr;
    engine::ui::Text* mName = nullptr;

    void awake() override;
    void onDestroy() override;
    // What "event_shop_change" shows; the main scene also calls it for the shop entered before it.
    void Show(int shopId, const std::string& shopName);
};
