/*
 * Builds the table of build settings by merging two sources, the table resource and the engine's
 * settings. Three lists tie settings to members, and both the table reading and applySettings run
 * over them, so a field's source depends on the list it stands in. For a row, Init reads the id
 * first, then the table's values, and lastly lets applySettings write over them. The lookups load
 * on first use and rely on at least one row being present.
 */
#include "game/config/SysConfig.h"

#include <utility>

#include "engine/core/Log.h"
#include "engine/loop/Engine.h"
#include "game/config/ConfigTable.h"
#include "game/framework/util/SettingKeys.h"
#include "game/framework/util/Singletons.h"

std::unique_ptr<SysConfig> SysConfig::config;

namespace {

// A member and the setting it is read from; the table column has the key's last segment as name.
template <class Setting, class Member>
struct Field {
    const Setting& setting;
    // A pointer to member, so one loop can fill different fields of whichever row it is given.
    Member SysConfig::*member;
    // Takes what follows the last dot. With no dot, rfind gives npos, npos + 1 wraps to 0 and the
    // whole key is the name.
    std::string_view name() const { return setting.key.substr(setting.key.rfind('.') + 1); }
};
using StringField = Field<engine::StringSetting, std::string>;
using IntField = Field<engine::IntSetting, int>;

// Read from the settings only.
const StringField kSecretFields[] = {
    {setting::SysDebugKey, &SysConfig::debugKey}, {setting::SysReleaseKey, &SysConfig::releaseKey},
    {setting::SysIv, &SysConfig::iv},             {setting::SysWxAppSecret, &SysConfig::wxAPPSecret},
    {setting::SysRvId, &SysConfig::rvID},         {setting::SysQpId, &SysConfig::qpID},
    {setting::SysBannerId, &SysConfig::bannerID}, {setting::SysYsId, &SysConfig::ysID},
    {setting::SysCtId, &SysConfig::ctID},
};

// Read from the table; a setting of the same name wins.
const StringField kTableFields[] = {
    {setting::SysAppName, &SysConfig::appName},         {setting::SysPackageName, &SysConfig::packageName},
    {setting::SysYsxy, &SysConfig::ysxy},               {setting::SysFwxy, &SysConfig::fwxy},
    {setting::SysLink, &SysConfig::link},               {setting::SysEmail, &SysConfig::email},
    {setting::SysAf, &SysConfig::af},                   {setting::SysTgaKey, &SysConfig::tgaKey},
    {setting::SysTgaUrl, &SysConfig::tgaUrl},           {setting::SysVantorAppKey, &SysConfig::VantorAPPKEY},
    {setting::SysVantorAppId, &SysConfig::VantorAPPID}, {setting::SysOpenId, &SysConfig::openID},
    {setting::SysUmKey, &SysConfig::um_key},            {setting::SysCsjId, &SysConfig::csj_id},
    {setting::SysCsjSlotId, &SysConfig::csj_slot_id},   {setting::SysAliyunKey, &SysConfig::aliyun_key},
    {setting::SysWxAppId, &SysConfig::wxAPPID},         {setting::SysWdConfig, &SysConfig::wd_config},
    {setting::SysSourceId, &SysConfig::source_id},
};

// Integer fields follow the same rule as the table strings: the table's value first, then a
// setting that is present.
const IntField kIntFields[] = {{setting::SysDebugId, &SysConfig::debugID}, {setting::SysReleaseId, &SysConfig::releaseID}};

// row.id must already hold its final value, because it selects which settings apply to the row.
void applySettings(SysConfig& row, const engine::Settings* settings) {
    const std::string id = std::to_string(row.id);
    // Assigned without a condition, so these fields end up empty when there are no settings,
    // whatever the row held before.
    for (const auto& f : kSecretFields) row.*f.member = settings ? settings->get(f.setting, id) : std::string();
    if (!settings) return;
    // find is used here instead of get, so an absent setting leaves the table's value in place.
    for (const auto& f : kTableFields)
        if (auto v = settings->find(f.setting, id)) row.*f.member = std::move(*v);
    for (const auto& f : kIntFields)
        if (auto v = settings->find(f.setting, id)) row.*f.member = static_cast<int>(*v);
}

}  // namespace

// Builds the whole wrapper before replacing config. Calling it again destroys the previous rows,
// along with references to them.
void SysConfig::Init() {
    Singletons::registerReset(&SysConfig::Reset);
    configtable::Loaded loaded = configtable::load(configName);
    auto wrapper = std::make_unique<SysConfig>();
    wrapper->version = loaded.version;
    engine::Engine* eng = engine::Engine::current();
    // Without an engine there are no settings, and load returns no rows either; the table is then
    // the built-in row with its secret fields empty.
    const engine::Settings* settings = eng ? &eng->settings() : nullptr;
    for (std::size_t i = 0; i < loaded.rows.size(); ++i) {
        configtable::RowReader r(loaded.rows[i], configName, i);
        SysConfig row;
        r.read("id", row.id);
        for (const auto& f : kIntFields) r.read(f.name(), row.*f.member);
        for (const auto& f : kTableFields) r.read(f.name(), row.*f.member);
        for (const auto& f : kSecretFields) {
            // Read into a local, so a secret found in the table does not reach the row. A value of
            // the wrong kind is logged by its type alone.
            std::string shipped;
            r.read(f.name(), shipped);
            // Only the member's name goes to the log, never its value.
            if (!shipped.empty())
                engine::Log::warn(configName, "row " + std::to_string(i) + ": " + std::string(f.name()) +
                                                  " must not ship in the table; ignored (set " +
                                                  engine::memberKey(f.setting.key, std::to_string(row.id)) + " instead)");
        }
        // Runs after the table reads so that a setting overwrites the table's value; the other
        // order would reverse the precedence.
        applySettings(row, settings);
        wrapper->datas.push_back(std::move(row));
    }
    // Covers a failed load and an empty table alike, logging only the second because load has
    // reported the first.
    if (wrapper->datas.empty()) {
        if (loaded.ok) engine::Log::error(configName, "table Config/" + configName + " has no rows; using the built-in row");
        SysConfig row = BuiltinRow();
        // The built-in row has id 1, so it takes the settings of row 1 just as a loaded row would.
        applySettings(row, settings);
        wrapper->datas.push_back(std::move(row));
    }
    config = std::move(wrapper);
}

void SysConfig::Reset() { config.reset(); }

// Members not set here stay empty or zero until applySettings finds values for them.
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

// Searches in table order, so the first of several rows with one id is returned.
const SysConfig* SysConfig::Get(int id) {
    for (const SysConfig& row : Datas())
        if (row.id == id) return &row;
    return nullptr;
}

const SysConfig& SysConfig::GetOrFallback(int id) {
    if (const SysConfig* row = Get(id)) return *row;
    // front() is valid because Init leaves datas with at least one row.
    const SysConfig& first = Datas().front();
    engine::Log::error(configName, "no row with id " + std::to_string(id) + "; using row " + std::to_string(first.id));
    return first;
}
