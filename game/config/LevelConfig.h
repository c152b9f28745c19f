#pragma once
// LevelConfig: one row per level (customers to serve, moves, goods mix, order sizes), and, as
// the static `config`, the wrapper {version, datas} of the whole table "Config/LevelConfig".
// Loaded once, on the first lookup; read-only afterwards.
//
// Get(id) answers "no row" (null) for an unknown id; GetOrFallback(id) never fails: an unknown
// id is logged as an error naming the table and the id, and the first level of the first shop
// stands in.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Random;
}

class LevelConfig {
public:
    // ---- row ----
    int id = 0;
    int clientNum = 0;              // customers to serve to win
    int stepNum = 0;                // moves allowed
    int reviveStep = 0;             // moves a revive adds
    std::vector<int> random;        // goods kinds of new tiles and orders; a repeat weighs double
    std::vector<int> taskNum;       // carried, not read
    std::vector<int> taskPro;       // order size: {n} or {min, max}, both inclusive
    std::vector<int> takeawayNum;   // carried, not read
    std::vector<int> takeawayPro;   // carried, not read
    std::vector<int> richNum;       // carried, not read
    std::vector<int> richPro;       // order size range of a rich customer

    // ---- wrapper ----
    std::string version;
    std::vector<LevelConfig> datas;

    static inline const std::string configName = "LevelConfig";

    static const std::string& Version();
    static const std::vector<LevelConfig>& Datas();
    // First row with this id in table order, or null.
    static const LevelConfig* Get(int id);
    static const LevelConfig& GetOrFallback(int id);
    // (Re)loads the table; a missing or malformed resource leaves only BuiltinRow().
    static void Init();
    // Forgets the table (the next lookup loads it again). For tests, through Singletons.
    static void Reset();
    // What the table holds when its resource cannot be used: a small playable level.
    static LevelConfig BuiltinRow();

    // A goods kind for a new tile or an order: an element of `random`, uniform by index.
    int RandomKind(engine::Random& rng) const;
    // An ordinary customer's order size from `taskPro`: {n} gives n, {a, b} a size between
    // them, both inclusive, in either order; an empty range gives 1 (logged).
    int RandomOrderSize(engine::Random& rng) const;
    // The same rule over `richPro`, for a customer of kind TheRich.
    int RandomRichOrderSize(engine::Random& rng) const;

    // Checks a row as it is loaded: a missing, zero or negative target or move count, a negative
    // revive, an empty goods list or order size, or a kind or size below 1 is logged with the
    // level id and replaced by the built-in row's value.
    static void Repair(LevelConfig& row, std::size_t index);

private:
    int DrawSize(const std::vector<int>& range, const char* field, engine::Random& rng) const;

    static std::unique_ptr<LevelConfig> config;
};
