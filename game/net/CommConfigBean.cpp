#include "game/net/CommConfigBean.h"

#include <mutex>

#include "engine/loop/Engine.h"
#include "engine/res/Resources.h"
#include "protocol/JsonFields.h"
#include "game/framework/util/DebugUtil.h"

namespace {
constexpr std::string_view kRecord = "CommConfigBean";

template <class T>
nlohmann::ordered_json listOrNull(const std::optional<std::vector<T>>& list, auto&& one) {
    if (!list) return nullptr;
    nlohmann::ordered_json arr = nlohmann::ordered_json::array();
    for (const T& v : *list) arr.push_back(one(v));
    return arr;
}

// A list member: absent or null keeps std::nullopt; entries that are not objects are skipped.
template <class T>
void readList(const nlohmann::json& obj, const char* name, std::optional<std::vector<T>>& out, auto&& one) {
    const auto* list = jsonfields::array(obj, kRecord, name);
    if (!list) return;
    out.emplace();
    for (const auto& entry : *list) {
        if (!entry.is_object()) continue;
        out->push_back(one(entry));
    }
}

void readInts(const nlohmann::json& obj, const char* name, std::optional<std::vector<int>>& out) {
    if (!jsonfields::array(obj, kRecord, name)) return;
    out.emplace();
    jsonfields::read(obj, kRecord, name, *out);
}

nlohmann::ordered_json pair(const char* a, int va, const char* b, int vb) { return {{a, va}, {b, vb}}; }
}  // namespace

nlohmann::ordered_json CommConfigBean::toJson() const {
    nlohmann::ordered_json j;
    j["tip_rv_number"] = tip_rv_number;
    j["red_close_show_inter_number"] = red_close_show_inter_number;
    j["ad_show"] = ad_show;
    j["ad_rv_two"] = ad_rv_two;
    j["shop_config"] = shop_config ? nlohmann::ordered_json(*shop_config) : nlohmann::ordered_json(nullptr);
    j["tixian_rv_show"] = tixian_rv_show;
    j["float_rv"] = float_rv;
    j["tixian_dialog"] = tixian_dialog;
    j["value_rv"] = value_rv ? nlohmann::ordered_json(*value_rv) : nlohmann::ordered_json(nullptr);
    j["red_dialog_show"] = red_dialog_show;
    j["complete_inter_show"] = complete_inter_show;
    j["game_inter_show"] = game_inter_show;
    j["pass_rv_show"] = pass_rv_show;
    j["level_pass_inter_show"] = level_pass_inter_show;
    j["qiandao_inter_show"] = qiandao_inter_show;
    j["red_inter_show"] = red_inter_show;
    j["channels"] = listOrNull(channels, [](const ChannelInfo& c) {
        return nlohmann::ordered_json{{"channel", c.channel}, {"version", c.version}};
    });
    j["game_inter_show_num"] = game_inter_show_num;
    j["user_type"] = user_type;
    j["rv_amount_limit"] = rv_amount_limit;
    j["rv_time_limit"] = rv_time_limit;
    j["share_actEntry_show"] = share_actEntry_show;
    j["share_advertise_show"] = share_advertise_show;
    j["lcukLottery_show"] = lcukLottery_show;
    j["lcukLottery_maxNum"] = lcukLottery_maxNum;
    j["share_noCoin_sonVideoTime"] = listOrNull(share_noCoin_sonVideoTime, [](const SonNoAddCoin& s) {
        return pair("share_son_buildDayFloor", s.share_son_buildDayFloor, "share_son_coinTime", s.share_son_coinTime);
    });
    j["share_witharaw_class"] = listOrNull(share_witharaw_class, [](const MasterAndApprentice& m) {
        nlohmann::ordered_json e;
        e["share_withdraw_cost"] = m.share_withdraw_cost;
        e["share_withdraw_cash"] = jsonfields::number(m.share_withdraw_cash);
        e["share_withdraw_limitDaily"] = m.share_withdraw_limitDaily;
        return e;
    });
    auto son = [](const ShareBySonCoin& s) {
        return pair("share_sonVidio_timeFloor", s.share_sonVidio_timeFloor, "share_bySon_coinOnce", s.share_bySon_coinOnce);
    };
    j["share_bySon_coin"] = listOrNull(share_bySon_coin, son);
    j["share_byGrandSon_coin"] = listOrNull(share_byGrandSon_coin, son);
    j["activation_level"] = activation_level;
    j["af_minute"] = af_minute;
    return j;
}

