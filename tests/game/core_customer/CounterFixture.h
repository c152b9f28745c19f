#pragma once
// A counter in a headless scene: a main camera framed like the game's, ModeSelection with the
// counter built under it, the level (shop, level) set in GameMng and the tutorial state chosen
// per test. start() runs the level start through ModeSelection as the level flow does.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/loop/Engine.h"
#include "engine/scene/Camera.h"
#include "game/core/board/EffectPool.h"
#include "game/core/customer/ControlCustomer.h"
#include "game/core/customer/CounterScene.h"
#include "game/core/customer/Customer.h"
#include "game/core/level/GameMng.h"
#include "game/core/level/ModeSelection.h"
#include "game/data/DataManager.h"
#include "game/framework/util/Singletons.h"
#include "tests/support/EngineFixture.h"

class CounterTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        Singletons::resetAll();
        EngineTest::SetUp();
        if (ownCamera()) {
            engine::Node& cam = engine().createNode("Main Camera");
            cam.setTag("MainCamera");
            cam.addComponent<engine::Camera>().setOrthographicSize(9.5f);
        }
        modeNode_ = &engine().createNode("ModeSelection");
        modeNode_->addComponent<ModeSelection>();
        buildCounter(engine(), *modeNode_);
        control_ = modeNode_->find("TopGame/Customer")->getComponent<ControlCustomer>();
    }
    // False when the board's camera frames the scene (a level built by GameMng).
    virtual bool ownCamera() const { return true; }
    void TearDown() override {
        Singletons::resetAll();
        EngineTest::TearDown();
    }

    // Level start of (shop, level) with the tutorial done or not; one frame runs.
    void start(int shop = 1, int level = 2, bool tutorialDone = true) {
        DataManager::IsGuideComplete(tutorialDone);
        GameMng::Instance().gModel = GameModel(shop, level);
        ModeSelection::Ins()->Init();
        engine().stepFrames(1);
    }
    // Runs until the three places hold customers standing on them.
    void fillQueue() {
        for (int i = 0; i < 600 && !queueStanding(); ++i) engine().stepFrames(1);
        ASSERT_TRUE(queueStanding()) << "the queue did not fill";
    }
    bool queueStanding() const {
        for (int i = 0; i < control_->mCustomerNum; ++i) {
            Customer* c = control_->WaitingCustomer(i);
            if (!c || c->node().localPosition().x != 0) return false;
        }
        return true;
    }
    Customer& at(int place) {
        Customer* c = control_->WaitingCustomer(place);
        EXPECT_NE(c, nullptr) << "no customer at place " << place;
        return *c;
    }
    // Gives the customer at `place` an order (kind, units) in place of the drawn one.
    void order(int place, int kind, int units) {
        Customer& c = at(place);
        c.CommodityIndex = kind;
        c.CommodityNumber = units;
        c.SetShownNumber(units);
    }
    // One unit of `kind` as the board sends it: a pooled flying effect near the board's top.
    engine::Node* deliver(int kind) {
        engine::Node* fx = EffectPool::Ins().GetEffect("movexing", 2);
        fx->setPosition({0, -2, -3});
        ModeSelection::Ins()->GetSynthesis(kind, 1, fx);
        return fx;
    }
    // Runs frames until the flights in the air have landed (at most two seconds).
    void land() { engine().step(0.6); }

    // Effects played so far whose clip name holds `name`.
    int played(const std::string& name) {
        auto& device = static_cast<engine::HeadlessBackend&>(engine().backend()).nullAudio();
        int n = 0;
        for (const auto& r : device.records())
            n += r.kind == engine::AudioRecord::Kind::Play && r.clip.find(name) != std::string::npos ? 1 : 0;
        return n;
    }

    engine::Node* modeNode_ = nullptr;
    ControlCustomer* control_ = nullptr;
};
