#pragma once
// The level simulator's command line, apart from its main() so tests can hold it to its word: a
// value it cannot honour is refused with a message, never clamped or read as something else.

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/level/GameModel.h"

namespace simcli {

struct SimOptions {
    std::string levels = "all";
    int runs = 20;
    std::uint64_t seed = 1;
    bool json = false;
    // Frames per game second. The game's timings are seconds, so a coarser clock plays the same
    // levels faster; 20 matches the board's fastest step (one chain tile per 0.05 s).
    int fps = 20;
    bool help = false;
};

inline std::string usageLine() {
    return "usage: shoplink-sim [--levels all|N|A-B|SHOP:A-B] [--runs N] [--seed S] [--fps F] [--json]\n";
}

inline std::string helpText() {
    return usageLine() +
           "Plays the shipped levels with the bot, headless, and prints per level the plays, the win rate,\n"
           "the moves used, the customers served and the average level length in game seconds.\n"
           "  --levels WHICH all (default); N: the first N levels in play order; A-B: positions A to B in\n"
           "                 play order (from 1); SHOP:A-B or SHOP:A: levels A to B of that shop\n"
           "  --runs N       plays per level, at least 1 (default 20)\n"
           "  --seed S       seed of the boards, 0 to 18446744073709551615 (default 1)\n"
           "  --fps F        frames per game second, 10 to 240 (default 20)\n"
           "  --json         one JSON document instead of the table\n"
           "  --help         this text\n";
}

namespace detail {

// A whole decimal number and nothing else (no sign, no spaces); nullopt when out of T's range.
template <class T>
std::optional<T> whole(std::string_view text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// "A-B" or "A" as a 1-based inclusive range.
inline std::optional<std::pair<int, int>> range(std::string_view text) {
    auto dash = text.find('-');
    auto first = whole<int>(text.substr(0, dash));
    auto last = dash == std::string_view::npos ? first : whole<int>(text.substr(dash + 1));
    if (!first || !last || *first < 1 || *last < *first) return std::nullopt;
    return std::pair{*first, *last};
}

}  // namespace detail

// Parses the arguments after the program name; nullopt, with the reason in error, on a bad one.
inline std::optional<SimOptions> parseSimOptions(const std::vector<std::string>& args, std::string& error) {
    SimOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::optional<std::string> v;
        auto value = [&]() -> bool {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            v = args[++i];
            return true;
        };
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--json") {
            o.json = true;
        } else if (a == "--levels") {
            if (!value()) return std::nullopt;
            o.levels = *v;
        } else if (a == "--runs") {
            if (!value()) return std::nullopt;
            auto n = detail::whole<int>(*v);
            if (!n || *n < 1) {
                error = "--runs wants a whole number from 1 to 2147483647, got \"" + *v + "\"";
                return std::nullopt;
            }
            o.runs = *n;
        } else if (a == "--seed") {
            if (!value()) return std::nullopt;
            auto n = detail::whole<std::uint64_t>(*v);
            if (!n) {
                error = "--seed wants a whole number from 0 to 18446744073709551615, got \"" + *v + "\"";
                return std::nullopt;
            }
            o.seed = *n;
        } else if (a == "--fps") {
            if (!value()) return std::nullopt;
            auto n = detail::whole<int>(*v);
            if (!n || *n < 10 || *n > 240) {
                error = "--fps wants a whole number from 10 to 240, got \"" + *v + "\"";
                return std::nullopt;
            }
            o.fps = *n;
        } else {
            error = "unknown option \"" + a + "\"";
            return std::nullopt;
        }
    }
    return o;
}

// The levels `which` names out of all (in play order); nullopt, with the reason, when it is malformed
// or names a level that does not exist.
inline std::optional<std::vector<GameModel>> selectLevels(const std::string& which, const std::vector<GameModel>& all,
                                                          std::string& error) {
    if (which == "all") return all;
    const std::string total = std::to_string(all.size());
    std::vector<GameModel> out;
    if (auto colon = which.find(':'); colon != std::string::npos) {
        auto shop = detail::whole<int>(std::string_view(which).substr(0, colon));
        auto r = detail::range(std::string_view(which).substr(colon + 1));
        if (!shop || !r) {
            error = "--levels " + which + ": SHOP:A-B wants a shop number and levels A to B, A <= B, from 1";
            return std::nullopt;
        }
        int count = 0;
        for (const GameModel& m : all) count += m.shopId == *shop ? 1 : 0;
        if (count == 0) {
            error = "--levels " + which + ": there is no shop " + std::to_string(*shop);
            return std::nullopt;
        }
        if (r->second > count) {
            error = "--levels " + which + ": shop " + std::to_string(*shop) + " has levels 1-" + std::to_string(count);
            return std::nullopt;
        }
        for (const GameModel& m : all)
            if (m.shopId == *shop && m.Level >= r->first && m.Level <= r->second) out.push_back(m);
    } else if (which.find('-') == std::string::npos) {
        auto n = detail::whole<int>(which);
        if (!n || *n < 1) {
            error = "--levels " + which + ": wants all, a count N, positions A-B or SHOP:A-B";
            return std::nullopt;
        }
        if (static_cast<std::size_t>(*n) > all.size()) {
            error = "--levels " + which + ": there are only " + total + " levels";
            return std::nullopt;
        }
        out.assign(all.begin(), all.begin() + *n);
    } else {
        auto r = detail::range(which);
        if (!r) {
            error = "--levels " + which + ": A-B wants positions A to B, A <= B, from 1";
            return std::nullopt;
        }
        if (static_cast<std::size_t>(r->second) > all.size()) {
            error = "--levels " + which + ": positions go from 1 to " + total;
            return std::nullopt;
        }
        out.assign(all.begin() + (r->first - 1), all.begin() + r->second);
    }
    return out;
}

}  // namespace simcli
