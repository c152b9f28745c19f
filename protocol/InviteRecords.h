/*
 * Plain data carriers for the invitation calls and saved values: they hold members, check nothing
 * and compute nothing. Each struct has the same three parts beside its members: kName as a text
 * label, wireFields() as a table pairing wire names with member pointers, and a memberwise
 * equality. Generic code can walk the table to write or fill a record without naming its members.
 * Row structs stand before the structs that hold them in a vector, since the holder's equality
 * compares the rows. A new member joins the equality by itself but has to be added to wireFields()
 * by hand.
 */
#pragma once
// Invitations: masters, apprentices and the contributions apprentices earn for their masters;
// the records the client keeps in the server's user data and cache; and the earlier, simpler
// generation of the same calls, still answered.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "protocol/Decimal.h"
#include "protocol/Fields.h"

namespace protocol {

// Has the same members and wire names as DiscipleRequest further down, but the two are unrelated
// types with different kName labels, so one cannot be passed where the other is expected.
struct DiscipleModel {
    static constexpr std::string_view kName = "DiscipleModel";
    int user_id = 0;
    int app_id = 0;

    // The compiler checks the member pointer but not the text beside it: a misspelt name still
    // builds and simply names another wire member. Being static and constexpr, the table is
    // available without an object.
    static constexpr auto wireFields() {
        return std::tuple{field("user_id", &DiscipleModel::user_id), field("app_id", &DiscipleModel::app_id)};
    }
    // Compares the members themselves and not the table, so a member left out of wireFields()
    // still takes part: two records can look alike on the wire and yet be unequal here.
    bool operator==(const DiscipleModel&) const = default;
};

// res (answer): whether the player has withdrawn; 0 = no.
struct UesrIsWdTypeModel {
    static constexpr std::string_view kName = "UesrIsWdTypeModel";
    int user_id = 0;
    int app_id = 0;
    // Because 0 means no, a record whose res was never filled in reads as "has not withdrawn".
    int res = 0;

    static constexpr auto wireFields() {
        using R = UesrIsWdTypeModel;
        return std::tuple{field("user_id", &R::user_id), field("app_id", &R::app_id), field("res", &R::res)};
    }
    bool operator==(const UesrIsWdTypeModel&) const = default;
};

// Names one page of one user's data. Both paging members start at 0, a page size of zero included,
// and nothing here corrects them, so the sender has to set them.
struct ContributionModel {
    static constexpr std::string_view kName = "ContributionModel";
    int user_id = 0;
    int app_id = 0;
    int page = 0;
    int page_size = 0;

    static constexpr auto wireFields() {
        using R = ContributionModel;
        return std::tuple{field("user_id", &R::user_id), field("app_id", &R::app_id), field("page", &R::page),
                          field("page_size", &R::page_size)};
    }
    bool operator==(const ContributionModel&) const = default;
};

struct ContributionRankingModel {
    static constexpr std::string_view kName = "ContributionRankingModel";
    int user_id = 0;
    int app_id = 0;
    // Free text, empty by default; the type enforces no date format, so both ends have to agree on
    // it.
    std::string day;
    int page = 0;
    int page_size = 0;

    static constexpr auto wireFields() {
        using R = ContributionRankingModel;
        return std::tuple{field("user_id", &R::user_id), field("app_id", &R::app_id), field("day", &R::day),
                          field("page", &R::page), field("page_size", &R::page_size)};
    }
    bool operator==(const ContributionRankingModel&) const = default;
};

// A contribution report to a master; effect is the answer.
struct SetContributionData {
    static constexpr std::string_view kName = "SetContributionData";
    int user_id = 0;
    int app_id = 0;
    int master_id = 0;
    int contribution_val = 0;
    int status = 0;
    // 64 bits wide, unlike the int members around it; copying it into an int would lose values
    // above 2147483647. ContributionRequest::t has the same width.
    std::int64_t t = 0;
    int receive_award_num = 0;
    // Question and answer share this one struct, so wireFields() lists effect next to the request
    // members, and it is 0 until an answer fills it. The earlier generation keeps them apart:
    // ContributionRequest has no such member.
    int effect = 0;

