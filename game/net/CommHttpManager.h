#pragma once
// Facade of the game-server API. For now only the user-data upload exists, and it is not sent:
// each call is logged and kept in a record that tests read. The server work completes it here.

#include <string>
#include <string_view>
#include <vector>

#include "game/framework/util/Singleton.h"
#include "game/net/UpdateUserRequest.h"

class CommHttpManager : public Singleton<CommHttpManager> {
public:
    struct UserDataCall {
        std::string key;
        std::string value;
    };

    // Stores `value` on the server under the user-data key `key`; the answer is ignored.
    void saveUserData(std::string_view key, std::string_view value);

    const std::vector<UserDataCall>& savedUserData() const { return saved_; }

    // ---- not sent yet either: logged and counted for tests ----
    // One more rewarded video on the server's daily counter.
    void addRvCount();
    // The user update with the stored attribution fields and the local video count.
    void updateUserInfo();
    // Sends the caller's update (user, app, version and device fields filled in here).
    void updateUserMore(UpdateUserRequest request);
    int rvCountCalls() const { return rvCountCalls_; }
    int updateUserInfoCalls() const { return updateUserInfoCalls_; }
    const std::vector<UpdateUserRequest>& updateUserMoreCalls() const { return updateUserMore_; }

private:
    friend class Singleton<CommHttpManager>;
    CommHttpManager() = default;

    std::vector<UserDataCall> saved_;
    int rvCountCalls_ = 0;
    int updateUserInfoCalls_ = 0;
    std::vector<UpdateUserRequest> updateUserMore_;
};
