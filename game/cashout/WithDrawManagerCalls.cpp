// WithDrawManager's server calls: the configuration, the record and its set-up, the list of past
// applications and the application.

#include <charconv>
#include <chrono>
#include <exception>

#include "engine/core/Log.h"
#include "game/cashout/WdData.h"
#include "game/cashout/WithDrawManager.h"
#include "game/data/CommDataManager.h"
#include "game/framework/msg/MsgDispatcher.h"
#include "game/framework/msg/MsgNames.h"
#include "game/framework/util/LogUtil.h"
#include "game/framework/util/TimeUtils.h"
#include "game/net/CommHttpDataManager.h"
#include "game/net/CommHttpManager.h"
#include "game/net/WithDrawHttpClient.h"
#include "game/services/ads/ChannelMa.h"
#include "protocol/Fields.h"

namespace {
constexpr std::string_view kWithDrawManagerCallsTag = "WithDrawManager";

// Reads an id kept as text, and falls back to 0 unless the whole text fits an int: "12a" and
// "3000000000" both give 0 with a warning. Empty text gives 0 silently.
int readId(const std::string& text, std::string_view what) {
    int v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || p != text.data() + text.size()) {
        if (!text.empty()) engine::Log::warn(kWithDrawManagerCallsTag, std::string(what) + " is not a number; sent as 0");
        return 0;
    }
    return v;
}
}  // namespace

WithDrawManager::Links& WithDrawManager::links() {
    // One instance shared by all callers, created at the first call and returned by reference so
    // that hooks can be assigned to it.
    static Links l;
    return l;
}

int WithDrawManager::userIdNumber() const { return readId(userId, "user id"); }
int WithDrawManager::appIdNumber() const { return readId(appId, "app id"); }

void WithDrawManager::addAdCount(Decimal, std::function<void()>) {}

void WithDrawManager::getWdConfig(std::function<void()> done) {
    // Kept in a member because it runs only after two further answers, at the end of setUpRecord.
    // A second call before then replaces the first callback.
    mCallBackAction = std::move(done);
    const int version = NetIdentity::versionCode();
    LogUtil::Log(kWithDrawManagerCallsTag, "====version" + std::to_string(version));
    WithDrawHttpClient* client = WithDrawHttpClient::instance();
    auto q = WdAesCbcUtil::EncodeQuery(configKey, std::to_string(version), appId, appKey);
    if (!client || !q) {
        engine::Log::error(kWithDrawManagerCallsTag, !client ? "no WithDrawHttpClient is placed; no withdrawal configuration"
                                         : "configuration query not sealed: " + std::string(q.message()));
        return;
    }
    client->GET<nlohmann::json>(
        std::string(URL_WD_CONFIG) + "?en=" + *q, [this](bool ok, const std::string& msg, std::optional<nlohmann::json> data) {
            // The answer wraps the configuration as a string that is itself JSON, so it is parsed
            // a second time below. A missing or non-string "value" leaves this empty and is
            // handled like an empty one.
            std::string value;
            if (ok && data && data->is_object())
                if (auto it = data->find("value"); it != data->end() && it->is_string()) value = it->get<std::string>();
            LogUtil::Log(kWithDrawManagerCallsTag, "====" + value);
            if (!ok || value.empty()) {
                engine::Log::warn(kWithDrawManagerCallsTag, "no withdrawal configuration (" + (ok ? std::string("empty value") : msg) + ")");
                return;
            }
            auto bean = protocol::parse<WdConfigInfoBean>(value);
            if (!bean) {
                engine::Log::error(kWithDrawManagerCallsTag, "withdrawal configuration not readable; withdrawals stay closed in this run");
                return;
            }
            // Has to be stored before the record is requested, because setUpRecord refuses to work
            // without a configuration.
            WdData::Instance().wdConfigInfoBean = std::move(*bean);
            getUserData<WithDrawInfo>(kRecordKey, [this](bool found, std::optional<WithDrawInfo> record) {
                // A stored entry that cannot be read also arrives as not found, and is therefore
                // set up as a new record.
                setUpRecord(found ? std::move(record) : std::nullopt);
            });
        });
}

void WithDrawManager::setUpRecord(std::optional<WithDrawInfo> stored) {
    WdData& data = WdData::Instance();
    if (!data.wdConfigInfoBean) {
        engine::Log::error(kWithDrawManagerCallsTag, "record set-up without a configuration");
        return;
    }
    WdConfigInfoBean& config = *data.wdConfigInfoBean;
    const CommLoginResponse login = CommHttpDataManager::Instance().getUserInfo();
    // `spKey` must already hold the server day here, because it becomes the record's `lastDate`
    // and decides whether a new day has begun.
    WdRules::SetUpFacts facts{spKey, ChannelMa::Instance().getTestType(), login.is_register, NetIdentity::versionCode()};
    WdRules::SetUpResult r = WdRules::SetUpRecord(std::move(stored), config, facts);
    if (r.newDay) {
        // A failing hook is only logged, so the record is still saved and start-up still reaches
        // its callback.
        try {
            if (links().newDay) links().newDay();
        } catch (const std::exception& e) {
            engine::Log::warn(kWithDrawManagerCallsTag, std::string("new day of the invitation module failed: ") + e.what());
        }
        CommDataManager::Instance().setCgg(true);
    }
    // Serialized before the move on the next statement empties `r.info`. saveUserData is called
    // directly because saveData reads the record from WdData, where the new one is not placed yet;
    // no refresh message is sent at this point.
    if (r.save) saveUserData(kRecordKey, protocol::toText(r.info));
    config.info = std::move(r.info);

    // The reset runs beside the rest of the set-up: `done` does not wait for its answer, so the
    // money may still change after start-up has gone on.
    if (r.resetMoney) {
        // The local money goes only with the server's: after a refusal the two would disagree.
        CommHttpManager::Instance().resetUserInfo([this](bool ok) {
            if (!ok) return;  // the rule applies again at the next start
            CommDataManager::Instance().setRvCount(0);
            CommDataManager::Instance().setCurrentMoney(Decimal{});
            // The record is looked up again when the answer arrives, since the configuration
            // holding it may have been replaced meanwhile.
            if (WithDrawInfo* info = WdData::Instance().info()) {
                // Storing the running version ends the rule for this record: a `createVersion` of
                // 0 would ask for the reset again at the next start, while the current version
                // does not.
                info->createVersion = NetIdentity::versionCode();
                saveData();
            }
        });
    }
    // Counts one completed record set-up under the server day, whether the record was new, rolled
    // over or unchanged.
    addWdNum();
    // The member is cleared before the call, so a callback that starts getWdConfig again does not
    // have its new callback wiped out.
    if (auto done = std::move(mCallBackAction)) {
        mCallBackAction = nullptr;
        done();
    }
}

