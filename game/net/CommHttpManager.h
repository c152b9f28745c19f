#pragma once
// Facade of the game-server API. For now only the user-data upload exists, and it is not sent:
// each call is logged and kept in a record that tests read. The server work completes it here.

#include <string>
#include <string_view>
#include <vector>

#include "game/framework/util/Singleton.h"

class CommHttpManager : public Singleton<CommHttpManager> {
public:
    struct UserDataCall {
        std::string key;
        std::string value;
    };

    // Stores `value` on the server under the user-data key `key`; the answer is ignored.
    void saveUserData(std::string_view key, std::string_view value);

    const std::vector<UserDataCall>& savedUserData() const { return saved_; }

private:
    friend class Singleton<CommHttpManager>;
    CommHttpManager() = default;

    std::vector<UserDataCall> saved_;
};
