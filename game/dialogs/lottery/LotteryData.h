#pragma once
// The lottery's stored record ("LotteryData" in the server's user data) and its feed of draws.
// The reader keeps what it can: a member of the wrong type keeps its default and a draw of an
// unknown kind is dropped, each named in `problems`, so a damaged record never stops the game.

#include <optional>
#include <string>
#include <vector>

// Share of the pool a draw pays.
enum class LotteryType : int { percentage2 = 0, percentage5 = 1, percentage15 = 2 };

struct RewardDoc {
    int rewardType = 0;  // LotteryType
    int rewardNum = 0;   // coupons; 0 until computed
    std::string date;    // "yyyy-MM-dd"
    int hour = 0;
    int bout = 1;
    int minute = 0;
    bool isCount = false;
    std::string name;  // Base64 of the UTF-8 name
    std::string icon;  // "1".."72"

    LotteryType type() const { return static_cast<LotteryType>(rewardType); }
    std::string NameStr() const;
    static std::string EncodeName(const std::string& utf8);
};

struct RewardDocList {
    std::vector<RewardDoc> rewards;
    std::optional<RewardDoc> bigReward;
    int totalNum = 200000000;
    int count2 = 0;
    int count5 = 0;
    bool isAdd = true;
    std::vector<std::string> names;
    std::vector<std::string> icons;
    int updateCount = 0;
};

struct LotteryData {
    int today_usage_num = 0;
    int total_usage_num = 0;
    bool first_Login_game = false;
    std::string date;
    RewardDocList rewardDoc;
};

std::string WriteLotteryData(const LotteryData& data);
// A fresh record when the text is not a JSON object; problems name every value not kept.
LotteryData ReadLotteryData(const std::string& text, std::vector<std::string>& problems);
