/*
 * Checks the easing functions through their public interface: exact end values, clamping, sample
 * points, monotonic rise, overshoot, symmetry and the mapping between curves and names. Rules that
 * hold for the whole enum run over a generated list of curves, while rules that hold for one
 * family run over lists written out in the test. The tests share no state, so they can run in any
 * order. Where a test loops over curves, easeName usually labels the failures, so a broken name
 * shows up in those messages too.
 */
#include "engine/tween/Ease.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using engine::Ease;
using engine::ease;

namespace {

// Casts 0 to kEaseCount - 1 to Ease, which needs the enumerators to be contiguous from zero and
// kEaseCount to match them. A curve beyond the count would silently drop out of the tests that use
// this list.
std::vector<Ease> allCurves() {
    std::vector<Ease> out;
    for (int i = 0; i < engine::kEaseCount; ++i) out.push_back(static_cast<Ease>(i));
    return out;
}

TEST(Ease, EveryCurveStartsAtZeroAndEndsAtExactlyOne) {
    for (Ease e : allCurves()) {
        SCOPED_TRACE(std::string(engine::easeName(e)));
        // Compared with ==, not a tolerance: a curve that ended at 0.9999999 would leave a
        // finished tween just short of its target.
        EXPECT_EQ(ease(e, 0.f), 0.f);
        EXPECT_EQ(ease(e, 1.f), 1.f);
        // Out of range input is clamped, not extrapolated.
        EXPECT_EQ(ease(e, -0.5f), 0.f);
        EXPECT_EQ(ease(e, 1.5f), 1.f);
        // Every ordered comparison with NaN is false, so a clamp can let it through depending on
        // how it is written. The result must be 0, not NaN.
        EXPECT_EQ(ease(e, NAN), 0.f);
    }
}

TEST(Ease, KnownValuesInside) {
    struct Case {
        Ease e;
        float t;
        float expected;
    } cases[] = {
        {Ease::Linear, 0.25f, 0.25f},
        {Ease::InSine, 0.5f, 0.2928932f},      // 1 - cos(pi/4)
        {Ease::OutSine, 0.5f, 0.7071068f},     // sin(pi/4)
        {Ease::InOutSine, 0.5f, 0.5f},
        {Ease::InOutSine, 0.25f, 0.1464466f},  // (1 - cos(pi/4)) / 2
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::OutQuad, 0.25f, 0.4375f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f},
        {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::InOutCubic, 0.25f, 0.0625f},
        {Ease::InQuart, 0.5f, 0.0625f},
        {Ease::OutExpo, 0.5f, 0.96875f},       // 1 - 2^-5
        {Ease::InCirc, 0.6f, 0.2f},            // 1 - sqrt(1 - 0.36)
        {Ease::InBack, 0.5f, -0.0876975f},     // dips below 0
        {Ease::OutBack, 0.5f, 1.0876975f},     // overshoots 1
        {Ease::OutBounce, 0.5f, 0.765625f},
        {Ease::OutBounce, 0.2f, 0.3025f},      // 7.5625 * 0.04, first arc
        {Ease::OutElastic, 0.5f, 1.015625f},   // 2^-5 * sin(5 pi / 6) + 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(engine::easeName(c.e)) + " at " + std::to_string(c.t));
        // The expected values are written to about seven decimals, so the tolerance covers that
        // rounding plus a little float error.
        EXPECT_NEAR(ease(c.e, c.t), c.expected, 2e-6f);
    }
}

TEST(Ease, PlainCurvesNeverGoBack) {
    const Ease monotonic[] = {Ease::Linear, Ease::InSine,  Ease::OutSine,  Ease::InOutSine, Ease::InQuad,
                              Ease::OutQuad, Ease::InOutQuad, Ease::InCubic, Ease::OutCubic, Ease::InOutCubic,
                              Ease::InQuart, Ease::OutQuart, Ease::InOutQuart, Ease::InExpo, Ease::OutExpo,
                              Ease::InOutExpo, Ease::InCirc, Ease::OutCirc, Ease::InOutCirc};
    for (Ease e : monotonic) {
        SCOPED_TRACE(std::string(engine::easeName(e)));
        // Starting from 0 also makes a dip below zero fail on the first sample. The ASSERT checks
        // leave the test at the first bad step rather than reporting up to a thousand.
        float last = 0;
        for (int i = 1; i <= 1000; ++i) {
            float v = ease(e, i / 1000.f);
            ASSERT_GE(v, last) << "at t=" << i / 1000.f;
            ASSERT_LE(v, 1.f);
            last = v;
        }
    }
}

