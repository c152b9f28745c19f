#pragma once
// The invitation client against a loopback server: player 42, the tier tables of the examples
// ([floor 0: 10], [5: 8], [20: 5] for both video tables), and helpers that read the reports sent.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/scene/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/app/Wiring.h"
#include "game/framework/widgets/WidgetReaders.h"
#include "game/net/CommHttpDataManager.h"
#include "game/share/NewShareDataManger.h"
#include "game/share/ShareApi.h"
#include "tests/game/net/NetFixture.h"

namespace sharetest {

using nlohmann::json;

inline std::vector<protocol::ShareBySonCoin> exampleTable() { return {{0, 10}, {5, 8}, {20, 5}}; }

class ShareTest : public nettest::NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        WireGame();  // the hooks the reset cleared, as the game wires them at start
        CommLoginResponse user;
        user.ID = 42;
        CommHttpDataManager::Instance().saveUserInfo(user);
        setTables(exampleTable(), exampleTable(), std::vector<protocol::SonNoAddCoin>{{0, 100}});
        // Contribution reports answer as the server books them.
        server().on("/en/set/contribution", [](const nettest::Seen& s) {
            json d = json::parse(s.body);
            d["effect"] = 1;
            return nettest::Reply{200, json{{"code", 0}, {"message", "success"}, {"ttl", 1}, {"data", d}}.dump()};
        });
    }
    void setTables(std::optional<std::vector<protocol::ShareBySonCoin>> bySon,
                   std::optional<std::vector<protocol::ShareBySonCoin>> byGrandSon,
                   std::optional<std::vector<protocol::SonNoAddCoin>> caps) {
        CommConfigBean cfg = CommHttpDataManager::Instance().getCommConfig();
        cfg.share_bySon_coin = std::move(bySon);
        cfg.share_byGrandSon_coin = std::move(byGrandSon);
        cfg.share_noCoin_sonVideoTime = std::move(caps);
        CommHttpDataManager::Instance().saveCommConfig(cfg);
    }
    // A ShareModel answer for the path.
    void shareAnswer(const std::string& path, json data, int code = 0) {
        json body = {{"code", code}, {"message", "m"}, {"ttl", 1}, {"data", std::move(data)}};
        server().on(path, [text = body.dump()](const nettest::Seen&) { return nettest::Reply{200, text}; });
    }
    // The bodies of the reports sent so far, in order.
    std::vector<json> reports() {
        std::vector<json> out;
        for (const auto& s : server().seen())
            if (s.path == "/en/set/contribution") out.push_back(json::parse(s.body));
        return out;
    }
    std::vector<json> saved(const std::string& path, const std::string& key) {
        std::vector<json> out;
        for (const auto& s : server().seen()) {
            if (s.path != path) continue;
            json b = json::parse(s.body, nullptr, false);
            if (b.is_object() && b.dump().find("\"" + key + "\"") != std::string::npos) out.push_back(b);
        }
        return out;
    }
};

// The share screens drawn, on a canvas of their own.
class DrawnShareTest : public ShareTest {
protected:
    engine::EngineConfig makeConfig() override {
        auto c = ShareTest::makeConfig();
        c.drawFrames = true;
        return c;
    }
    void SetUp() override {
        ShareTest::SetUp();
        WidgetReaders::EnsureRegistered(engine().resources());
        canvas_ = &engine().createNode("Canvas");
        canvas_->setLayer(5);
        canvas_->addComponent<engine::ui::RectTransform>();
        canvas_->addComponent<engine::ui::Canvas>();
    }
    static std::string textOf(engine::Node* root, std::string_view path) {
        engine::Node* n = root ? root->find(path) : nullptr;
        auto* t = n ? n->getComponent<engine::ui::Text>() : nullptr;
        return t ? t->text() : "<none>";
    }

    engine::Node* canvas_ = nullptr;
};

}  // namespace sharetest
