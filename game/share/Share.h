#pragma once
// Binding a new player to the inviter named by install attribution, and the earlier generation
// of the invitation calls that does it (ShareManager, ShareDataManager's keys).
//
// The install-attribution SDK is an interface; the stand-in asks our server, which matches the
// install to a recent landing-page visit from the same address (see server/service/Invites.h).

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/scene/Component.h"
#include "game/framework/msg/IMsgSender.h"
#include "protocol/InviteRecords.h"

class InstallAttribution {
public:
    using Done = std::function<void(const std::string& channel, const std::string& customData)>;
    virtual ~InstallAttribution() = default;
    // Calls done once, on the main thread: with the install's data, or ("", "") when none came
    // within timeoutSeconds.
    virtual void requestInstallData(double timeoutSeconds, Done done) = 0;

    static void set(std::shared_ptr<InstallAttribution> sdk);
    // The one in force; the server stand-in unless another was set.
    static InstallAttribution& current();
};

// Asks "<server>/attribution/install".
class ServerInstallAttribution final : public InstallAttribution {
public:
    void requestInstallData(double timeoutSeconds, Done done) override;
};

class ShareDataManager {
public:
    static constexpr const char* kUserId = "key_user_id";
    static constexpr const char* kAppId = "key_app_id";
    static constexpr const char* kMasterId = "key_master_id";
    static int getMasterId();
    static void setMasterId(int id);
    static std::string getUserId();
    static void setUserId(const std::string& id);
    static std::string getAppId();
    static void setAppId(const std::string& id);
};

// The earlier calls, through the legacy share client (ShareHttpClient: wrapper code 0 succeeds).
class ShareHttpManager {
public:
    static void getDiscipleList(std::function<void(std::optional<protocol::DiscipleResponseContent>, bool)> action);
    // contributionVal as decimal text; status -1 sends 0. action(true) when the server booked it.
    static void setContribution(const std::string& contributionVal, int status, int receiveAwardNum,
                                std::function<void(bool)> action);
    // The prize-pool report: apprentice userId used by master masterId (status 3, nothing booked).
    static void setContribution(int userId, int masterId, std::function<void(bool)> action);
};

class ShareManager {
public:
    static inline std::string applicationId;
    static inline std::string url;
    static inline bool isLog = false;
    // Keeps the ids and, while no master is stored, asks the install attribution.
    static void init(const std::string& appId, const std::string& userId, const std::string& baseUrl,
                     const std::string& appPackage, bool log);
    // Binds this player to `masterId` (decimal text); callBack(true) when the server bound it.
    static void bindMaster(const std::string& masterId, std::function<void(bool)> callBack);
    // With a master and not yet active: reports the activation and stores it.
    static void activation(std::function<void(bool)> action);
    // With a master and active: reports a contribution.
    static void addContribute(const std::string& value, std::function<void(bool)> action);
    static void setReceiveNum();
};

class Share : public engine::Component, public IMsgSender {
public:
    static constexpr double kInstallTimeout = 10;
    std::string_view typeName() const override { return "Share"; }
    // Asks the install data; getInstallFinish follows.
    static void init();
    static void getInstallFinish(const std::string& channel, const std::string& customData);
    // A second entry for the host's WeChat authorization code: trades it for an access token
    // and announces the answer as "msg_login_code" (a WxModel, isSuccess = the request's
    // success). A failed request still announces, with an empty answer, so a listener is
    // never left waiting; a body that cannot be read announces nothing.
    void getToken(const std::string& code);
};

// After each successful login: the invitation start-up sequence, and for a player without a
// master the install attribution. isRegister: the login made the account.
void OnShareLogin(int isRegister);
