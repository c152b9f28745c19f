#pragma once
// Seeded random service. Integers are uniform with the upper bound excluded; floats include
// both bounds, as the game's draws expect.

#include <cstdint>
#include <random>

namespace engine {

class Random {
public:
    explicit Random(uint64_t seed = 5489u) : gen_(seed) {}
    void seed(uint64_t s) { gen_.seed(s); }
    // [minInclusive, maxExclusive); returns minInclusive when the range is empty.
    int range(int minInclusive, int maxExclusive) {
        if (maxExclusive <= minInclusive) return minInclusive;
        std::uniform_int_distribution<int64_t> d(minInclusive, int64_t(maxExclusive) - 1);
        return static_cast<int>(d(gen_));
    }
    // [minInclusive, maxInclusive]
    float range(float minInclusive, float maxInclusive) {
        if (maxInclusive <= minInclusive) return minInclusive;
        // 24 random bits spread over the closed interval so both ends can occur.
        uint32_t bits = static_cast<uint32_t>(gen_() >> 40);
        double t = bits / double((1u << 24) - 1);
        return static_cast<float>(minInclusive + (double(maxInclusive) - minInclusive) * t);
    }
    // [0, 1]
    float value() { return range(0.f, 1.f); }
    std::mt19937_64& generator() { return gen_; }

private:
    std::mt19937_64 gen_;
};

}  // namespace engine
