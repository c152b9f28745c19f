/*
 * Pure decisions for the dialog: reel results, the free spin and name shortening, with randomness
 * passed in.
 */
#include "game/dialogs/lottery/LotteryRules.h"

#include <algorithm>

#include "engine/loop/Random.h"

namespace lottery {

int Tier(int coupons) { return coupons >= 500 ? 3 : coupons < 300 ? 1 : 2; }

// Uses a coin toss while there is a choice and forces the rest. With tier 2, a first reel that is
// not red forces the other two; a red one leaves the second to chance, and the third takes what
// remains.
std::array<bool, 3> RedReels(int tier, engine::Random& rnd) {
    int left = std::clamp(tier, 1, 3);
    std::array<bool, 3> red{};
    red[0] = left == 3 || rnd.range(0, 2) == 0;
    if (red[0]) --left;
    red[1] = left >= 2 || (left == 1 && rnd.range(0, 2) == 0);
    if (red[1]) --left;
    red[2] = left > 0;
    return red;
}

bool SpinNeedsVideo(int todayUsage, int rvCount) { return !(todayUsage == 0 && rvCount > 0); }

std::string CutName(const std::string& utf8) {
    std::size_t chars = 0;
    std::size_t cutAt = utf8.size();
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) continue;  // continuation byte
        if (chars == 3) cutAt = i;
        ++chars;
    }
    return chars > 5 ? utf8.substr(0, cutAt) + "..." : utf8;
}

}  // namespace lottery
