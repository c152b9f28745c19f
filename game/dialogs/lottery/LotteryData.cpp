/*
 * Stores the lottery record as JSON text and reads it back leniently. WriteLotteryData() and
 * docJson() write the keys that ReadLotteryData() and readDoc() look up, so a key must change on
 * both sides at once. Reading starts from a default record and replaces a member only when the
 * stored value passes its checks; Reader does this for single members and readDoc() for whole
 * draws. They all append to the same problems list, with the member's path in front.
 */
#include "game/dialogs/lottery/LotteryData.h"

#include <nlohmann/json.hpp>

#include "engine/crypto/Base64.h"

using nlohmann::json;

// Gives an empty string when the stored name is not valid Base64.
std::string RewardDoc::NameStr() const {
    engine::CryptoResult r = engine::Base64::decode(name);
    if (!r) return "";
    return std::string(r.data.begin(), r.data.end());
}

std::string RewardDoc::EncodeName(const std::string& utf8) { return engine::Base64::encode(std::string_view(utf8)); }

namespace {

// The name is written as held, still in Base64; decoding happens only in NameStr().
json docJson(const RewardDoc& d) {
    return {{"rewardType", d.rewardType}, {"rewardNum", d.rewardNum}, {"date", d.date},   {"hour", d.hour},
            {"bout", d.bout},             {"minute", d.minute},       {"isCount", d.isCount}, {"name", d.name},
            {"icon", d.icon}};
}

// Reads one member when it has the member's type; otherwise notes the problem and keeps `out`.
class Reader {
public:
    // Keeps references to the object and the problems list, so both must outlive the reader.
    Reader(const json& obj, std::string where, std::vector<std::string>& problems)
        : obj_(obj), where_(std::move(where)), problems_(problems) {}

    void get(const char* key, int& out) {
        if (const json* v = find(key)) {
            // A number like 5.0 is a float to the parser and counts as the wrong type, and
            // 3000000000 is reported because it does not fit an int.
            if (v->is_number_integer() && *v >= INT32_MIN && *v <= INT32_MAX) out = v->get<int>();
            else wrong(key);
        }
    }
    void get(const char* key, bool& out) {
        if (const json* v = find(key)) {
            if (v->is_boolean()) out = v->get<bool>();
            else wrong(key);
        }
    }
    void get(const char* key, std::string& out) {
        if (const json* v = find(key)) {
            if (v->is_string()) out = v->get<std::string>();
            else wrong(key);
        }
    }
    void get(const char* key, std::vector<std::string>& out) {
        const json* v = find(key);
        if (!v) return;
        if (!v->is_array()) return wrong(key);
        // Collected aside first, so a single element that is not a string rejects the whole list
        // and leaves out as it was.
        std::vector<std::string> list;
        for (const json& e : *v) {
            if (!e.is_string()) return wrong(key);
            list.push_back(e.get<std::string>());
        }
        out = std::move(list);
    }
    // A missing member and a null one are treated alike: the default stays and no problem is
    // noted. This is how the null written for an absent bigReward reads back as none.
    const json* find(const char* key) const {
        auto it = obj_.find(key);
        return it == obj_.end() || it->is_null() ? nullptr : &*it;
    }
    // For the key "hour" in the fourth draw this gives "rewardDoc.rewards[3].hour has the wrong
    // type".
    void wrong(const std::string& key) { problems_.push_back(where_ + key + " has the wrong type"); }

private:
    const json& obj_;
    std::string where_;
    std::vector<std::string>& problems_;
};

// Drops a draw only for what it cannot do without: being an object, a known rewardType, and a
// valid hour and bout. A member of the wrong type is noted but keeps its default, and the checks
// below then run on that default; an hour stored as text becomes 0 and the draw is kept.
std::optional<RewardDoc> readDoc(const json& j, const std::string& where, std::vector<std::string>& problems) {
    if (!j.is_object()) {
        problems.push_back(where + " is not an object");
        return std::nullopt;
    }
    RewardDoc d;
    Reader r(j, where + ".", problems);
    r.get("rewardType", d.rewardType);
    r.get("rewardNum", d.rewardNum);
    r.get("date", d.date);
    r.get("hour", d.hour);
    r.get("bout", d.bout);
    r.get("minute", d.minute);
    r.get("isCount", d.isCount);
    r.get("name", d.name);
    r.get("icon", d.icon);
    // RewardDoc::type() casts this number to LotteryType unchecked, so values outside 0 to 2 must
    // be stopped here.
    if (d.rewardType < 0 || d.rewardType > 2) {
        problems.push_back(where + " has the unknown rewardType " + std::to_string(d.rewardType));
        return std::nullopt;
    }
    // A draw outside the day's slots would never be shown in order; it is dropped too.
    if (d.hour < 0 || d.hour > 23 || (d.bout != 1 && d.bout != 2)) {
        problems.push_back(where + " has no valid hour and bout");
        return std::nullopt;
    }
    return d;
}

}  // namespace

