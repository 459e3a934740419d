#pragma once

// IEEE 754 binary16 of the packed vertex formats: exact conversion to float,
// table-driven conversion from float (nearest, ties away from zero).

#include <cstdint>
#include <type_traits>

struct HalfFloat {
    uint16_t bits = 0;

    HalfFloat() = default;
    HalfFloat(float value);

    static HalfFloat FromBits(uint16_t b) {
        HalfFloat h;
        h.bits = b;
        return h;
    }

    operator float() const;
};

static_assert(std::is_trivially_copyable_v<HalfFloat> && sizeof(HalfFloat) == 2);
