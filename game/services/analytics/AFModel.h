#pragma once
// The install's conversion data from the attribution service; every member is text, filled by
// field name (a missing or non-text member stays empty).

#include <optional>
#include <string>
#include <string_view>

struct AFModel {
    std::string af_channel;
    std::string media_source;
    std::string campaign;
    std::string campaign_id;
    std::string adset;
    std::string adset_id;
    std::string af_siteid;
    std::string af_status;
    std::string af_ad;
    std::string ad_id;
    std::string is_first_launch;
    std::string af_ad_id;
    std::string af_adset_id;
    std::string af_adset;

    // Null (logged) when the text is not a JSON object. Numbers and booleans are kept as text.
    static std::optional<AFModel> parse(std::string_view json);
};
