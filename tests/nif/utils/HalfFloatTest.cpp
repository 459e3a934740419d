/*
 * Tests HalfFloat's conversions between 32-bit floats and 16-bit half patterns against references
 * built from the half format's fields. RefHalfValue decodes a pattern arithmetically, and
 * RefFloatToHalf rounds by binary search over patterns, so neither shares code or tables with the
 * class. The tests cover hand-picked values, a round trip of all 65536 patterns, every rounding
 * midpoint and a strided sweep over float bit patterns.
 */
#include "HalfFloat.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Value of a half pattern from its fields, independent of the tables.
double RefHalfValue(uint16_t h) {
    // One sign bit, 5 exponent bits and 10 mantissa bits.
    const int exponent = (h >> 10) & 0x1F;
    const int mantissa = h & 0x3FF;
    // Subnormals are mantissa·2^-24; normals are (1024+mantissa)·2^(e-25). Example: 0x3C00 has e =
    // 15 and m = 0, giving 1024·2^-10 = 1.
    double v;
    if (exponent == 0)
        v = std::ldexp(double(mantissa), -24);
    else if (exponent == 31)
        v = mantissa ? std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::infinity();
    else
        v = std::ldexp(double(1024 + mantissa), exponent - 25);
    return (h & 0x8000) ? -v : v;
}

// Nearest half, ties away from zero; beyond 65504 the next step would be 65536,
// so magnitudes from 65520 up become infinity.
uint16_t RefFloatToHalf(float f) {
    const uint32_t bits = std::bit_cast<uint32_t>(f);
    const uint16_t sign = uint16_t((bits >> 16) & 0x8000);
    // A NaN keeps its sign and the top ten float mantissa bits; a payload held only in the low 13
    // bits truncates to the infinity pattern, as the 0x7F800001 case expects.
    if (std::isnan(f))
        return uint16_t(sign | 0x7C00 | ((bits & 0x7FFFFF) >> 13));
    const double a = std::fabs(double(f));
    // value treats 0x7C00 as 65536, the step after 65504, so the midpoint 65520 rounds up to
    // infinity.
    auto value = [](uint32_t h) { return h == 0x7C00 ? 65536.0 : RefHalfValue(uint16_t(h)); };
    if (a >= 65536.0)
        return uint16_t(sign | 0x7C00);
    // Non-negative finite patterns increase with their values, so bisection finds the adjacent
    // pair that brackets a.
    uint32_t lo = 0, hi = 0x7C00;  // value(lo) <= a < value(hi)
    while (hi - lo > 1) {
        const uint32_t mid = (lo + hi) / 2;
        (value(mid) <= a ? lo : hi) = mid;
    }
    // On an exact tie hi, the larger magnitude, wins: ties go away from zero.
    const bool up = a - value(lo) >= value(hi) - a;
    return uint16_t(sign | (up ? hi : lo));
}

float FloatFromBits(uint32_t b) { return std::bit_cast<float>(b); }

TEST(HalfFloat, IsTwoPlainBytes) {
    EXPECT_EQ(HalfFloat().bits, 0);
    const HalfFloat h = 1.0f;
    uint16_t raw;
    // memcpy reads the object's bytes directly, checking that the pattern is stored with no other
    // data.
    std::memcpy(&raw, &h, 2);
    EXPECT_EQ(raw, 0x3C00);
}

