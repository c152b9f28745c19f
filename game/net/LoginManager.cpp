/*
 * Runs the WeChat login as a chain of callbacks: code to access token, token to game account,
 * then, if name or picture is missing, the profile, and last the messages that refresh the
 * screens. Each step starts from the answer of the one before, and a failed exchange or bind ends
 * the chain without a message, while a failed profile request does not hold the login back. The
 * avatar loading and device check are independent of that chain but share its request host, so
 * cancelling the host drops their callbacks too. Addresses come from settings, and an empty one
 * stops the step that needs it.
 */
#include "game/net/LoginManager.h"

#include <memory>

#include "engine/backend/Backend.h"
#include "engine/core/Log.h"
#include "engine/loop/Engine.h"
#include "engine/render/Image.h"
#include "engine/ui/Image.h"
#include "game/cashout/WdData.h"
#include "game/cashout/WithDrawManager.h"
#include "game/config/SysConfig.h"
#include "game/data/MainData.h"
#include "game/framework/msg/MsgDispatcher.h"
#include "game/framework/msg/MsgNames.h"
#include "game/framework/util/LogUtil.h"
#include "game/framework/util/SettingKeys.h"
#include "game/net/CommHttpDataManager.h"
#include "game/net/CommHttpManager.h"
#include "game/services/AndroidSend.h"
#include "game/services/DotManager.h"
#include "protocol/Envelope.h"

namespace {
constexpr std::string_view kLoginManagerTag = "LoginManager";

// Without a placed MainData the default package type selects the row.
const SysConfig& Row() {
    const MainData* m = MainData::Instance();
    return SysConfig::GetOrFallback(static_cast<int>(m ? m->packageType : PackageType::defaul));
}

// With no engine this gives an empty string rather than the setting's fallback, and callers treat
// that as "not configured".
std::string settingOf(const engine::StringSetting& s) {
    engine::Engine* e = engine::Engine::current();
    return e ? e->settings().get(s) : std::string();
}

// A missing member or one of another kind leaves out untouched. find on a value that is not an
// object gives end, so a null or discarded document may be passed in as well.
template <class T>
void readMember(const nlohmann::json& j, const char* name, T& out) {
    auto it = j.find(name);
    if (it == j.end()) return;
    if constexpr (std::is_same_v<T, std::string>) {
        if (it->is_string()) out = it->template get<std::string>();
    } else {
        if (it->is_number_integer()) out = it->template get<T>();
    }
}
}  // namespace

WxModel WxModel::fromJson(const nlohmann::json& j) {
    WxModel m;
    if (!j.is_object()) return m;
    readMember(j, "errcode", m.errcode);
    readMember(j, "errmsg", m.errmsg);
    readMember(j, "access_token", m.access_token);
    readMember(j, "refresh_token", m.refresh_token);
    readMember(j, "openid", m.openid);
    readMember(j, "scope", m.scope);
    readMember(j, "unionid", m.unionid);
    readMember(j, "expires_in", m.expires_in);
    // Both conditions count: an answer without errcode keeps the default 0, so a missing token
    // must still mark it as failed.
    m.isSuccess = m.errcode == 0 && !m.access_token.empty();
    return m;
}

// checkUrl joins base and path with one slash, whether or not base ends in one. Escaping keeps a
// "&" or "=" inside a value from being read as another parameter.
std::string LoginManager::TokenUrl(const std::string& base, const std::string& appId, const std::string& secret,
                                   const std::string& code) {
    return netsupport::checkUrl(base, "sns/oauth2/access_token") + "?appid=" + protocol::urlEscape(appId) +
           "&secret=" + protocol::urlEscape(secret) + "&code=" + protocol::urlEscape(code) +
           "&grant_type=authorization_code";
}

