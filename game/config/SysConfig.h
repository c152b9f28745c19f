#pragma once
// SysConfig: one row per build flavour (the row whose id is the build's package type: 1 the
// default package, 2 the second store package), and, as the static `config`, the wrapper
// {version, datas} of "Config/SysConfig". Loaded once, on the first lookup.
//
// Secrets never ship in the table: the keys, the IV, the WeChat app secret and the ad unit ids
// are filled from the settings "sys.<id>.<field>" only (<id> the row id; declared in
// game/framework/util/SettingKeys.h), and a value for one of them found in the table is ignored
// with a warning. Every other field comes from the table and may be overridden by its setting
// (e.g. sys.1.wxAPPID, sys.1.releaseID) — handy for pointing a build at another server.
//
// Get(id) answers "no row" (null) for an unknown id; GetOrFallback(id) logs the id as an error
// and returns the first row.

#include <memory>
#include <string>
#include <vector>

class SysConfig {
public:
    // ---- row ----
    int id = 0;
    std::string appName;
    int debugID = 0;
    int releaseID = 0;
    std::string debugKey;       // setting only
    std::string releaseKey;     // setting only
    std::string iv;             // setting only
    std::string packageName;
    std::string ysxy;           // privacy policy URL
    std::string fwxy;           // service agreement URL
    std::string link;
    std::string email;
    std::string af;
    std::string tgaKey;
    std::string tgaUrl;
    std::string VantorAPPKEY;
    std::string VantorAPPID;
    std::string openID;
    std::string um_key;
    std::string csj_id;
    std::string csj_slot_id;
    std::string aliyun_key;
    std::string rvID;           // setting only
    std::string qpID;           // setting only
    std::string bannerID;       // setting only
    std::string ysID;           // setting only
    std::string ctID;           // setting only
    std::string wxAPPID;
    std::string wxAPPSecret;    // setting only
    std::string wd_config;
    std::string source_id;

    // ---- wrapper ----
    std::string version;
    std::vector<SysConfig> datas;

    static inline const std::string configName = "SysConfig";

    static const std::string& Version();
    static const std::vector<SysConfig>& Datas();
    static const SysConfig* Get(int id);
    static const SysConfig& GetOrFallback(int id);
    static void Init();
    static void Reset();
    static SysConfig BuiltinRow();

private:
    static std::unique_ptr<SysConfig> config;
};