TEST(HalfFloat, KnownValuesFromFloat) {
    struct Case {
        float in;
        uint16_t bits;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // 0x1p-25 is half of the smallest subnormal 2^-24, a tie that rounds to 0x0001, while the next
    // float below it rounds to zero.
    for (const Case& c : {Case{1.0f, 0x3C00}, Case{-2.0f, 0xC000}, Case{0.1f, 0x2E66}, Case{65504.0f, 0x7BFF},
                          Case{65519.0f, 0x7BFF}, Case{65520.0f, 0x7C00}, Case{-65520.0f, 0xFC00},
                          Case{1e10f, 0x7C00}, Case{0.0f, 0x0000}, Case{-0.0f, 0x8000},
                          Case{1.0f + 0x1p-11f, 0x3C01}, Case{-(1.0f + 0x1p-11f), 0xBC01},
                          Case{0x1p-25f, 0x0001}, Case{std::nextafter(0x1p-24f, 0.0f), 0x0001},
                          Case{std::nextafter(0x1p-25f, 0.0f), 0x0000}, Case{0x1p-26f, 0x0000},
                          Case{-0x1p-25f, 0x8001}, Case{0x1.8p-24f, 0x0002}, Case{0x1p-14f, 0x0400},
                          Case{std::nextafter(0x1p-14f, 0.0f), 0x0400}, Case{inf, 0x7C00}, Case{-inf, 0xFC00},
                          Case{FloatFromBits(0x7FC00000), 0x7E00}, Case{FloatFromBits(0xFFC00000), 0xFE00},
                          Case{FloatFromBits(0x7F800001), 0x7C00}, Case{FloatFromBits(0x7F802000), 0x7C01},
                          Case{FloatFromBits(0x7FFFFFFF), 0x7FFF}, Case{FloatFromBits(0xFFFFFFFF), 0xFFFF}}) {
        EXPECT_EQ(HalfFloat(c.in).bits, c.bits) << std::hexfloat << c.in;
    }
}

TEST(HalfFloat, KnownValuesToFloat) {
    struct Case {
        uint16_t bits;
        float out;
    };
    const float inf = std::numeric_limits<float>::infinity();
    for (const Case& c : {Case{0x0001, 5.9604645e-08f}, Case{0x03FF, 6.097555e-05f}, Case{0x0400, 0x1p-14f},
                          Case{0x7BFF, 65504.0f}, Case{0x7C00, inf}, Case{0xFC00, -inf}, Case{0x3C00, 1.0f},
                          Case{0xC000, -2.0f}, Case{0x3555, 0.333251953125f}}) {
        EXPECT_EQ(float(HalfFloat::FromBits(c.bits)), c.out) << std::hex << c.bits;
    }
    // Zeros are compared by bit pattern, because 0.0f == -0.0f would hide a lost sign.
    const float zero = HalfFloat::FromBits(0x0000);
    const float negZero = HalfFloat::FromBits(0x8000);
    EXPECT_EQ(std::bit_cast<uint32_t>(zero), 0u);
    EXPECT_EQ(std::bit_cast<uint32_t>(negZero), 0x80000000u);
    // A NaN's half mantissa becomes the top ten bits of the float mantissa.
    EXPECT_EQ(std::bit_cast<uint32_t>(float(HalfFloat::FromBits(0x7E00))), 0x7FC00000u);
    EXPECT_EQ(std::bit_cast<uint32_t>(float(HalfFloat::FromBits(0xFC01))), 0xFF802000u);
}

// Every pattern converts exactly and back to itself: a NaN's mantissa lands in
// the top ten float bits and is non-zero, so NaNs survive as well.
TEST(HalfFloat, EveryPatternIsExactAndRoundTrips) {
    // b is 32-bit so the loop can pass 0xFFFF and stop; a 16-bit counter would wrap forever.
    for (uint32_t b = 0; b <= 0xFFFF; ++b) {
        const uint16_t h = uint16_t(b);
        const float f = HalfFloat::FromBits(h);
        const double ref = RefHalfValue(h);
        // NaNs never compare equal, so they are checked bit for bit against the expected layout.
        if (std::isnan(ref)) {
            const uint32_t expect = (uint32_t(h & 0x8000) << 16) | 0x7F800000u | (uint32_t(h & 0x3FF) << 13);
            ASSERT_EQ(std::bit_cast<uint32_t>(f), expect) << std::hex << b;
        } else {
            ASSERT_EQ(double(f), ref) << std::hex << b;
            ASSERT_EQ(std::signbit(f), bool(h & 0x8000)) << std::hex << b;
        }
        ASSERT_EQ(HalfFloat(f).bits, h) << std::hex << b;
    }
}

// The rounding boundaries: each midpoint between neighbouring halves and the
// floats on either side of it, both signs.
TEST(HalfFloat, RoundsAtEveryMidpoint) {
    // h stops below 0x7C00; for 0x7BFF the upper neighbour is taken as 65536, so 65520 is tested
    // as the overflow boundary.
    for (uint32_t h = 0; h < 0x7C00; ++h) {
        const double next = h == 0x7BFF ? 65536.0 : RefHalfValue(uint16_t(h + 1));
        const float mid = float((RefHalfValue(uint16_t(h)) + next) / 2);  // exact: one more bit
        // The midpoint and the floats just below and above it, each checked with both signs.
        for (float f : {mid, std::nextafter(mid, 0.0f), std::nextafter(mid, 1e9f)}) {
            ASSERT_EQ(HalfFloat(f).bits, RefFloatToHalf(f)) << std::hexfloat << f;
            ASSERT_EQ(HalfFloat(-f).bits, RefFloatToHalf(-f)) << std::hexfloat << -f;
        }
        ASSERT_EQ(HalfFloat(mid).bits, h + 1) << "ties go away from zero";
    }
}

TEST(HalfFloat, AgreesWithReferenceRoundingOnDenseSweep) {
    // A prime stride visits every exponent with varied mantissas.
    for (uint64_t b = 0; b <= 0xFFFFFFFFu; b += 251) {
        const float f = FloatFromBits(uint32_t(b));
        ASSERT_EQ(HalfFloat(f).bits, RefFloatToHalf(f)) << std::hex << b;
    }
}

} // namespace