CommConfigBean CommConfigBean::fromJson(const nlohmann::json& obj) {
    using jsonfields::read;
    constexpr std::string_view r = kRecord;
    CommConfigBean b;
    read(obj, r, "tip_rv_number", b.tip_rv_number);
    read(obj, r, "red_close_show_inter_number", b.red_close_show_inter_number);
    read(obj, r, "ad_show", b.ad_show);
    read(obj, r, "ad_rv_two", b.ad_rv_two);
    readInts(obj, "shop_config", b.shop_config);
    read(obj, r, "tixian_rv_show", b.tixian_rv_show);
    read(obj, r, "float_rv", b.float_rv);
    read(obj, r, "tixian_dialog", b.tixian_dialog);
    readInts(obj, "value_rv", b.value_rv);
    read(obj, r, "red_dialog_show", b.red_dialog_show);
    read(obj, r, "complete_inter_show", b.complete_inter_show);
    read(obj, r, "game_inter_show", b.game_inter_show);
    read(obj, r, "pass_rv_show", b.pass_rv_show);
    read(obj, r, "level_pass_inter_show", b.level_pass_inter_show);
    read(obj, r, "qiandao_inter_show", b.qiandao_inter_show);
    read(obj, r, "red_inter_show", b.red_inter_show);
    readList(obj, "channels", b.channels, [](const nlohmann::json& e) {
        ChannelInfo c;
        read(e, "ChannelInfo", "channel", c.channel);
        read(e, "ChannelInfo", "version", c.version);
        return c;
    });
    read(obj, r, "game_inter_show_num", b.game_inter_show_num);
    read(obj, r, "user_type", b.user_type);
    read(obj, r, "rv_amount_limit", b.rv_amount_limit);
    read(obj, r, "rv_time_limit", b.rv_time_limit);
    read(obj, r, "share_actEntry_show", b.share_actEntry_show);
    read(obj, r, "share_advertise_show", b.share_advertise_show);
    read(obj, r, "lcukLottery_show", b.lcukLottery_show);
    read(obj, r, "lcukLottery_maxNum", b.lcukLottery_maxNum);
    readList(obj, "share_noCoin_sonVideoTime", b.share_noCoin_sonVideoTime, [](const nlohmann::json& e) {
        SonNoAddCoin s;
        read(e, "SonNoAddCoin", "share_son_buildDayFloor", s.share_son_buildDayFloor);
        read(e, "SonNoAddCoin", "share_son_coinTime", s.share_son_coinTime);
        return s;
    });
    readList(obj, "share_witharaw_class", b.share_witharaw_class, [](const nlohmann::json& e) {
        MasterAndApprentice m;
        read(e, "MasterAndApprentice", "share_withdraw_cost", m.share_withdraw_cost);
        read(e, "MasterAndApprentice", "share_withdraw_cash", m.share_withdraw_cash);
        read(e, "MasterAndApprentice", "share_withdraw_limitDaily", m.share_withdraw_limitDaily);
        return m;
    });
    auto son = [](const nlohmann::json& e) {
        ShareBySonCoin s;
        read(e, "ShareBySonCoin", "share_sonVidio_timeFloor", s.share_sonVidio_timeFloor);
        read(e, "ShareBySonCoin", "share_bySon_coinOnce", s.share_bySon_coinOnce);
        return s;
    };
    readList(obj, "share_bySon_coin", b.share_bySon_coin, son);
    readList(obj, "share_byGrandSon_coin", b.share_byGrandSon_coin, son);
    read(obj, r, "activation_level", b.activation_level);
    read(obj, r, "af_minute", b.af_minute);
    return b;
}

std::optional<CommConfigBean> CommConfigBean::parse(std::string_view text) {
    auto obj = jsonfields::parseObject(text, kRecord);
    if (!obj) return std::nullopt;
    return fromJson(*obj);
}

CommConfigBean CommConfigBean::Shipped() {
    engine::Engine* e = engine::Engine::current();
    auto text = e ? e->resources().loadText(kShippedPath) : nullptr;
    if (!text) {
        DebugUtil::LogError("CommConfigBean", std::string("no shipped configuration ") + kShippedPath);
        return {};
    }
    DebugUtil::Log("config", std::string(text->text()));
    // Analytics asks for it with every event; the last parse is kept with the text it came from,
    // which is held so that the resource cache hands out that same text while its engine lives.
    static std::mutex guard;
    static std::shared_ptr<engine::TextAsset> parsedText;
    static CommConfigBean parsed;
    std::lock_guard lock(guard);
    if (text == parsedText) return parsed;
    auto bean = parse(text->text());
    if (!bean) return {};
    parsedText = text;
    parsed = *bean;
    return parsed;
}
