/*
 * Converts between float and binary16 bits through lookup tables built at compile time. Float to
 * half indexes base and shift tables by the float's sign and exponent, adds the shifted float
 * mantissa, then rounds with at most one increment. Half to float adds a mantissa-table entry to
 * an exponent-table entry; an offset table sends zero and subnormals to the first 1024 mantissa
 * entries and normals to the second 1024.
 */
#include "HalfFloat.hpp"

#include <array>
#include <bit>

namespace {

struct ToFloatTables {
    std::array<uint32_t, 2048> mantissa{};
    std::array<uint32_t, 64> exponent{};
    std::array<uint16_t, 64> offset{};
};

constexpr ToFloatTables MakeToFloatTables() {
    ToFloatTables t;
    for (uint32_t i = 1; i < 1024; ++i) {
        // A subnormal half: normalise its mantissa and move the shift into the exponent.
        uint32_t m = i << 13;
        uint32_t e = 0;
        while (!(m & 0x00800000u)) {
            m <<= 1;
            e -= 0x00800000u;
        }
        m &= ~0x00800000u;
        // e has wrapped below zero, so adding it lowers the exponent: i = 1 needs ten shifts,
        // which gives exponent field 103, the value 2^-24.
        t.mantissa[i] = m | (e + 0x38800000u);
    }
    // Normal mantissas carry the exponent-bias difference here, so exponent entries only need i <<
    // 23.
    for (uint32_t i = 1024; i < 2048; ++i)
        t.mantissa[i] = 0x38000000u + ((i - 1024) << 13);

    for (uint32_t i = 1; i < 31; ++i)
        t.exponent[i] = i << 23;
    // Added to the mantissa table's bias, this makes the float exponent all ones, which is
    // infinity or NaN.
    t.exponent[31] = 0x47800000u;
    t.exponent[32] = 0x80000000u;
    for (uint32_t i = 33; i < 63; ++i)
        t.exponent[i] = 0x80000000u + ((i - 32) << 23);
    t.exponent[63] = 0xC7800000u;

    for (uint32_t i = 0; i < 64; ++i)
        t.offset[i] = (i == 0 || i == 32) ? 0 : 1024;
    return t;
}

struct ToHalfTables {
    std::array<uint16_t, 512> base{};
    std::array<uint8_t, 512> shift{};
};

constexpr ToHalfTables MakeToHalfTables() {
    ToHalfTables t;
    for (int E = 0; E < 256; ++E) {
        const int e = E - 127;
        uint16_t base;
        uint8_t shift;
        if (E == 255) {  // infinities and NaNs keep their top mantissa bits
            base = 0x7C00;
            shift = 13;
        } else if (e < -24) {
            base = 0;
            shift = 24;
        } else if (e < -14) {
            // For e = -20, base is 0x0400 >> 6 = 0x10 and shift 19 keeps four mantissa bits,
            // giving 16 × 2^-24 = 2^-20.
            base = uint16_t(0x0400 >> (-e - 14));
            shift = uint8_t(-e - 1);
        } else if (e <= 15) {
            base = uint16_t((e + 15) << 10);
            shift = 13;
        } else {
            base = 0x7C00;
            shift = 24;
        }
        t.base[E] = base;
        t.shift[E] = shift;
        // Indices 256 and up repeat each entry with the sign bit set.
        t.base[E + 256] = uint16_t(base | 0x8000);
        t.shift[E + 256] = shift;
    }
    return t;
}

constexpr ToFloatTables kToFloat = MakeToFloatTables();
constexpr ToHalfTables kToHalf = MakeToHalfTables();

} // namespace

HalfFloat::HalfFloat(float value) {
    const uint32_t f = std::bit_cast<uint32_t>(value);
    const uint32_t index = f >> 23;
    const uint32_t m = f & 0x007FFFFFu;
    const uint32_t shift = kToHalf.shift[index];
    uint16_t h = uint16_t(kToHalf.base[index] + (m >> shift));
    // E == 102 lies below the first rounding bit but still rounds up to the smallest subnormal.
    const bool roundBit = ((m >> (shift - 1)) & 1) || (index & 0xFF) == 102;
    // Infinities and NaNs are never incremented; the largest finite 0x7BFF rounds up to 0x7C00,
    // infinity.
    if (roundBit && (h & 0x7C00) != 0x7C00)
        ++h;  // a carry out of the mantissa moves into the exponent
    bits = h;
}

HalfFloat::operator float() const {
    const uint32_t index = bits >> 10;
    // For 1.0 (0x3C00), index is 15, offset 1024 picks 0x38000000, and adding 15 << 23 gives
    // 0x3F800000.
    const uint32_t f = kToFloat.mantissa[kToFloat.offset[index] + (bits & 0x3FF)] + kToFloat.exponent[index];
    return std::bit_cast<float>(f);
}