    static constexpr auto wireFields() {
        using R = SetContributionData;
        return std::tuple{field("user_id", &R::user_id),
                          field("app_id", &R::app_id),
                          field("master_id", &R::master_id),
                          field("contribution_val", &R::contribution_val),
                          field("status", &R::status),
                          field("t", &R::t),
                          field("receive_award_num", &R::receive_award_num),
                          field("effect", &R::effect)};
    }
    bool operator==(const SetContributionData&) const = default;
};

// One row, not a list: the rows are gathered in DisipleData::list.
struct DisipleList {
    static constexpr std::string_view kName = "DisipleList";
    int uid = 0;
    std::string name;
    std::string avatar_url;
    int status = 0;
    // Several values per row here, although SetContributionData and ContributionRequest use the
    // same wire name for a single int. Code shared between them has to allow for both shapes.
    std::vector<int> contribution_val;
    // Carried as its own number and not computed from contribution_val. A row with {3, 4} and a
    // total of 0 can exist, and it is unequal to the same row with a total of 7, so whoever fills
    // the row sets both.
    int total_contribution_val = 0;

    static constexpr auto wireFields() {
        using R = DisipleList;
        return std::tuple{field("uid", &R::uid),       field("name", &R::name),
                          field("avatar_url", &R::avatar_url), field("status", &R::status),
                          field("contribution_val", &R::contribution_val),
                          field("total_contribution_val", &R::total_contribution_val)};
    }
    bool operator==(const DisipleList&) const = default;
};

// master_id: the player's own master; source_id: the master's master (0 = none).
struct DisipleData {
    static constexpr std::string_view kName = "DisipleData";
    std::vector<DisipleList> list;
    int disciple_contribution = 0;
    int master_id = 0;
    int source_id = 0;
    // Needs the 64 bits: a count of seconds outgrows a 32-bit int in January 2038.
    std::int64_t user_master_create_time = 0;  // Unix seconds

    static constexpr auto wireFields() {
        using R = DisipleData;
        return std::tuple{field("list", &R::list), field("disciple_contribution", &R::disciple_contribution),
                          field("master_id", &R::master_id), field("source_id", &R::source_id),
                          field("user_master_create_time", &R::user_master_create_time)};
    }
    bool operator==(const DisipleData&) const = default;
};

// One row of ContributionData::list, labelled by its day text. Nothing here stops two rows from
// having the same day or fixes the order of the rows.
struct ContributionList {
    static constexpr std::string_view kName = "ContributionList";
    std::string day;
    int new_disciple_count = 0;
    int contribution = 0;
    int disciple_contribution = 0;

    static constexpr auto wireFields() {
        using R = ContributionList;
        return std::tuple{field("day", &R::day), field("new_disciple_count", &R::new_disciple_count),
                          field("contribution", &R::contribution),
                          field("disciple_contribution", &R::disciple_contribution)};
    }
    bool operator==(const ContributionList&) const = default;
};

// The rows in list and the numbers around them are independent members: adding or dropping a row
// changes none of the counts or totals. Code that edits list has to bring them up to date itself.
struct ContributionData {
    static constexpr std::string_view kName = "ContributionData";
    int count = 0;
    int disciple_count = 0;
    int contribution_total = 0;
    int disciple_contribution_total = 0;
    std::vector<ContributionList> list;
    int total = 0;

    static constexpr auto wireFields() {
        using R = ContributionData;
        return std::tuple{field("count", &R::count),
                          field("disciple_count", &R::disciple_count),
                          field("contribution_total", &R::contribution_total),
                          field("disciple_contribution_total", &R::disciple_contribution_total),
                          field("list", &R::list),
                          field("total", &R::total)};
    }
    bool operator==(const ContributionData&) const = default;
};

// One row of ContributionRankingList. It has no member for a rank, so a row's place is known only
// from its position in the list.
struct ContributionRangingData {
    static constexpr std::string_view kName = "ContributionRangingData";
    int uid = 0;
    std::string name;
    int contribution = 0;
    int state = 0;

    static constexpr auto wireFields() {
        using R = ContributionRangingData;
        return std::tuple{field("uid", &R::uid), field("name", &R::name), field("contribution", &R::contribution),
                          field("state", &R::state)};
    }
    bool operator==(const ContributionRangingData&) const = default;
};

struct ContributionRankingList {
    static constexpr std::string_view kName = "ContributionRankingList";
    // Order counts in the equality too: the same rows in another order make an unequal record.
    std::vector<ContributionRangingData> list;
    // Separate from list.size(), and free to differ from it.
    int total = 0;

