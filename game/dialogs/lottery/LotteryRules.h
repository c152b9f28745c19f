#pragma once
// The lottery dialog's small rules, apart from the dialog so they can be checked on their own.

#include <array>
#include <string>

namespace engine {
class Random;
}

namespace lottery {

// Red reels for a reward of `coupons`: 3 from 500, 1 below 300, else 2.
int Tier(int coupons);
// Which of the three reels stop on red, decided reel by reel as they start: exactly `tier` of
// them (tier clamped to 1..3).
std::array<bool, 3> RedReels(int tier, engine::Random& rnd);
// The first spin of a day is free for a player who has watched a rewarded video before.
bool SpinNeedsVideo(int todayUsage, int rvCount);
// A winner's name as the dialog shows it: its first 3 characters and "..." when it has more
// than 5 (characters, not bytes).
std::string CutName(const std::string& utf8);

}  // namespace lottery
