/*
 * Builds the invitation requests as text, sends them through the ShareHttp transport and files the
 * answers in the static fields of NewShareDataManger. Init starts the whole set after a login; the
 * separate calls can be repeated later to refresh one part. Requests carry the user and app id as
 * they stand at the moment of the call, so the login has to be complete first. An apprentice list
 * also starts the avatar downloads, which go through the engine's own HTTP client and end in a
 * sprite stored under the apprentice's uid.
 */
#include "game/share/ShareApi.h"

#include <chrono>

#include "engine/core/Log.h"
#include "engine/loop/Engine.h"
#include "engine/net/Http.h"
#include "engine/render/Image.h"
#include "engine/res/Resources.h"
#include "game/framework/util/TimeUtils.h"
#include "game/net/CommHttpDataManager.h"
#include "game/net/CommHttpManager.h"
#include "game/net/HttpSupport.h"
#include "game/net/ShareHttp.h"
#include "game/share/NewShareDataManger.h"
#include "protocol/Fields.h"

namespace {

constexpr const char* kShareApiTag = "ShareHttp";
constexpr const char* kDefaultSprite = "default";

// Looked up afresh for each request instead of being kept, so a null result costs that one call
// and a later call can still find the transport.
ShareHttp* transport() {
    ShareHttp* h = ShareHttp::Instance();
    if (!h) engine::Log::warn(kShareApiTag, "no ShareHttp on the first scene; the invitation call is dropped");
    return h;
}

// T is the type the answer is read as, and callers name it because a lambda gives the compiler
// nothing to deduce it from. With no transport the callback is dropped unrun, so code that waits
// for it must not count on an answer.
template <class T>
void post(std::string_view path, const std::string& body, ShareHttp::CallBack<T> cb) {
    if (ShareHttp* h = transport()) h->POST<T>(std::string(path), body, std::move(cb));
}

std::shared_ptr<engine::Sprite> defaultSprite() {
    engine::Engine* e = engine::Engine::current();
    return e ? e->resources().loadSprite(kDefaultSprite) : nullptr;
}

}  // namespace

int ShareApi::GetUserid() { return CommHttpDataManager::Instance().getUserInfo().ID; }
int ShareApi::GetAppid() { return NetIdentity::serverAppID(); }
std::string ShareApi::GetKEy() { return NetIdentity::serverAppKey(); }

// Adding 500 ms before the cast, which cuts off fractions, rounds to the nearest second: 10.4 s
// becomes 10.9 and gives 10, 10.6 s becomes 11.1 and gives 11.
std::int64_t ShareApi::ReportTime() {
    const auto local = TimeUtils::Now() - TimeUtils::LocalTime(1970, 1, 1, 8);
    return std::chrono::duration_cast<std::chrono::seconds>(local + std::chrono::milliseconds(500)).count();
}

// The requests are started one after another without waiting, so no callback here may rely on what
// another one stores. Passing nullptr gives an empty function, which the callees test before they
// run it.
void ShareApi::Init() {
    GetDisciple(nullptr);
    auto& comm = CommHttpManager::Instance();
    comm.getUserData<std::string>(NewShareDataManger::kDataMasterCoin, [](bool, std::optional<std::string>) {});
    comm.getUserData<protocol::LookRvCount>(NewShareDataManger::kDataLookRvCount,
                                            [](bool found, std::optional<protocol::LookRvCount> v) {
                                                // A missing or unreadable record leaves the current
                                                // counters as they are instead of resetting them.
                                                if (!found || !v) return;
                                                NewShareDataManger::look = *v;
                                                NewShareDataManger::SetLookRvCoun(v->Rvcount);
                                                NewShareDataManger::SetGrandsonRv(v->rvSonCount);
                                            });
    comm.getUserData<protocol::NewapprenticeClass>(NewShareDataManger::kDataNew1000,
                                                   [](bool found, std::optional<protocol::NewapprenticeClass> v) {
                                                       if (found && v) NewShareDataManger::add = v->Newapprentice;
                                                   });
    comm.getUserCache(NewShareDataManger::kCacheEveryDay, [](bool ok, std::optional<std::string> text) {
        if (!ok || !text) return;
        if (auto v = protocol::parse<protocol::EveryDayRedClass>(*text)) {
            NewShareDataManger::every = *v;
            NewShareDataManger::everydayred = v->number;
        }
    });
    comm.getUserCache(NewShareDataManger::kCacheWithdrawNumber, [](bool ok, std::optional<std::string> text) {
        if (!ok || !text) return;
        // The third argument turns parse exceptions off: broken text yields a discarded value,
        // which is not an array, so the next check covers both bad text and a wrong shape.
        auto j = nlohmann::json::parse(*text, nullptr, false);
        if (!j.is_array()) return;
        // Filled aside and moved in whole, so a repeated start-up replaces the earlier list
        // instead of appending to it. Entries that are not objects are skipped.
        std::vector<protocol::ShareWithdraw> list;
        for (const auto& e : j)
            if (e.is_object()) list.push_back(protocol::fromJson<protocol::ShareWithdraw>(e));
        NewShareDataManger::shareWithdraw = std::move(list);
    });
    GetSonWd(nullptr);
    GetContribution();
}

