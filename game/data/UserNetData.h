#pragma once
// Holder of the play record (UserNetInfo) under "key_user_net_info".
//
// getUserNetInfo() hands out a fresh copy parsed from the store each time; before anything has
// been stored it hands out the cached record (a new one with isNewUser and needAsync set, not
// stored until saved). saveUserInfo() uploads the record as "user_info" when its needAsync is
// set and the game is online, then stores it with needAsync set, so that a record received from
// the server (saved with needAsync false) is kept locally without being sent back.

#include <optional>

#include "game/data/UserNetInfo.h"
#include "game/framework/util/Singleton.h"

class UserNetData : public Singleton<UserNetData> {
public:
    static constexpr const char* kKey = "key_user_net_info";
    static constexpr const char* kServerKey = "user_info";

    UserNetInfo getUserNetInfo();
    void saveUserInfo(UserNetInfo info);
    // One more rewarded video credited since the last withdrawal.
    void addAdCount();

private:
    friend class Singleton<UserNetData>;
    UserNetData() = default;

    std::optional<UserNetInfo> cached_;
};