    static constexpr auto wireFields() {
        return std::tuple{field("list", &ContributionRankingList::list), field("total", &ContributionRankingList::total)};
    }
    bool operator==(const ContributionRankingList&) const = default;
};

// Kept in the server's user data under "lookrvcount".
struct LookRvCount {
    static constexpr std::string_view kName = "LookRvCount";
    int Rvcount = 0;     // videos this player watched as an apprentice
    int rvSonCount = 0;  // videos credited to the master's master

    // The two names differ in the case of their first letter, and JSON member names are
    // case-sensitive. Data already saved uses these spellings, so tidying one up would leave the
    // old count unread and the member at its default of 0.
    static constexpr auto wireFields() {
        return std::tuple{field("Rvcount", &LookRvCount::Rvcount), field("rvSonCount", &LookRvCount::rvSonCount)};
    }
    bool operator==(const LookRvCount&) const = default;
};

// Under "newapprentice1000": 1 once the one-time contribution has been sent.
struct NewapprenticeClass {
    static constexpr std::string_view kName = "NewapprenticeClass";
    // Starts at 0, so a player with no saved record counts as one whose contribution has not been
    // sent yet.
    int Newapprentice = 0;

    static constexpr auto wireFields() { return std::tuple{field("Newapprentice", &NewapprenticeClass::Newapprentice)}; }
    bool operator==(const NewapprenticeClass&) const = default;
};

// Under the cache key "everydaylook": apprentice videos counted today.
struct EveryDayRedClass {
    static constexpr std::string_view kName = "EveryDayRedClass";
    // The record holds no date and cannot tell by itself that a day has ended; the reset has to
    // come from whoever keeps or reads the cache entry.
    int number = 0;

    static constexpr auto wireFields() { return std::tuple{field("number", &EveryDayRedClass::number)}; }
    bool operator==(const EveryDayRedClass&) const = default;
};

// Under the cache key "withdrawisoknumber" (a list): times each invitation amount was taken.
struct ShareWithdraw {
    static constexpr std::string_view kName = "ShareWithdraw";
    // Tells the entries of the list apart, so it is a Decimal and not a double, in which 0.1 + 0.2
    // does not equal 0.3 and a lookup by amount could miss. Nothing here stops the same amount
    // from appearing twice.
    Decimal money;
    int number = 0;

    static constexpr auto wireFields() { return std::tuple{field("money", &ShareWithdraw::money), field("number", &ShareWithdraw::number)}; }
    bool operator==(const ShareWithdraw&) const = default;
};

// Same members and wire names as ShareWithdraw, so the JSON of one cannot be told from the JSON of
// the other by its content. Which of them is meant has to be known from where the text was stored.
struct ShareTaskWd {
    static constexpr std::string_view kName = "ShareTaskWd";
    Decimal money;
    int number = 0;

    static constexpr auto wireFields() { return std::tuple{field("money", &ShareTaskWd::money), field("number", &ShareTaskWd::number)}; }
    bool operator==(const ShareTaskWd&) const = default;
};

// Stored locally as a list under "lasttimecoin": each apprentice's contribution when the share
// panel was last closed.
struct LastTimeData {
    static constexpr std::string_view kName = "LastTimeData";
    // Plain ints with no range check: a stored list can hold an index that matches nothing in the
    // current data, or the same index twice.
    int index = 0;
    int value = 0;

    static constexpr auto wireFields() { return std::tuple{field("index", &LastTimeData::index), field("value", &LastTimeData::value)}; }
    bool operator==(const LastTimeData&) const = default;
};

// The custom data of an install made through an invitation link; userId is the inviter.
struct InstallModel {
    static constexpr std::string_view kName = "InstallModel";
    // Text, while the user ids elsewhere in these records are ints, so it has to be parsed before
    // it can become a BindRequest::master_id. It is empty when no inviter was given, and the
    // parser has to cope with that and with text that is no number.
    std::string userId;