void LoginManager::getToken(const std::string& code) {
    LogUtil::Log(kLoginManagerTag, "getToken");  // the code itself stays out of the log
    const std::string base = settingOf(setting::WxApiUrl);
    if (base.empty()) {
        engine::Log::warn(kLoginManagerTag, "no WeChat API address (wx.apiUrl); the login stops");
        return;
    }
    const SysConfig& row = Row();
    engine::HttpRequest req;
    req.url = TokenUrl(base, row.wxAPPID, row.wxAPPSecret, code);
    // The answer is handled in three stages: the exchange is read, the account is bound, and the
    // withdrawal state is moved to that account before anything is announced.
    host_.send(std::move(req), [](engine::HttpResponse r) {
        nlohmann::json j;
        // Stays null for any other status and becomes a discarded value for bad JSON; neither is
        // an object, so the test below catches both.
        if (r.status == 200) j = nlohmann::json::parse(r.body, nullptr, false);
        WxModel model = WxModel::fromJson(j);
        LogUtil::Log(kLoginManagerTag, "getUrl>>>>" + model.errmsg);
        if (r.status != 200 || !j.is_object()) {
            engine::Log::warn(kLoginManagerTag, "token exchange failed (status " + std::to_string(r.status) + ")");
            return;
        }
        // model ends with this callback, so the token is copied into the bind's callback, where
        // loadProfile may still need it.
        CommHttpManager::Instance().bind(
            model.access_token, model.openid, [token = model.access_token](bool ok, std::optional<CommLoginResponse> record) {
                // A refused bind, or one without a record, leaves openId, userId and the
                // withdrawal record as they were.
                if (!ok || !record) return;
                WithDrawManager& wd = WithDrawManager::Instance();
                wd.openId = record->openid;
                // The withdrawal calls name the user; after a bind that is the bound account,
                // whose own withdrawal record replaces this device's (saving the old one under
                // the new id would overwrite it).
                const std::string bound = std::to_string(record->ID);
                // Must be worked out before userId is overwritten. With userId "7" and a bound ID
                // of 9 it is true; with an empty userId or "9" it is false, and the loaded
                // withdrawal record stays.
                const bool moved = !wd.userId.empty() && wd.userId != bound;
                wd.userId = bound;
                if (moved && WdData::Instance().info()) {
                    // The old record goes before the new one is requested, and userId already
                    // names the bound account at this point.
                    WdData::Instance().wdConfigInfoBean.reset();
                    // An open withdraw panel shows the bound account's tiers once they are here.
                    wd.getWdConfig([] { MsgDispatcher::SendMsg(&LoginManager::Instance(), msg::UpdateMoney, {}); });
                }
                // Held in a lambda because it runs either at once or after the profile request; it
                // captures nothing, so it can outlive the bind's callback.
                auto announce = [] {
                    // The bound account's balance replaces this device's on every screen.
                    MsgDispatcher::SendMsg(&LoginManager::Instance(), msg::EventRefreshMoney, {});
                    MsgDispatcher::SendMsg(&LoginManager::Instance(), msg::EventLogin, {});
                    DotManager::Instance().sendEvent("weixin_login", DottingType::Tga);
                };
                // Both name and picture must be there to skip the profile request; if just one is
                // missing, loadProfile fills the gap and then announces.
                if (!record->name.empty() && !record->avatar_url.empty()) return announce();
                LoginManager::Instance().loadProfile(token, record->openid, std::move(announce));
            });
    });
}

std::string LoginManager::ProfileUrl(const std::string& base, const std::string& accessToken, const std::string& openId) {
    return netsupport::checkUrl(base, "sns/userinfo") + "?access_token=" + protocol::urlEscape(accessToken) +
           "&openid=" + protocol::urlEscape(openId);
}

