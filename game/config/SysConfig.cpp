#include "game/config/SysConfig.h"

#include <utility>

#include "engine/core/Log.h"
#include "engine/loop/Engine.h"
#include "game/config/ConfigTable.h"
#include "game/framework/util/Singletons.h"

std::unique_ptr<SysConfig> SysConfig::config;

namespace {

using StringField = std::pair<const char*, std::string SysConfig::*>;

// Read from the settings only.
const StringField kSecretFields[] = {
    {"debugKey", &SysConfig::debugKey}, {"releaseKey", &SysConfig::releaseKey}, {"iv", &SysConfig::iv},
    {"wxAPPSecret", &SysConfig::wxAPPSecret}, {"rvID", &SysConfig::rvID}, {"qpID", &SysConfig::qpID},
    {"bannerID", &SysConfig::bannerID}, {"ysID", &SysConfig::ysID}, {"ctID", &SysConfig::ctID},
};

// Read from the table; a setting of the same name wins.
const StringField kTableFields[] = {
    {"appName", &SysConfig::appName}, {"packageName", &SysConfig::packageName}, {"ysxy", &SysConfig::ysxy},
    {"fwxy", &SysConfig::fwxy}, {"link", &SysConfig::link}, {"email", &SysConfig::email}, {"af", &SysConfig::af},
    {"tgaKey", &SysConfig::tgaKey}, {"tgaUrl", &SysConfig::tgaUrl}, {"VantorAPPKEY", &SysConfig::VantorAPPKEY},
    {"VantorAPPID", &SysConfig::VantorAPPID}, {"openID", &SysConfig::openID}, {"um_key", &SysConfig::um_key},
    {"csj_id", &SysConfig::csj_id}, {"csj_slot_id", &SysConfig::csj_slot_id}, {"aliyun_key", &SysConfig::aliyun_key},
    {"wxAPPID", &SysConfig::wxAPPID}, {"wd_config", &SysConfig::wd_config}, {"source_id", &SysConfig::source_id},
};

using IntField = std::pair<const char*, int SysConfig::*>;
const IntField kIntFields[] = {{"debugID", &SysConfig::debugID}, {"releaseID", &SysConfig::releaseID}};

void applySettings(SysConfig& row, const engine::Settings* settings) {
    for (auto& [name, field] : kSecretFields) {
        std::string key = SysConfig::SettingKey(row.id, name);
        row.*field = settings ? settings->getString(key) : std::string();
    }
    if (!settings) return;
    for (auto& [name, field] : kTableFields) {
        std::string key = SysConfig::SettingKey(row.id, name);
        if (settings->has(key)) row.*field = settings->getString(key);
    }
    for (auto& [name, field] : kIntFields) {
        std::string key = SysConfig::SettingKey(row.id, name);
        if (settings->has(key)) row.*field = int(settings->getInt(key, row.*field));
    }
}

}  // namespace

std::string SysConfig::SettingKey(int id, const std::string& field) { return "sys." + std::to_string(id) + "." + field; }

void SysConfig::Init() {
    Singletons::registerReset(&SysConfig::Reset);
    configtable::Loaded loaded = configtable::load(configName);
    auto wrapper = std::make_unique<SysConfig>();
    wrapper->version = loaded.version;
    engine::Engine* eng = engine::Engine::current();
    const engine::Settings* settings = eng ? &eng->settings() : nullptr;
    for (std::size_t i = 0; i < loaded.rows.size(); ++i) {
        configtable::RowReader r(loaded.rows[i], configName, i);
        SysConfig row;
        r.read("id", row.id);
        for (auto& [name, field] : kIntFields) r.read(name, row.*field);
        for (auto& [name, field] : kTableFields) r.read(name, row.*field);
        for (auto& [name, field] : kSecretFields) {
            std::string shipped;
            r.read(name, shipped);
            // Only the member's name goes to the log, never its value.
            if (!shipped.empty())
                engine::Log::warn(configName, "row " + std::to_string(i) + ": " + name +
                                                  " must not ship in the table; ignored (set " +
                                                  SettingKey(row.id, name) + " instead)");
        }
        applySettings(row, settings);
        wrapper->datas.push_back(std::move(row));
    }
    if (wrapper->datas.empty()) {
        if (loaded.ok) engine::Log::error(configName, "table Config/" + configName + " has no rows; using the built-in row");
        SysConfig row = BuiltinRow();
        applySettings(row, settings);
        wrapper->datas.push_back(std::move(row));
    }
    config = std::move(wrapper);
}

void SysConfig::Reset() { config.reset(); }

SysConfig SysConfig::BuiltinRow() {
    SysConfig row;
    row.id = 1;
    row.appName = "ShopLink";
    row.packageName = "com.shoplink.game";
    return row;
}

const std::string& SysConfig::Version() {
    if (!config) Init();
    return config->version;
}

const std::vector<SysConfig>& SysConfig::Datas() {
    if (!config) Init();
    return config->datas;
}

const SysConfig* SysConfig::Get(int id) {
    for (const SysConfig& row : Datas())
        if (row.id == id) return &row;
    return nullptr;
}

const SysConfig& SysConfig::GetOrFallback(int id) {
    if (const SysConfig* row = Get(id)) return *row;
    const SysConfig& first = Datas().front();
    engine::Log::error(configName, "no row with id " + std::to_string(id) + "; using row " + std::to_string(first.id));
    return first;
}