    static constexpr auto wireFields() { return std::tuple{field("userId", &InstallModel::userId)}; }
    bool operator==(const InstallModel&) const = default;
};

// The earlier generation.

struct BindRequest {
    static constexpr std::string_view kName = "BindRequest";
    int user_id = 0;
    int app_id = 0;
    // Has to be set before sending: the default of 0 names no master.
    int master_id = 0;

    static constexpr auto wireFields() {
        using R = BindRequest;
        return std::tuple{field("user_id", &R::user_id), field("app_id", &R::app_id), field("master_id", &R::master_id)};
    }
    bool operator==(const BindRequest&) const = default;
};

// The earlier counterpart of DiscipleModel, with the same two members. A change to one does not
// reach the other.
struct DiscipleRequest {
    static constexpr std::string_view kName = "DiscipleRequest";
    int user_id = 0;
    int app_id = 0;

    static constexpr auto wireFields() {
        return std::tuple{field("user_id", &DiscipleRequest::user_id), field("app_id", &DiscipleRequest::app_id)};
    }
    bool operator==(const DiscipleRequest&) const = default;
};

// Carries the members of SetContributionData except effect, with master_id placed after t. The
// answer comes back separately, as the EffectData of LegacyRecords.h.
struct ContributionRequest {
    static constexpr std::string_view kName = "ContributionRequest";
    int user_id = 0;
    int app_id = 0;
    int contribution_val = 0;
    int status = 0;
    std::int64_t t = 0;
    int master_id = 0;
    int receive_award_num = 0;

    static constexpr auto wireFields() {
        using R = ContributionRequest;
        return std::tuple{field("user_id", &R::user_id),     field("app_id", &R::app_id),
                          field("contribution_val", &R::contribution_val), field("status", &R::status),
                          field("t", &R::t),                 field("master_id", &R::master_id),
                          field("receive_award_num", &R::receive_award_num)};
    }
    bool operator==(const ContributionRequest&) const = default;
};

// A row like DisipleList but without total_contribution_val, so a reader who wants the total has
// to add up contribution_val: {3, 4} gives 7.
struct DiscipleResponse {
    static constexpr std::string_view kName = "DiscipleResponse";
    int uid = 0;
    std::string name;
    std::string avatar_url;
    int status = 0;
    std::vector<int> contribution_val;

    static constexpr auto wireFields() {
        using R = DiscipleResponse;
        return std::tuple{field("uid", &R::uid), field("name", &R::name), field("avatar_url", &R::avatar_url),
                          field("status", &R::status), field("contribution_val", &R::contribution_val)};
    }
    bool operator==(const DiscipleResponse&) const = default;
};

// Holds its rows by value, so copying the answer copies the rows, with their names and value
// lists. Unlike DisipleData it has receive_award_num but no master_id or source_id.
struct DiscipleResponseContent {
    static constexpr std::string_view kName = "DiscipleResponseContent";
    std::vector<DiscipleResponse> list;
    int receive_award_num = 0;

    static constexpr auto wireFields() {
        return std::tuple{field("list", &DiscipleResponseContent::list),
                          field("receive_award_num", &DiscipleResponseContent::receive_award_num)};
    }
    bool operator==(const DiscipleResponseContent&) const = default;
};

// One row of LocalData::list. Its wire name is "userId", not the "user_id" of the request records,
// so the two kinds of JSON are not interchangeable.
struct LocalDataInfo {
    static constexpr std::string_view kName = "LocalDataInfo";
    int userId = 0;
    int coin = 0;

    static constexpr auto wireFields() { return std::tuple{field("userId", &LocalDataInfo::userId), field("coin", &LocalDataInfo::coin)}; }
    bool operator==(const LocalDataInfo&) const = default;
};

// Stored locally under one key per calendar day ("yyyy/MM/dd").
struct LocalData {
    static constexpr std::string_view kName = "LocalData";
    // The day is found only in the storage key, not in the record, so code that passes a LocalData
    // on has to pass the day along with it. Nothing here prevents two rows for the same userId.
    std::vector<LocalDataInfo> list;
    // Kept beside the rows and not derived from their coin values.
    int deleteCoin = 0;

    static constexpr auto wireFields() {
        return std::tuple{field("list", &LocalData::list), field("deleteCoin", &LocalData::deleteCoin)};
    }
    bool operator==(const LocalData&) const = default;
};

}  // namespace protocol
