/*
 * Loads the shop table on first use and finds shops and their levels. Init fills a wrapper from
 * the resource, or with the built-in row, and puts it in the static config that the lookups read.
 * LevelAt passes from a shop's level list to the level table, so it can trigger that table's
 * loading too.
 */
#include "game/config/ShopConfig.h"

#include "engine/core/Log.h"
#include "game/config/ConfigTable.h"
#include "game/config/LevelConfig.h"
#include "game/framework/util/Singletons.h"

std::unique_ptr<ShopConfig> ShopConfig::config;

// Rows are stored as read, with no repair, so levelCount may be empty; LevelAt allows for that.
void ShopConfig::Init() {
    Singletons::registerReset(&ShopConfig::Reset);
    configtable::Loaded loaded = configtable::load(configName);
    auto wrapper = std::make_unique<ShopConfig>();
    wrapper->version = loaded.version;
    for (std::size_t i = 0; i < loaded.rows.size(); ++i) {
        configtable::RowReader r(loaded.rows[i], configName, i);
        ShopConfig row;
        r.read("id", row.id);
        r.read("name", row.name);
        r.read("color", row.color);
        r.read("shoptype", row.shoptype);
        r.read("effect", row.effect);
        r.read("isUnite", row.isUnite);
        r.read("levelCount", row.levelCount);
        wrapper->datas.push_back(std::move(row));
    }
    // Guarantees at least one row, which front() needs both in GetOrFallback here and in
    // LevelConfig's fallback.
    if (wrapper->datas.empty()) {
        if (loaded.ok) engine::Log::error(configName, "table Config/" + configName + " has no rows; using the built-in row");
        wrapper->datas.push_back(BuiltinRow());
    }
    config = std::move(wrapper);
}

// Ends the life of rows handed out earlier.
void ShopConfig::Reset() { config.reset(); }

ShopConfig ShopConfig::BuiltinRow() {
    ShopConfig row;
    row.id = 1;
    row.name = "小店";
    row.color = "F3C98B";
    row.shoptype = 1;
    row.effect = "bgm_1";
    row.isUnite = false;
    row.levelCount = {1};
    return row;
}

const std::string& ShopConfig::Version() {
    if (!config) Init();
    return config->version;
}

const std::vector<ShopConfig>& ShopConfig::Datas() {
    if (!config) Init();
    return config->datas;
}

// The first row with the id wins when ids repeat.
const ShopConfig* ShopConfig::Get(int id) {
    for (const ShopConfig& row : Datas())
        if (row.id == id) return &row;
    return nullptr;
}

const ShopConfig& ShopConfig::GetOrFallback(int id) {
    if (const ShopConfig* row = Get(id)) return *row;
    const ShopConfig& first = Datas().front();
    engine::Log::error(configName, "no shop with id " + std::to_string(id) + "; using shop " + std::to_string(first.id));
    return first;
}

// With levelCount {7, 9}, level 2 gives id 9, while 0 and 3 are logged and give id 7. Zero has to
// be refused before the subtraction, which would wrap it.
const LevelConfig& ShopConfig::LevelAt(int level) const {
    if (level >= 1 && std::size_t(level) <= levelCount.size()) return LevelConfig::GetOrFallback(levelCount[std::size_t(level) - 1]);
    engine::Log::error(configName, "shop " + std::to_string(id) + " has no level number " + std::to_string(level) +
                                       " (it has " + std::to_string(levelCount.size()) + ")");
    if (!levelCount.empty()) return LevelConfig::GetOrFallback(levelCount.front());
    // A shop without levels asks for id 0, which leads to LevelConfig's own fallback if no row has
    // that id. That fallback reads the shop list directly and does not come back here.
    return LevelConfig::GetOrFallback(0);
}
