// The simulated ad network's confirmation of a granted reward: signed so the game server can
// verify it, naming the impression and user the load was given, after its delay, and with the
// faults of its settings (sent twice, lost, sent again after a refusal, given up).

#include <atomic>
#include <map>
#include <sstream>

#include "protocol/AdCallback.h"
#include "tests/game/dialogs_redbag/RedBagFixture.h"

namespace redbagtest {
namespace {

using nettest::Reply;
using nettest::Seen;

constexpr const char* kPath = "/ads/imp_callback";

// The members of a query text, percent-decoded.
std::map<std::string, std::string, std::less<>> membersOf(const std::string& url) {
    std::map<std::string, std::string, std::less<>> out;
    std::stringstream query(url.substr(url.find('?') + 1));
    auto decode = [](const std::string& s) {
        std::string d;
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (s[i] == '%' && i + 2 < s.size()) {
                d += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                d += s[i];
            }
        }
        return d;
    };
    for (std::string pair; std::getline(query, pair, '&');) {
        const auto eq = pair.find('=');
        out[decode(pair.substr(0, eq))] = decode(pair.substr(eq + 1));
    }
    return out;
}

TEST_F(RedBagTest, AGrantedRewardIsConfirmedToTheGameServerWithTheNetworksFaults) {
    struct Case {
        const char* what;
        double delay;
        bool twice;
        double loss;
        int retries;
        std::vector<int> statuses;  // the server's answers in turn (the last repeats)
        std::size_t sends;          // in the end
    };
    const Case cases[] = {
        {"once, after its delay", 2.0, false, 0, 3, {200}, 1},
        {"sent twice", 0.5, true, 0, 3, {200}, 2},
        {"lost", 0.5, false, 1, 3, {200}, 0},
        {"sent again after a refusal", 0.5, false, 0, 3, {500, 200}, 2},
        {"given up after its retries", 0.5, false, 0, 2, {503}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restartWithSurface(1080, 1920);
        Prepare();
        auto& s = engine().settings();
        s.set("ads.sim.callback_key", "a-key-of-this-test-run");
        s.set("ads.sim.callback_key_id", "net-7");
        s.set("ads.sim.callback_delay", c.delay);
        s.set("ads.sim.callback_twice", c.twice);
        s.set("ads.sim.callback_loss_rate", c.loss);
        s.set("ads.sim.callback_retries", static_cast<std::int64_t>(c.retries));
        s.set("ads.sim.callback_retry_delay", 1.0);
        auto answered = std::make_shared<std::atomic<std::size_t>>(0);
        server_->on(kPath, [answered, statuses = c.statuses](const Seen&) {
            const std::size_t n = (*answered)++;
            return Reply{statuses[std::min(n, statuses.size() - 1)], "", false};
        });
        const auto before = server_->count(kPath);
        AdManager::Instance().showRewardAd([](const std::string&) {}, "location_open_red");
        engine().step(adtest::kVideoSeconds + 0.1);  // the countdown ends: the reward is granted
        engine().stepFrames(2);
        Settle();
        if (c.delay > 1) {
            EXPECT_EQ(server_->count(kPath) - before, 0u) << "not before its delay";
        }
        for (int i = 0; i < 8; ++i) {  // past the delay and every retry
            engine().step(1.0);
            Settle();
        }
        EXPECT_EQ(server_->count(kPath) - before, c.sends);
        const auto sent = sdk().callbacksSent();
        ASSERT_EQ(sent.size(), c.sends);
        if (sent.empty()) continue;
        EXPECT_EQ(sent.back().status, c.statuses.back());
        auto members = membersOf(sent.back().target);
        EXPECT_EQ(members["imp_id"], WithDrawManager::Instance().uuId) << "the impression the client checks";
        EXPECT_EQ(members["user_id"], "42");
        EXPECT_EQ(members["key_id"], "net-7");
        const std::string sig = members["sig"];
        members.erase("sig");
        EXPECT_EQ(sig, protocol::adcallback::sign("a-key-of-this-test-run", protocol::adcallback::canonicalQuery(members)))
            << "verifies under the shared key";
    }
}

}  // namespace
}  // namespace redbagtest
