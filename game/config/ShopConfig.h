#pragma once
// ShopConfig: one row per shop (its levels in play order, board colour, music, glow style and
// kind), and, as the static `config`, the wrapper {version, datas} of "Config/ShopConfig".
// Loaded once, on the first lookup; read-only afterwards.
//
// Get(id) answers "no row" (null) for an unknown id; GetOrFallback(id) logs the id as an error
// and returns the first shop.

#include <memory>
#include <string>
#include <vector>

class LevelConfig;

class ShopConfig {
public:
    // ---- row ----
    int id = 0;
    std::string name;               // shown to the player
    std::string color;              // board colour, six hex digits without '#'
    int shoptype = 0;               // 2: mahjong table; others: customer queue (3, 4: other figures)
    std::string effect;             // background music clip
    bool isUnite = false;           // one glow picture for every goods kind
    std::vector<int> levelCount;    // LevelConfig ids in play order

    // ---- wrapper ----
    std::string version;
    std::vector<ShopConfig> datas;

    static inline const std::string configName = "ShopConfig";

    static const std::string& Version();
    static const std::vector<ShopConfig>& Datas();
    static const ShopConfig* Get(int id);
    static const ShopConfig& GetOrFallback(int id);
    static void Init();
    static void Reset();
    static ShopConfig BuiltinRow();

    // The level row of the 1-based level number inside this shop. A number outside the shop or
    // an id the level table lacks is logged and answered with the shop's first level (or the
    // level table's fallback).
    const LevelConfig& LevelAt(int level) const;

private:
    static std::unique_ptr<ShopConfig> config;
};
