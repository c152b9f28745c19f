#pragma once
// The client tests' fixture: an engine whose build has the test key and IV, the clients placed
// on a first-scene object as the start-up places them, and a loopback server behind
// "server.url". run() advances frames until the condition holds, waiting on the sockets
// between frames (not on a timer).

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/loop/Engine.h"
#include "game/cashout/WithDrawManager.h"
#include "game/config/SysConfig.h"
#include "game/data/MainData.h"
#include "game/framework/util/Singletons.h"
#include "game/net/CommHttpClient.h"
#include "game/net/HttpClient.h"
#include "game/net/ShareHttp.h"
#include "game/net/WithDrawHttpClient.h"
#include "tests/game/net/LoopbackGameServer.h"
#include "tests/support/EngineFixture.h"

namespace nettest {

class NetTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        Singletons::resetAll();
        EngineTest::SetUp();
        server_ = std::make_unique<LoopbackGameServer>();
        auto& s = engine().settings();
        s.set("server.url", server_->url());
        s.set("sys.1.debugKey", kKey);
        s.set("sys.1.releaseKey", kKey);
        s.set("sys.1.iv", kIv);
        s.set("app.version", "1.2.3");
        SysConfig::Reset();
        engine::Node& n = engine().createNode("Main");
        mainData_ = &n.addComponent<MainData>();
        n.addComponent<SdkData>();
        n.addComponent<CommHttpClient>();
        n.addComponent<WithDrawHttpClient>();
        n.addComponent<HttpWithdrawal>();
        n.addComponent<ShareHttpClient>();
        n.addComponent<ShareHttp>();
        engine().stepFrames(1);
        // The withdrawal configuration that follows the server day is the cash-out's business;
        // here the day ends the set-up.
        savedWdConfig_ = WithDrawManager::loadWdConfig;
        WithDrawManager::loadWdConfig = [](std::function<void()> done) {
            if (done) done();
        };
    }
    void TearDown() override {
        WithDrawManager::loadWdConfig = savedWdConfig_;
        Singletons::resetAll();
        EngineTest::TearDown();
        server_.reset();
    }

    // Frames until done() holds or the requests are all answered and done() still fails.
    bool run(const std::function<bool()>& done) {
        for (int i = 0; i < 2000; ++i) {
            if (done()) return true;
            engine().http().waitForActivity(20);
            engine().stepFrames(1);
        }
        return done();
    }
    // Frames until no request is out.
    void settle() {
        run([this] { return engine().http().pending() == 0; });
        engine().stepFrames(1);
    }

    LoopbackGameServer& server() { return *server_; }
    // The last request to path; a test that expected one fails (and reads an empty request).
    Seen seenLast(const std::string& path) {
        auto s = server_->last(path);
        if (!s) ADD_FAILURE() << "no request to " << path;
        return s.value_or(Seen{});
    }
    MainData* mainData_ = nullptr;
    std::function<void(std::function<void()>)> savedWdConfig_;
    std::unique_ptr<LoopbackGameServer> server_;
};

}  // namespace nettest
