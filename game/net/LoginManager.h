#pragma once
// WeChat binding and device identity: the host's authorization code is traded for an access
// token at the open platform, the token is bound to the game account, and "event_login" tells
// the withdraw screens. Also loads avatars into image widgets and runs the device check that
// guards withdrawals. The login needs no state of its own: the stored user record is the state.

#include <functional>
#include <optional>
#include <string>

#include "game/framework/msg/IMsgSender.h"
#include "game/framework/util/Singleton.h"
#include "game/net/HttpSupport.h"

namespace engine::ui {
class Image;
}

// Answer of the access-token exchange.
struct WxModel {
    int errcode = 0;
    std::string errmsg;
    std::string access_token;
    std::string refresh_token;
    std::string openid;
    std::string scope;
    std::string unionid;
    int expires_in = 0;
    bool isSuccess = false;

    // Missing or mistyped members keep their defaults.
    static WxModel fromJson(const nlohmann::json& j);
};

class LoginManager : public Singleton<LoginManager>, public IMsgSender {
public:
    // The host's answer after loginWx: the authorization code. A failed exchange stops quietly
    // (the player can press the button again); a WeChat error still sends the bind with the
    // empty values and the game server decides.
    void getToken(const std::string& code);
    // Shows the picture at url in head; on any error head keeps its picture.
    void loadImage(const std::string& url, engine::ui::Image* head);
    // The device check at a named place; action(normal) with false on any failure (may be
    // null). Afterwards the anti-fraud device id goes to the server with updateUserMore.
    void getDeviceInfo(const std::string& location, std::function<void(bool normal)> action);

    // The token-exchange URL for a code (secret and code escaped).
    static std::string TokenUrl(const std::string& base, const std::string& appId, const std::string& secret,
                                const std::string& code);
    // The open platform's profile of the token's owner (nickname, picture address).
    static std::string ProfileUrl(const std::string& base, const std::string& accessToken, const std::string& openId);

private:
    friend class Singleton<LoginManager>;
    LoginManager() = default;

    // A bind answers without the WeChat name and picture when the server holds none: they are
    // asked of the open platform with the bind's token and kept in the stored record before
    // `then` announces the login. Any failure only leaves them empty.
    void loadProfile(const std::string& accessToken, const std::string& openId, std::function<void()> then);

    netsupport::RequestHost host_;
};