TEST(Ease, SpringyCurvesLeaveTheRangeAndBounceStaysInside) {
    auto range = [](Ease e) {
        // Seeded the opposite way round, with the lowest at 1 and the highest at 0, so the first
        // samples replace them. A curve that stays inside gives exactly {0, 1}.
        float lo = 1, hi = 0;
        for (int i = 0; i <= 1000; ++i) {
            float v = ease(e, i / 1000.f);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        return std::pair{lo, hi};
    };
    EXPECT_GT(range(Ease::OutBack).second, 1.05f);
    EXPECT_LT(range(Ease::InBack).first, -0.05f);
    EXPECT_GT(range(Ease::OutElastic).second, 1.1f);
    EXPECT_LT(range(Ease::InElastic).first, -0.1f);
    auto bounce = range(Ease::OutBounce);
    EXPECT_GE(bounce.first, 0.f);
    EXPECT_LE(bounce.second, 1.f);
}

TEST(Ease, OutIsInPlayedBackwardsAndInOutIsPointSymmetric) {
    const std::pair<Ease, Ease> pairs[] = {{Ease::InSine, Ease::OutSine},   {Ease::InQuad, Ease::OutQuad},
                                           {Ease::InCubic, Ease::OutCubic}, {Ease::InQuart, Ease::OutQuart},
                                           {Ease::InExpo, Ease::OutExpo},   {Ease::InCirc, Ease::OutCirc},
                                           {Ease::InBack, Ease::OutBack},   {Ease::InBounce, Ease::OutBounce}};
    for (auto [in, out] : pairs) {
        SCOPED_TRACE(std::string(engine::easeName(out)));
        // With InQuad at t = 0.25: 1 - 0.75 * 0.75 = 0.4375, the value OutQuad must give there.
        for (float t = 0.05f; t < 1; t += 0.1f) EXPECT_NEAR(ease(out, t), 1 - ease(in, 1 - t), 1e-5f) << t;
    }
    const Ease inOut[] = {Ease::InOutSine, Ease::InOutQuad, Ease::InOutCubic, Ease::InOutQuart, Ease::InOutExpo,
                          Ease::InOutCirc, Ease::InOutBack, Ease::InOutBounce, Ease::InOutElastic};
    for (Ease e : inOut) {
        SCOPED_TRACE(std::string(engine::easeName(e)));
        EXPECT_NEAR(ease(e, 0.5f), 0.5f, 1e-5f);
        // Only the first half is walked, since each step checks its mirror as well: InOutQuad
        // gives 0.125 at 0.25 and so 0.875 at 0.75.
        for (float t = 0.05f; t < 0.5f; t += 0.1f) EXPECT_NEAR(ease(e, 1 - t), 1 - ease(e, t), 1e-5f) << t;
    }
}

TEST(Ease, NamesMatchTheCurves) {
    const std::pair<Ease, const char*> named[] = {
        {Ease::Linear, "Linear"},       {Ease::InOutSine, "InOutSine"}, {Ease::OutQuad, "OutQuad"},
        {Ease::OutBounce, "OutBounce"}, {Ease::OutElastic, "OutElastic"}, {Ease::InOutElastic, "InOutElastic"},
    };
    for (auto [e, name] : named) {
        EXPECT_EQ(engine::easeName(e), name);
        EXPECT_EQ(engine::easeFromName(name), e);
    }
    // The round trip over the whole list also catches two curves sharing a name, because the
    // lookup could return only one of them.
    for (Ease e : allCurves()) EXPECT_EQ(engine::easeFromName(engine::easeName(e)), e);
    // The lookup is case sensitive, and a miss gives an empty result rather than a default curve.
    EXPECT_FALSE(engine::easeFromName("outQuad").has_value());
    EXPECT_FALSE(engine::easeFromName("").has_value());
}

}  // namespace