void WithDrawManager::saveUserData(std::string_view key, std::string_view value) {
    LogUtil::Log(kWithDrawManagerCallsTag, "saveUserData " + std::string(key) + "==>" + std::string(value));
    // Noted before the client is looked up, so the journal also shows saves that could not be
    // sent.
    saved_.push_back({std::string(key), std::string(value)});
    WithDrawHttpClient* client = WithDrawHttpClient::instance();
    if (!client) return;
    protocol::WdUserDataSaveRequest body{userIdNumber(), appIdNumber(), {{std::string(key), std::string(value)}}};
    // No callback is passed: the caller goes on at once and is not told how the upload ended.
    client->POST<std::string>(URL_USER_DATA, protocol::toText(body), nullptr);
}

void WithDrawManager::getUserDataText(const std::string& key, std::function<void(bool, const std::string&)> res) {
    WithDrawHttpClient* client = WithDrawHttpClient::instance();
    if (!client) {
        engine::Log::error(kWithDrawManagerCallsTag, "no WithDrawHttpClient is placed; user data not asked");
        return;
    }
    // Asks for a single key, which is why the answer below is read from the front of the list
    // alone.
    protocol::WdUserDataGetRequest body{userIdNumber(), appIdNumber(), {key}};
    client->POST<protocol::WdUserDataGetResponse>(
        URL_GET_USER_DATA, protocol::toText(body),
        [res = std::move(res)](bool ok, const std::string&, std::optional<protocol::WdUserDataGetResponse> data) {
            // A failed request must not be passed on as "not found": for the player's record that
            // would create a fresh one and upload it over the one on the server.
            if (!ok || !res) return;
            // A successful answer without entries is the real "not found", and leads to a new
            // record when the record's key was asked for.
            if (!data || !data->data || data->data->empty()) return res(false, "");
            res(true, data->data->front().data_v);
        });
}

void WithDrawManager::getWithDrawList(std::function<void(std::optional<std::vector<WdLvResponseBen>>)> action) {
    WithDrawHttpClient* client = WithDrawHttpClient::instance();
    if (!client) {
        if (action) action(std::nullopt);
        return;
    }
    protocol::WdLvRequest body{userIdNumber(), appIdNumber(), 1, 1, 50, std::nullopt};
    // The open id comes from the login answer and not from the copy init keeps; it stays unset in
    // the request when the login has none.
    const std::string bound = CommHttpDataManager::Instance().getUserInfo().openid;
    if (!bound.empty()) body.open_id = bound;
    client->POST<protocol::WdLvResponse>(
        URL_WD_LIST, protocol::toText(body),
        [action = std::move(action)](bool ok, const std::string&, std::optional<protocol::WdLvResponse> data) {
            if (!action) return;
            // A failure and an empty history look the same to the caller, so a list that is passed
            // on has at least one entry.
            if (!ok || !data || !data->GetUserWithdrawResp || data->GetUserWithdrawResp->empty())
                return action(std::nullopt);
            action(std::move(data->GetUserWithdrawResp));
        });
}

void WithDrawManager::requestCache(Decimal money, std::function<void(bool, std::string)> action, int /*type*/) {
    WithDrawHttpClient* client = WithDrawHttpClient::instance();
    if (!client) {
        if (action) action(false, "网络异常");
        return;
    }
    // The request carries the current time as whole seconds since the epoch.
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(TimeUtils::Now().time_since_epoch()).count();
    protocol::CacheRequest body{userIdNumber(), appIdNumber(), 1, money, level, openId, int64_t(now)};
    const std::string text = protocol::toText(body);
    LogUtil::Log(kWithDrawManagerCallsTag, "requestCache" + text);
    // A json payload: with text the client hands back the whole answer, refusals included.
    client->POST<nlohmann::json>(URL_WD_CACHE, text, [this, money, action = std::move(action)](bool ok, const std::string& msg, auto) {
        if (ok) {
            // Done before the action runs, so the callback already sees the lowered count: a tier
            // with 2 left shows 1. A refused application leaves the record untouched.
            if (WithDrawInfo* info = WdData::Instance().info()) WdRules::TakeOne(*info, money);
            saveData();  // announces "event_refresh_leve_pro" too
        }
        if (action) action(ok, ok ? std::string("success") : msg);
    });
}

void WithDrawManager::recountFromHistory(const std::vector<WdLvResponseBen>& history) {
    WdData& data = WdData::Instance();
    WithDrawInfo* info = data.info();
    if (!info) return;
    // The configuration is present whenever info() is not null. An upload and a refresh follow
    // only if the history holds an amount that matches one of the compared entries, even when the
    // recount gives the number already there.
    if (WdRules::RecountFromHistory(*info, *data.wdConfigInfoBean, history)) saveData();
}