// The action runs after a good answer was stored, but does not wait for the avatars, which may
// still be loading. On failure the previous list stays and the action is not run.
void ShareApi::GetDisciple(std::function<void()> action) {
    post<protocol::DisipleData>(DISCIPLELIST, protocol::toText(protocol::DiscipleModel{GetUserid(), GetAppid()}),
                                [action = std::move(action)](bool ok, std::optional<protocol::DisipleData> d) {
                                    if (!ok || !d) return;
                                    NewShareDataManger::AllDisipleData = *d;
                                    for (const auto& a : d->list) LoadWxImg(a.avatar_url, std::to_string(a.uid));
                                    if (action) action();
                                });
}

// The 0 fills the result field of the same record type that comes back. The stored flag decides
// the status SetContribution sends.
void ShareApi::GetSonWd(std::function<void()> action) {
    post<protocol::UesrIsWdTypeModel>(ISUSERWITHDRAW,
                                      protocol::toText(protocol::UesrIsWdTypeModel{GetUserid(), GetAppid(), 0}),
                                      [action = std::move(action)](bool ok, std::optional<protocol::UesrIsWdTypeModel> r) {
                                          if (!ok || !r) return;
                                          NewShareDataManger::isWd = r->res;
                                          if (action) action();
                                      });
}

void ShareApi::GetContribution(std::function<void()> done) {
    post<protocol::ContributionData>(
        GETCONTRIBUTION, protocol::toText(protocol::ContributionModel{GetUserid(), GetAppid(), 0, 0}),
        [done = std::move(done)](bool ok, std::optional<protocol::ContributionData> d) {
            if (!ok || !d) return;
            NewShareDataManger::TakeContributionData(*d);
            if (done) done();
        });
}

// The action goes to the transport unwrapped and nothing is stored, so unlike the calls above the
// caller has to handle a failed or empty answer itself.
void ShareApi::GetRanking(const std::string& dayvalue, RankingAction action) {
    protocol::ContributionRankingModel m{GetUserid(), GetAppid(), dayvalue, 1, kRankingPageSize};
    post<protocol::ContributionRankingList>(GETCONTRIBUTIONRANGING, protocol::toText(m), std::move(action));
}

void ShareApi::SetContribution(int value, int mastuserid) {
    protocol::SetContributionData d;
    d.user_id = GetUserid();
    d.app_id = GetAppid();
    d.master_id = mastuserid;
    d.contribution_val = value;
    // Uses the flag from the last successful GetSonWd: with isWd 1 the report carries status 2,
    // with 0 it carries status 0. A report sent before that answer arrives goes by the earlier
    // value.
    d.status = NewShareDataManger::isWd > 0 ? 2 : 0;
    d.t = ReportTime();
    d.receive_award_num = 0;
    post<protocol::SetContributionData>(SETCONTRIBUTION, protocol::toText(d),
                                        [](bool ok, std::optional<protocol::SetContributionData> r) {
                                            if (ok && r) engine::Log::info(kShareApiTag, "effect>>" + std::to_string(r->effect));
                                        });
}

// A failed request or an undecodable picture still ends with an entry under the name and with the
// action run, so a caller is not left waiting for an avatar.
void ShareApi::GetWxHeadSonImg(const std::string& url, const std::string& name, std::function<void()> action) {
    engine::Engine* e = engine::Engine::current();
    if (!e) return;
    e->http().get(url, [name, action = std::move(action)](engine::HttpResponse r) {
        std::shared_ptr<engine::Sprite> sprite;
        engine::Image image;
        // Fetched again because the answer comes later, when the engine seen at the call may be
        // gone; without one no texture can be made.
        engine::Engine* eng = engine::Engine::current();
        if (eng && r.ok() && engine::loadImageMemory(r.body.data(), r.body.size(), image)) {
            sprite = std::make_shared<engine::Sprite>();
            sprite->texture = eng->backend().createTexture(image);
            sprite->path = "avatar/" + name;
        } else {
            engine::Log::warn(kShareApiTag, "avatar of " + name + " not loaded; the default picture stands in");
            sprite = defaultSprite();
        }
        NewShareDataManger::AddWXHeadSprite(name, sprite);
        if (action) action();
    });
}

void ShareApi::LoadWxImg(const std::string& url, const std::string& name) {
    // Tests for the key, not for a sprite, so a null entry of a running download counts as present
    // too.
    if (NewShareDataManger::WxHeadSon.count(name)) return;
    if (url.empty()) {
        NewShareDataManger::AddWXHeadSprite(name, defaultSprite());
        return;
    }
    // Held by a null entry while it loads, so a second list does not load it again.
    NewShareDataManger::WxHeadSon[name] = nullptr;
    GetWxHeadSonImg(url, name, nullptr);
}
