#pragma once
// The real server with the invitation routes, players who log in over the wire, and confirmed
// videos written the way the reward service counts them.

#include <memory>
#include <string>

#include "protocol/InviteRecords.h"
#include "server/http/ShareRoutes.h"
#include "server/service/Invites.h"
#include "server/store/InviteQueries.h"
#include "server/store/RewardQueries.h"
#include "tests/server/ServerTestKit.h"

namespace invtest {

using namespace srvtest;

// Apprentice videos pay 10, 8, 5 by count; the master earns from 3 videos a day in the first
// two days of the relation, 5 a day later.
inline void setShareTables(Json& config) {
    config["share_bySon_coin"] = Json::parse(R"([{"share_sonVidio_timeFloor":0,"share_bySon_coinOnce":10},
        {"share_sonVidio_timeFloor":5,"share_bySon_coinOnce":8},{"share_sonVidio_timeFloor":20,"share_bySon_coinOnce":5}])");
    config["share_byGrandSon_coin"] = config["share_bySon_coin"];
    config["share_noCoin_sonVideoTime"] = Json::parse(R"([{"share_son_buildDayFloor":0,"share_son_coinTime":3},
        {"share_son_buildDayFloor":2,"share_son_coinTime":5}])");
}

struct InviteRig : ServiceRig {
    std::unique_ptr<svc::Invites> invites;
    std::unique_ptr<sh::GameServer> server;
    int port = 0;

    // Shipped: the tables the server seeds on a first start, as a local play gets them.
    enum class Tables { Test, None, Shipped };

    explicit InviteRig(Tables tables = Tables::Test) {
        if (tables != Tables::Shipped) {
            Json j = Json::parse(services->config.get("config").value);
            if (tables == Tables::Test) {
                setShareTables(j);
            } else {
                for (const char* k : {"share_bySon_coin", "share_byGrandSon_coin", "share_noCoin_sonVideoTime"})
                    j[k] = nullptr;
            }
            auto s = services->config.set("config", j.dump());
            if (!s.ok()) throw std::runtime_error(s.message);
        }
        invites = std::make_unique<svc::Invites>(*store, clock, services->options());
        sh::HttpConfig config;
        config.limits.workers = 8;
        config.apps = testApps();
        config.extraRoutes.push_back(
            [this](httplib::Server& s, const sh::Api& api) { sh::installShareRoutes(s, api, *invites); });
        server = std::make_unique<sh::GameServer>(*services, config, nullptr);
        port = server->start();
    }
    ~InviteRig() { server->stop(); }

    // n more server-confirmed videos of the user today.
    void confirmVideos(std::int64_t user, int n) {
        store->write([&](st::Queries& q) {
            st::RewardQueries rq(q.tx());
            for (int i = 0; i < n; ++i) rq.countVideo(user, invites->serverDay(clock.now()), 1'000'000);
        });
    }
    std::int64_t booked(std::int64_t from, std::int64_t master, st::ContributionKind kind) {
        return store->read([&](st::Queries& q) { return st::InviteQueries(q).count(from, master, kind); });
    }
};

// One player speaking the invitation calls.
struct Player {
    WireClient client;
    WireClient::Session s;
    Player(int port, const std::string& device) : client(port), s(client.login(device)) {}
    int id() const { return s.id; }

    Json call(std::string_view p, const std::string& plain) {
        Answer a = client.postText(path(p), plain, s.token);
        if (!a.wrapper) throw std::runtime_error("no wrapper from " + std::string(p) + ", status " + std::to_string(a.status));
        return *a.wrapper;
    }
    Json bind(int master) {
        return call(wire::kBindMaster, protocol::toText(protocol::BindRequest{id(), int(kTestApp), master}));
    }
    Json contribute(int master, int value, std::int64_t t) {
        protocol::SetContributionData r;
        r.user_id = id();
        r.app_id = int(kTestApp);
        r.master_id = master;
        r.contribution_val = value;
        r.t = t;
        return call(wire::kSetContribution, protocol::toText(r));
    }
    Json disciples() { return call(wire::kDiscipleList, protocol::toText(protocol::DiscipleModel{id(), int(kTestApp)})); }
    Json contributions() {
        return call(wire::kGetContribution, protocol::toText(protocol::ContributionModel{id(), int(kTestApp), 0, 0}));
    }
    Json ranking(const std::string& day) {
        return call(wire::kContributionRanking,
                    protocol::toText(protocol::ContributionRankingModel{id(), int(kTestApp), day, 1, 20}));
    }
};

inline int effect(const Json& answer) { return answer.at("data").value("effect", -1); }

}  // namespace invtest
