// Binding an apprentice to a master over the wire: the refusals, the repeat, and binds that race.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tests/server/invite/InviteFixture.h"

namespace invtest {
namespace {

TEST(Bind, AnApprenticeGetsOneMasterAndSeesIt) {
    InviteRig rig;
    Player master(rig.port, "dev-master"), grand(rig.port, "dev-grand"), apprentice(rig.port, "dev-app");
    ASSERT_EQ(effect(master.bind(grand.id())), 1);
    Json first = apprentice.bind(master.id());
    EXPECT_EQ(first.at("code"), 0);
    EXPECT_EQ(effect(first), 1);
    EXPECT_EQ(effect(apprentice.bind(master.id())), 1) << "a repeated bind answers as the first";

    Json d = apprentice.disciples().at("data");
    EXPECT_EQ(d.at("master_id"), master.id());
    EXPECT_EQ(d.at("source_id"), grand.id());
    EXPECT_EQ(d.at("user_master_create_time"), kStart);

    Json list = master.disciples().at("data").at("list");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].at("uid"), apprentice.id());
    EXPECT_EQ(list[0].at("status"), 1) << "not withdrawn yet";
}

TEST(Bind, RefusalsChangeNothing) {
    struct Case {
        const char* name;
        std::string_view reason;
    };
    const Case cases[] = {
        {"self", svc::invitereason::kBindSelf},         {"unknown", svc::invitereason::kBindUnknown},
        {"second master", svc::invitereason::kBindTaken}, {"loop", svc::invitereason::kBindLoop},
        {"loop through two", svc::invitereason::kBindLoop}, {"after the first day", svc::invitereason::kBindLate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InviteRig rig;
        Player a(rig.port, "a"), b(rig.port, "b"), x(rig.port, "x");
        const std::string name = c.name;
        int target = b.id();
        if (name == "self") target = a.id();
        if (name == "unknown") target = 999999;
        if (name == "second master") {
            ASSERT_EQ(effect(a.bind(x.id())), 1);
        }
        if (name == "loop") {
            ASSERT_EQ(effect(b.bind(a.id())), 1);
        }
        if (name == "loop through two") {
            ASSERT_EQ(effect(x.bind(a.id())), 1);
            ASSERT_EQ(effect(b.bind(x.id())), 1);
        }
        if (name == "after the first day") rig.clock.advance(86400);
        Json answer = a.bind(target);
        EXPECT_NE(answer.at("code"), 0);
        EXPECT_EQ(effect(answer), 0);
        EXPECT_EQ(answer.at("message"), std::string(c.reason));
        EXPECT_EQ(rig.invites->refusals(c.reason), 1);
        Json mine = a.disciples().at("data");
        EXPECT_EQ(mine.at("master_id"), name == "second master" ? x.id() : 0);
    }
}

TEST(Bind, AnotherUsersSessionCannotBind) {
    InviteRig rig;
    Player a(rig.port, "a"), b(rig.port, "b");
    Answer answer = a.client.postText(path(wire::kBindMaster),
                                      protocol::toText(protocol::BindRequest{b.id(), int(kTestApp), a.id()}), a.s.token);
    ASSERT_TRUE(answer.wrapper);
    EXPECT_EQ(answer.code(), int(svc::Code::Unauthorized));
    EXPECT_EQ(b.disciples().at("data").at("master_id"), 0);
}

TEST(Bind, RacingBindsOfOneApprenticeLeaveOneMaster) {
    InviteRig rig;
    Player apprentice(rig.port, "apprentice");
    std::vector<std::unique_ptr<Player>> masters;
    for (int i = 0; i < 8; ++i) masters.push_back(std::make_unique<Player>(rig.port, "m" + std::to_string(i)));
    std::atomic<int> won{0};
    // The same account on connections of its own, logged in before the race: only the binds race.
    std::vector<std::unique_ptr<Player>> selves;
    for (int i = 0; i < 8; ++i) selves.push_back(std::make_unique<Player>(rig.port, "apprentice"));
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] {
            if (effect(selves[i]->bind(masters[i]->id())) == 1) ++won;
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(won.load(), 1);
    int master = apprentice.disciples().at("data").at("master_id");
    int listed = 0;
    for (auto& m : masters) listed += int(m->disciples().at("data").at("list").size());
    EXPECT_EQ(listed, 1);
    EXPECT_NE(master, 0);
}

TEST(Bind, TwoPlayersBindingEachOtherAtOnceMakeNoLoop) {
    for (int round = 0; round < 5; ++round) {
        InviteRig rig;
        Player a(rig.port, "a"), b(rig.port, "b");
        std::atomic<int> won{0};
        std::thread ta([&] { won += effect(a.bind(b.id())) == 1; });
        std::thread tb([&] { won += effect(b.bind(a.id())) == 1; });
        ta.join();
        tb.join();
        EXPECT_EQ(won.load(), 1);
        const int am = a.disciples().at("data").at("master_id"), bm = b.disciples().at("data").at("master_id");
        EXPECT_TRUE((am == b.id()) != (bm == a.id()));
    }
}

}  // namespace
}  // namespace invtest
