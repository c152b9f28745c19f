#pragma once
// The invitation calls of the current interface over the ShareHttp transport (game/net): the
// start-up sequence, the apprentices with their avatars, the withdrawal flag, the contribution
// record, a day's ranking and the contribution reports. Answers land in NewShareDataManger.

#include <functional>
#include <optional>
#include <string>

#include "protocol/InviteRecords.h"
#include "protocol/Wire.h"

class ShareApi {
public:
    static constexpr std::string_view DISCIPLELIST = protocol::wire::kDiscipleList;
    static constexpr std::string_view SETCONTRIBUTION = protocol::wire::kSetContribution;
    static constexpr std::string_view ISUSERWITHDRAW = protocol::wire::kIsUserWithdraw;
    static constexpr std::string_view GETCONTRIBUTION = protocol::wire::kGetContribution;
    static constexpr std::string_view GETCONTRIBUTIONRANGING = protocol::wire::kContributionRanking;
    // One page holds a day's whole ranking as the sheet shows it (a page of one would show only
    // the first contributor).
    static constexpr int kRankingPageSize = 50;

    using RankingAction = std::function<void(bool, std::optional<protocol::ContributionRankingList>)>;

    // The start-up sequence; run after each successful login.
    static void Init();
    static void GetDisciple(std::function<void()> action);
    static void GetSonWd(std::function<void()> action);
    // `done` (ours) runs after a successful answer was stored.
    static void GetContribution(std::function<void()> done = nullptr);
    static void GetRanking(const std::string& dayvalue, RankingAction action);
    static void SetContribution(int value, int mastuserid);
    static void GetWxHeadSonImg(const std::string& url, const std::string& name, std::function<void()> action);
    static void LoadWxImg(const std::string& url, const std::string& name);

    static int GetUserid();
    static int GetAppid();
    static std::string GetKEy();
    // Seconds since 1970-01-01 08:00 on the local clock.
    static std::int64_t ReportTime();
};
