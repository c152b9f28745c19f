#pragma once
// The shop title: on "event_shop_change" [shop id, shop name] the child "LevelName" shows the
// name and "Image/LevelNum" the id. A message with another number of parameters is ignored.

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
};
