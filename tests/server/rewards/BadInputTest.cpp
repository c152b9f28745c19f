// What the server refuses: forged, replayed, stale or tampered callbacks, callbacks and checks
// for the wrong user or an unknown impression, and amounts out of range. Each pays nothing and
// is counted.

#include "tests/server/rewards/RewardFixture.h"

namespace rwtest {
namespace {

// Sends a reward server bad callbacks and bad client requests, then compares the answers, the
// refusal counter, the balances and the ledger. A callback only stores an impression; payment
// happens when a client checks that impression with its session. The cases are tables of lambdas
// run in order against one rig, so a case sees what earlier ones left behind. The fixture is built
// anew for each test, which lets counts and impression ids start over.
struct BadInput : ::testing::Test {
    RewardRig rig;
    // Member order matters: the client needs the rig's port and the sessions need the client, and
    // members are initialised in declaration order.
    WireClient c{rig.port};
    WireClient::Session s = c.login("dev-bad");
    WireClient::Session other = c.login("dev-other");
};

TEST_F(BadInput, CallbacksThatDoNotVerifyAreRefusedAndStoreNothing) {
    auto net = rig.network();
    // Signs what the callback holds at this moment: a change made to it earlier is covered by the
    // signature, a change to the returned string is not.
    auto signedFor = [&](cb::Callback cbk) { return net.target(cbk); };
    struct Case {
        const char* name;
        std::function<std::string()> target;
        // 403 when the signature cannot be verified, 400 when it is missing or when a properly
        // signed callback has refused content.
        int status;
    } cases[] = {
        {"forged with another key",
         [&] { return server::standins::AdNetworkSender(rig.port, kKeyId, "not-the-key").target(rig.impression("x1", s.id)); },
         403},
        {"unknown key id",
         [&] { return server::standins::AdNetworkSender(rig.port, "net-9", rig.key).target(rig.impression("x2", s.id)); },
         403},
        {"revenue tampered after signing",
         [&] {
             std::string t = signedFor(rig.impression("x3", s.id, "0.6"));
             // 11 is the length of "revenue=0.6", so only that value changes and the old signature
             // stays.
             return t.replace(t.find("revenue=0.6"), 11, "revenue=6.6");
         },
         403},
        {"user tampered after signing",
         [&] {
             std::string t = signedFor(rig.impression("x4", s.id));
             // 8 is the length of "user_id="; the id's digits are added because the two ids may
             // differ in length.
             return t.replace(t.find("user_id=" + std::to_string(s.id)), 8 + std::to_string(s.id).size(),
                              "user_id=" + std::to_string(other.id));
         },
         403},
        {"signature missing",
         [&] {
             std::string t = signedFor(rig.impression("x5", s.id));
             return t.substr(0, t.find("&sig="));
         },
         400},
        {"stale",
         [&] {
             auto old = rig.impression("x6", s.id);
             // Moved before signing, so the signature is good and the time alone causes the
             // refusal.
             old.time -= 3601;
             return signedFor(old);
         },
         400},
        {"from the future",
         [&] {
             auto ahead = rig.impression("x7", s.id);
             ahead.time += 301;
             return signedFor(ahead);
         },
         400},
        {"unknown user", [&] { return signedFor(rig.impression("x8", 999999)); }, 400},
        {"negative revenue", [&] { return signedFor(rig.impression("x9", s.id, "-0.5")); }, 400},
        {"huge revenue", [&] { return signedFor(rig.impression("x10", s.id, "100000")); }, 400},
    };
    for (const Case& k : cases) {
        // Read before the target is built and sent, so the difference belongs to this case alone.
        std::int64_t before = rig.rewards->refusalsTotal();
        EXPECT_EQ(net.sendTarget(k.target()), k.status) << k.name;
        EXPECT_EQ(rig.rewards->refusalsTotal(), before + 1) << k.name;
    }
    // Ids x1 to x10 match the ten cases above; a new case needs its id covered here.
    for (int i = 1; i <= 10; ++i)
        EXPECT_FALSE(check(c, s, "x" + std::to_string(i)).data().at("isValid").get<bool>()) << i;
    EXPECT_EQ(rig.balance(s.id), 0);
    EXPECT_EQ(rig.balance(other.id), 0);
}

TEST_F(BadInput, ReplayedCallbackIsStoredOnceAndAChangedOneConflicts) {
    auto net = rig.network();
    auto first = rig.impression("r-1", s.id);
    EXPECT_EQ(net.send(first), 200);
    EXPECT_EQ(net.send(first), 200);  // the network retries: accepted, nothing new
    auto changed = first;
    // Sent under the same id and signed anew, so it verifies; the conflict comes from the revenue
    // differing from the stored one.
    changed.revenue = *Decimal::parse("0.9");
    EXPECT_EQ(net.send(changed), 409);
    EXPECT_TRUE(check(c, s, "r-1").data().at("isValid").get<bool>());
    EXPECT_EQ(rig.ledger(s.id).size(), 1u);
    EXPECT_EQ(rig.balance(s.id), 30 * kYuan / 100);  // by the first callback's revenue
}

TEST_F(BadInput, ChecksAndRewardsThatEarnNothingOrAreRefused) {
    // Stays confirmed but unpaid, so the cases that use it fail for their own reason and not for
    // want of a callback.
    ASSERT_EQ(rig.network().send(rig.impression("mine", s.id)), 200);
    ASSERT_EQ(rig.network().send(rig.impression("paid", s.id)), 200);
    // Paid before the table runs, so the repeat case has a first answer to get back.
    ASSERT_TRUE(check(c, s, "paid").data().at("isValid").get<bool>());
    const std::int64_t paid = rig.balance(s.id);
    struct Case {
        const char* name;
        std::function<Answer()> ask;
        int code;  // 0: answered with isValid false (or, for the repeat, the first answer)
        bool valid;
    } cases[] = {
        {"callback for another user", [&] { return check(c, other, "mine"); }, 0, false},
        {"unknown impression", [&] { return check(c, s, "never-seen"); }, 0, false},
        {"second check of a paid impression", [&] { return check(c, s, "paid"); }, 0, true},
        {"negative rv_value", [&] { return check(c, s, "mine", "-1"); }, 1001, false},
        {"huge rv_value", [&] { return check(c, s, "mine", "1000000000"); }, 1001, false},
        {"empty uniq_id", [&] { return check(c, s, ""); }, 1001, false},
        {"another user's session", [&] { return c.post(path(wire::kCheckAd), checkOf(other, "mine"), s.token); },
         1002, false},
        {"negative reward money", [&] { return reward(c, s, "4", 1, "-0.5"); }, 1001, false},
        {"huge reward money", [&] { return reward(c, s, "4", 1, "5000000"); }, 1001, false},
        {"unknown reward type", [&] { return reward(c, s, "3", 1, "0"); }, 1001, false},
        {"red envelope id of another type", [&] { return reward(c, s, "1", 3, "0"); }, 1001, false},
    };
    for (const Case& k : cases) {
        std::int64_t before = rig.rewards->refusalsTotal();
        Answer a = k.ask();
        EXPECT_EQ(a.code(), k.code) << k.name << ": " << a.plain;
        if (k.code == 0) {
            EXPECT_EQ(a.data().at("isValid").get<bool>(), k.valid) << k.name;
        }
        // The counter is not asserted for a session refusal. The other cases add one each, even
        // the repeat of a paid impression, which is answered as valid.
        if (k.code != 1002) {
            EXPECT_EQ(rig.rewards->refusalsTotal(), before + 1) << k.name;
        }
    }
    EXPECT_EQ(rig.balance(s.id), paid);
    EXPECT_EQ(rig.balance(other.id), 0);
    EXPECT_EQ(rig.ledger(s.id).size(), 1u);
}

}  // namespace
}  // namespace rwtest
