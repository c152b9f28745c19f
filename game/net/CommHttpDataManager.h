#pragma once
// Keeps the server answers the game reads often in the local store: the last login response
// ("key_comm_http_user_info"), the server configuration ("key_comm_config") and the install
// source ("key_comm_organic"). Each getter parses the stored text again.
// updateInfo, the update notice, is kept for this run only.

#include <optional>
#include <string>
#include <string_view>

#include "game/framework/util/Singleton.h"
#include "game/net/CommConfigBean.h"
#include "game/net/CommLoginResponse.h"
#include "game/net/CommUpdate.h"

class CommHttpDataManager : public Singleton<CommHttpDataManager> {
public:
    static constexpr const char* kUserInfo = "key_comm_http_user_info";
    static constexpr const char* kConfig = "key_comm_config";
    static constexpr const char* kOrganic = "key_comm_organic";

    // The stored configuration, else the one shipped with the game.
    CommConfigBean getCommConfig();
    void saveCommConfig(const CommConfigBean& bean);
    // The stored login response, else a fresh one (ID 0, is_black 1).
    CommLoginResponse getUserInfo();
    // Stores the record, then the first-login bookkeeping (DataManager::setCreateTime): the
    // install time, "Reg" and the once-only user properties happen on the first login only.
    void saveUserInfo(const CommLoginResponse& response);
    bool isBlackUser() { return getUserInfo().is_black == 2; }
    std::string getOrganic();  // "None" until set
    void saveOrganic(std::string_view ogr);

    std::optional<CommUpdate> updateInfo;

private:
    friend class Singleton<CommHttpDataManager>;
    CommHttpDataManager() = default;
};