// then runs on each path, at once when address or token is empty and otherwise after the answer,
// whatever its status. Only a cancelled request drops it, and with it the login announcement. It
// must not be empty, as it is called without a check.
void LoginManager::loadProfile(const std::string& accessToken, const std::string& openId, std::function<void()> then) {
    const std::string base = settingOf(setting::WxApiUrl);
    if (base.empty() || accessToken.empty()) return then();
    engine::HttpRequest req;
    req.url = ProfileUrl(base, accessToken, openId);
    host_.send(std::move(req), [openId, then = std::move(then)](engine::HttpResponse r) {
        nlohmann::json j;
        if (r.status == 200) j = nlohmann::json::parse(r.body, nullptr, false);
        std::string name, avatar;
        // After a failed request j is null, so both strings stay empty and the stored record is
        // not touched.
        readMember(j, "nickname", name);
        readMember(j, "headimgurl", avatar);
        CommLoginResponse stored = CommHttpDataManager::Instance().getUserInfo();
        // A second bind may have answered meanwhile; its record is not this profile's.
        if (stored.openid == openId && (!name.empty() || !avatar.empty())) {
            // Only gaps are filled: a name the game server already delivered wins over the WeChat
            // nickname, and likewise for the picture.
            if (stored.name.empty()) stored.name = name;
            if (stored.avatar_url.empty()) stored.avatar_url = avatar;
            // Saved before then runs, so screens that react to the login message find the
            // completed record.
            CommHttpDataManager::Instance().saveUserInfo(stored);
            // The server keeps the name for the next start's login record.
            UpdateUserRequest more;
            more.name = stored.name;
            CommHttpManager::Instance().updateUserMore(more);
        } else if (r.status != 200) {
            engine::Log::warn(kLoginManagerTag, "WeChat profile not loaded (status " + std::to_string(r.status) + ")");
        }
        then();
    });
}

// The picture passes through download, decoding and texture creation, and the widget changes only
// after all three succeed.
void LoginManager::loadImage(const std::string& url, engine::ui::Image* head) {
    if (!head || url.empty()) return;
    engine::Engine* e = engine::Engine::current();
    if (!e) return;
    engine::HttpRequest req;
    req.url = url;
    // The widget may be gone when the picture arrives: hold its node weakly.
    engine::NodeRef target(&head->node());
    host_.send(std::move(req), [e, target](engine::HttpResponse r) {
        engine::Node* n = target.get();
        // The node can outlive its image component, so the component is looked up again when the
        // answer arrives instead of being kept as a pointer.
        engine::ui::Image* img = n ? n->getComponent<engine::ui::Image>() : nullptr;
        if (!img || r.status != 200) return;
        engine::Image picture;
        if (!engine::loadImageMemory(r.body.data(), r.body.size(), picture)) {
            engine::Log::warn(kLoginManagerTag, "avatar is not a picture; the default stays");
            return;
        }
        auto texture = e->backend().createTexture(picture);
        if (!texture) return;
        engine::Sprite sprite;
        sprite.texture = std::move(texture);
        img->setSprite(sprite);
    });
}

// Every outcome ends in finish, which reports the event, tells the caller and then sends the
// device id, in that order. It holds copies of location and did because it may run long after this
// call has returned.
void LoginManager::getDeviceInfo(const std::string& location, std::function<void(bool)> action) {
    const std::string did = AndroidSend::getUDD();
    auto finish = [location, did, action = std::move(action)](bool normal) {
        DotManager::Instance().sendEvent("device_check", DottingType::Tga,
                                         {{"location", location}, {"is_normal", normal}});
        if (action) action(normal);
        UpdateUserRequest more;
        more.did = did;
        CommHttpManager::Instance().updateUserMore(more);
    };
    const std::string base = settingOf(setting::DeviceCheckUrl);
    // Without an address or a device id there is nothing to ask, so the check counts as failed and
    // action runs before getDeviceInfo returns.
    if (base.empty() || did.empty()) {
        engine::Log::warn(kLoginManagerTag, base.empty() ? "no device check address (device.checkUrl)" : "no anti-fraud device id");
        return finish(false);
    }
    engine::HttpRequest req;
    req.url = netsupport::checkUrl(base, "wx/device/check") + "?did=" + protocol::urlEscape(did) +
              "&pkg=" + protocol::urlEscape(Row().packageName);
    host_.send(std::move(req), [finish](engine::HttpResponse r) {
        // Only a status 200 answer with a true boolean turns this on; {"normal": "true"} holds
        // text and stays false, so a doubtful answer never passes the device.
        bool normal = false;
        if (r.status == 200) {
            auto j = nlohmann::json::parse(r.body, nullptr, false);
            if (j.is_object())
                if (auto it = j.find("normal"); it != j.end() && it->is_boolean()) normal = it->get<bool>();
        }
        finish(normal);
    });
}