std::string WriteLotteryData(const LotteryData& data) {
    const RewardDocList& l = data.rewardDoc;
    // Made an array from the start, so that a record without draws is written as [] and not as
    // null.
    json rewards = json::array();
    for (const RewardDoc& d : l.rewards) rewards.push_back(docJson(d));
    json doc = {{"rewards", rewards},
                {"bigReward", l.bigReward ? docJson(*l.bigReward) : json(nullptr)},
                {"totalNum", l.totalNum},
                {"count2", l.count2},
                {"count5", l.count5},
                {"isAdd", l.isAdd},
                {"names", l.names},
                {"icons", l.icons},
                {"updateCount", l.updateCount}};
    json j = {{"today_usage_num", data.today_usage_num},
              {"total_usage_num", data.total_usage_num},
              {"first_Login_game", data.first_Login_game},
              {"date", data.date},
              {"rewardDoc", doc}};
    // The strings in the record must be valid UTF-8, because dump() throws on other bytes.
    return j.dump();
}

LotteryData ReadLotteryData(const std::string& text, std::vector<std::string>& problems) {
    LotteryData data;
    // With exceptions switched off by the last argument, bad text gives a discarded value, which
    // the next check catches.
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        problems.push_back(j.is_discarded() ? "the record is not JSON" : "the record is not a JSON object");
        return data;
    }
    Reader r(j, "", problems);
    r.get("today_usage_num", data.today_usage_num);
    r.get("total_usage_num", data.total_usage_num);
    r.get("first_Login_game", data.first_Login_game);
    r.get("date", data.date);
    const json* docs = r.find("rewardDoc");
    // The members read so far are kept, and the list keeps its defaults, including the totalNum of
    // 200000000.
    if (!docs) return data;
    if (!docs->is_object()) {
        r.wrong("rewardDoc");
        return data;
    }
    RewardDocList& l = data.rewardDoc;
    Reader rd(*docs, "rewardDoc.", problems);
    rd.get("totalNum", l.totalNum);
    rd.get("count2", l.count2);
    rd.get("count5", l.count5);
    rd.get("isAdd", l.isAdd);
    rd.get("names", l.names);
    rd.get("icons", l.icons);
    rd.get("updateCount", l.updateCount);
    // An unusable bigReward ends up empty, and reading goes on with the draws.
    if (const json* big = rd.find("bigReward")) l.bigReward = readDoc(*big, "rewardDoc.bigReward", problems);
    if (const json* list = rd.find("rewards")) {
        if (!list->is_array()) {
            rd.wrong("rewards");
        } else {
            // Kept draws stay in stored order and close up over dropped ones: if the second of
            // three is bad, two remain and the problem names rewards[1], its place in the stored
            // list.
            for (std::size_t i = 0; i < list->size(); ++i)
                if (auto d = readDoc((*list)[i], "rewardDoc.rewards[" + std::to_string(i) + "]", problems))
                    l.rewards.push_back(std::move(*d));
        }
    }
    return data;
}
