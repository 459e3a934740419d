#pragma once

#include "NiMath.hpp"

#include <type_traits>
#include <vector>

// Centre-and-radius bound of the geometry blocks; 16 bytes moved as one piece.
struct BoundingSphere {
    Vector3 center;
    float radius = 0.0f;

    BoundingSphere() = default;
    // The smallest sphere enclosing the points; empty input gives the zero sphere.
    explicit BoundingSphere(const std::vector<Vector3>& points);
};

static_assert(std::is_trivially_copyable_v<BoundingSphere> && sizeof(BoundingSphere) == 16);
