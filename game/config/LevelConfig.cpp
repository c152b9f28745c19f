/*
 * Loads the level table on first use, mends its rows and answers lookups and random draws from
 * them. Init reads rows through configtable, passes them through Repair and swaps the finished
 * wrapper into the static config; Version and Datas call it when config is null, and Get and
 * GetOrFallback go through Datas. The lookups rely on Init leaving at least one row. An unknown
 * level id also consults the shop table, which may load that one as well.
 */
#include "game/config/LevelConfig.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/loop/Random.h"
#include "game/config/ConfigTable.h"
#include "game/config/ShopConfig.h"
#include "game/framework/util/Singletons.h"

std::unique_ptr<LevelConfig> LevelConfig::config;

// The new wrapper is filled completely before it replaces config. The swap destroys the old
// wrapper, so pointers and references handed out by earlier lookups end with it.
void LevelConfig::Init() {
    Singletons::registerReset(&LevelConfig::Reset);
    configtable::Loaded loaded = configtable::load(configName);
    auto wrapper = std::make_unique<LevelConfig>();
    wrapper->version = loaded.version;
    for (std::size_t i = 0; i < loaded.rows.size(); ++i) {
        configtable::RowReader r(loaded.rows[i], configName, i);
        LevelConfig row;
        r.read("id", row.id);
        r.read("clientNum", row.clientNum);
        r.read("stepNum", row.stepNum);
        r.read("reviveStep", row.reviveStep);
        r.read("random", row.random);
        r.read("taskNum", row.taskNum);
        r.read("taskPro", row.taskPro);
        r.read("takeawayNum", row.takeawayNum);
        r.read("takeawayPro", row.takeawayPro);
        r.read("richNum", row.richNum);
        r.read("richPro", row.richPro);
        // Must run before the push: the row is moved into the table and not looked at again.
        Repair(row, i);
        wrapper->datas.push_back(std::move(row));
    }
    // Keeps datas non-empty, which the front() call in GetOrFallback depends on. The ok test
    // avoids a second error for a load that already logged one.
    if (wrapper->datas.empty()) {
        if (loaded.ok) engine::Log::error(configName, "table Config/" + configName + " has no rows; using the built-in row");
        wrapper->datas.push_back(BuiltinRow());
    }
    config = std::move(wrapper);
}

void LevelConfig::Reset() { config.reset(); }

// Gathers the names of the replaced fields in fixed and logs them as one error per row. richPro is
// not tested here; DrawSize answers an empty one with 1.
void LevelConfig::Repair(LevelConfig& row, std::size_t index) {
    // A level without a target, moves or goods never ends; one bad field takes the built-in
    // row's value, so the rest of the row still plays as written.
    const LevelConfig safe = BuiltinRow();
    std::string fixed;
    auto note = [&fixed](const char* field) {
        if (!fixed.empty()) fixed += ", ";
        fixed += field;
    };
    // One bad element condemns the whole list: {1, 0, 3} is replaced, not trimmed to {1, 3}.
    auto positive = [](const std::vector<int>& v) {
        return !v.empty() && std::all_of(v.begin(), v.end(), [](int x) { return x > 0; });
    };
    // The comma operator keeps the assignment and the note under the same if.
    if (row.clientNum <= 0) row.clientNum = safe.clientNum, note("clientNum");
    if (row.stepNum <= 0) row.stepNum = safe.stepNum, note("stepNum");
    // Zero is a valid value here, unlike for the two counts above.
    if (row.reviveStep < 0) row.reviveStep = safe.reviveStep, note("reviveStep");
    if (!positive(row.random)) row.random = safe.random, note("random");
    if (!positive(row.taskPro)) row.taskPro = safe.taskPro, note("taskPro");
    if (fixed.empty()) return;
    engine::Log::error(configName, "level " + std::to_string(row.id) + " (row " + std::to_string(index) +
                                       ") has no usable " + fixed + "; the built-in values stand in");
}

// Its values must pass the tests in Repair, which copies them into broken rows.
LevelConfig LevelConfig::BuiltinRow() {
    LevelConfig row;
    row.id = 1;
    row.clientNum = 3;
    row.stepNum = 20;
    row.reviveStep = 5;
    row.random = {1, 2, 3, 4};
    row.taskNum = {3};
    row.taskPro = {2, 4};
    row.richPro = {4, 6};
    return row;
}

const std::string& LevelConfig::Version() {
    if (!config) Init();
    return config->version;
}

const std::vector<LevelConfig>& LevelConfig::Datas() {
    if (!config) Init();
    return config->datas;
}

// With duplicate ids the first row wins. The pointer leads into the table and is good until Init
// or Reset replaces it.
const LevelConfig* LevelConfig::Get(int id) {
    for (const LevelConfig& row : Datas())
        if (row.id == id) return &row;
    return nullptr;
}

const LevelConfig& LevelConfig::GetOrFallback(int id) {
    if (const LevelConfig* row = Get(id)) return *row;
    // The first level of the first shop is where a fresh player starts, so it is always sane.
    const LevelConfig* fallback = nullptr;
    const ShopConfig& firstShop = ShopConfig::Datas().front();
    if (!firstShop.levelCount.empty()) fallback = Get(firstShop.levelCount.front());
    // Reached when the first shop lists no levels or its first id has no row.
    if (!fallback) fallback = &Datas().front();
    engine::Log::error(configName, "no level with id " + std::to_string(id) + "; using level " +
                                       std::to_string(fallback->id));
    return *fallback;
}

int LevelConfig::RandomKind(engine::Random& rng) const {
    if (random.empty()) {
        engine::Log::warn(configName, "level " + std::to_string(id) + " has no goods kinds in random; using kind 1");
        return 1;
    }
    // The upper bound passed is one past the last index. With {1, 1, 2}, two of the three indexes
    // give kind 1.
    return random[std::size_t(rng.range(0, int(random.size())))];
}

int LevelConfig::RandomOrderSize(engine::Random& rng) const { return DrawSize(taskPro, "taskPro", rng); }

int LevelConfig::RandomRichOrderSize(engine::Random& rng) const { return DrawSize(richPro, "richPro", rng); }

// {4, 2} becomes range(2, 5), giving 2, 3 or 4. Elements after the second are ignored, and a
// single element is returned without drawing from rng.
int LevelConfig::DrawSize(const std::vector<int>& range, const char* field, engine::Random& rng) const {
    if (range.empty()) {
        engine::Log::warn(configName, "level " + std::to_string(id) + " has no order size in " + field + "; using 1");
        return 1;
    }
    if (range.size() == 1) return range[0];
    // A reversed pair is the same range: the table's authors write it either way round.
    int lo = std::min(range[0], range[1]);
    int hi = std::max(range[0], range[1]);
    return rng.range(lo, hi + 1);
}
